/// @file
/// bevel toolkit: the start-up a program makes first.
///
/// A program of the toolkit is in graphics mode before `main` runs (the colour
/// table's construction switches the screen, see Graphic). `bevel::start()` then
/// gives it what every widget needs: the colours, the window scheme, the fonts and
/// the mouse.
///
/// @code
/// #include <bevel/window.h>
///
/// int main() {
///   if (!bevel::start()) return 1;  // the reason is on stderr
///   Window window("Hello");
///   window.cdraw();
///   getkey();
///   return 0;
/// }
/// @endcode
#pragma once

namespace bevel {

/// What start() is asked to set up, for the programs that need less than all.
struct StartOptions {
  /// The program's name in messages and in the title of its window; null: the name
  /// the program was started by.
  const char* program = nullptr;
  /// true: a run without a mouse (or touch screen, or input script on the memory
  /// driver) cannot do its job and start() fails. false: start() sets up the mouse
  /// where there is one and goes on without one, for programs worked by keys alone.
  bool need_mouse = true;
};

/// Finds the data folder and reads what a toolkit program needs from it, in order:
///
/// 1. The data folder: the folder named by the setting `BEVEL_DATA` when it is set
///    (and then no other), else the current folder, else the installed `share/bevel`
///    (bevel::installed_data_folders() lists where that is looked for). It is the
///    first of them that holds both `COLOR.DAT` and `PCOL.DAT`.
/// 2. `COLOR.DAT` into ::color_table, then `PCOL.DAT` into ::Wcp (the scheme names
///    colours of the table). Only regular files are read.
/// 3. The font path (GrSetFontPath): the setting `BEVELFONT` when it is set, else
///    the data folder; the font directory `fonts.dir` must be readable there.
/// 4. The mouse: queued events (MouseEventMode, MouseInit), a white pointer outlined
///    in black, shown, and both mouse buttons and keys reported by MouseGetEvent
///    (MouseEventEnable(1, 1)). Until a program has done this, itself or through
///    start(), MouseGetEvent reports no click.
///
/// The window of a driver that shows one is titled with the program's name.
///
/// @return true when all is ready. Otherwise false, with the display back in text
/// mode and one line on stderr naming what is missing, where it was looked for and
/// what to do; the program should then end with a non-zero status. A second call
/// after a successful one does nothing and returns true.
bool start(const char* program = nullptr);

/// start() with options; start(name) is start({name, true}).
bool start(const StartOptions& options);

/// The data folder start() chose: "." for the current folder, else the folder as
/// found. Empty before start() succeeded. The text stays valid for the run.
const char* data_folder();

}  // namespace bevel
