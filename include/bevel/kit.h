/// @file
/// bevel graphics kit: video modes, frame buffers, palette, drawing contexts,
/// primitives, the mouse and its event queue, the keyboard, and the adapter's
/// built-in glyph tables.
///
/// The kit draws into a frame buffer in memory. A driver, chosen by the setting
/// `BEVEL_DRIVER`, opens the mode, feeds input into the kit's queues and presents
/// the frame whenever the program waits for input: `sdl` (a desktop window),
/// `console` (the whole screen of a bare Linux console), `memory` (no display: the
/// frame stays in memory, input comes from a script) and, in the browser build,
/// `web` (a canvas). Without a setting the first that can show a picture is taken,
/// in that order, with `memory` last.
///
/// Calls are plain functions that never throw. Coordinates are signed pixels of the
/// current context, origin top-left, y growing downwards; every rectangle and line
/// includes both end points. Colour numbers are described at ::GrWRITE.
///
/// The console names `getch`, `kbhit` and `KEY_*` collide with `<curses.h>` and the
/// Linux input headers: a program that includes those defines `BEVEL_NO_CONIO_NAMES`
/// before this header and uses getkey(), bevel::key_pending() and the codes of
/// namespace bevel::key instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// @name Colour numbers
/// The low 24 bits of a colour number select the colour: a palette index in the 2-,
/// 16- and 256-colour modes (in the 2-colour mode 0 is black, 1 white), an RGB555
/// value in the 32768-colour mode. Bits 24-25 select how a pixel is written.
/// @{
constexpr int GrWRITE = 0x00000000;      ///< replace the pixel
constexpr int GrXOR = 0x01000000;        ///< exclusive-or with the pixel
constexpr int GrOR = 0x02000000;         ///< inclusive-or with the pixel
constexpr int GrAND = 0x03000000;        ///< and with the pixel
constexpr int GrCMODEMASK = 0x03000000;  ///< the write-operation bits of a colour number
constexpr int GrCVALUEMASK = 0x00FFFFFF; ///< the colour bits of a colour number
constexpr int ColorNone = 0x01000000;    ///< exclusive-or with 0: changes no pixel
/// @}

/// @name Modes
/// @{

/// Switches the display to a mode:
///
/// | mode | what |
/// |---|---|
/// | 0-3 | text modes (no frame; GrMaxX/GrMaxY describe an 80 x 25 character screen) |
/// | 4 | 640 x 480, 2 colours |
/// | 5 | 640 x 480, 16 colours |
/// | 6 | 640 x 480, 256 colours |
/// | 7 | the driver's choice: `BEVEL_DRIVER`'s size, else 640 x 480 x 256 |
/// | 8 | 800 x 600, 256 colours |
/// | 9 | 640 x 480, 32768 colours |
///
/// Non-zero `width`, `height` (pixels) or `colors` override the mode's own values. A
/// mode switch first takes down any mouse set-up.
/// @return 1. A switch that cannot be made (unknown mode, unsupported size
/// or colour count, driver failure) does not return: the display goes back into text
/// mode, one line naming the cause goes to stderr and the program ends with status 1.
int GrSetMode(int mode, int width = 0, int height = 0, int colors = 0);
int GrCurrentMode();       ///< the number of the mode last set (1 before any switch)
bool GrInGraphicsMode();   ///< true between a graphics-mode switch and a text-mode switch
int GrMaxX();              ///< largest x of the current context, pixels
int GrMaxY();              ///< largest y of the current context, pixels
int GrSizeX();             ///< width of the current context, pixels
int GrSizeY();             ///< height of the current context, pixels
int GrScreenX();           ///< width of the screen, pixels
int GrScreenY();           ///< height of the screen, pixels
int GrNumColors();         ///< 2, 16, 256 or 32768 in graphics modes; 16 in text modes

/// The adapter class the kit reports: 0 by default, `adapter=N` in `BEVEL_DRIVER`,
/// or what GrSetAdapterType set. The text layer decides from it which built-in fonts
/// exist.
int GrAdapterType();
/// Sets the adapter class that GrAdapterType() reports (for tests).
void GrSetAdapterType(int adapter);

/// The title of the program's window, on a driver that shows one (`sdl`): by default
/// the name the program was started by. Takes effect at once, also for a window
/// already open. A `title=` word in `BEVEL_DRIVER` wins over it; null or "" changes
/// nothing. The string is copied.
void GrSetWindowTitle(const char* title);
/// @}

/// @name Palette
/// @{
int GrWhite();  ///< the colour number of white in the current mode
int GrBlack();  ///< the colour number of black in the current mode
/// A colour showing (r, g, b) (each 0-255, clamped) as nearly as the mode allows.
/// Palette modes share one cell among equal requests, take a free cell otherwise,
/// and answer with the nearest colour in use when no cell is free.
/// @return the colour number; ColorNone when nothing can be given (text mode).
int GrAllocColor(int r, int g, int b);
/// A private, writable palette cell; a different one each call.
/// @return the cell's colour number; ColorNone in the 2- and 32768-colour modes, in
/// text mode, or when no cell is free.
int GrAllocCell();
/// Sets a cell that GrAllocCell gave to (r, g, b) (0-255); pixels already drawn in
/// it show the new colour at the next presentation. Does nothing for ColorNone or a
/// cell it did not give.
void GrSetColor(int color, int r, int g, int b);
/// Releases a colour from GrAllocColor or a cell from GrAllocCell.
void GrFreeColor(int color);
/// Reads back the intensities (0-255) that a colour shows into *r, *g, *b.
/// @return false for a colour number that names no colour of the mode.
bool GrQueryColor(int color, int* r, int* g, int* b);
/// @}

/// A frame buffer: the screen's pixels in memory, owned by the kit.
struct GrFrame {
  uint8_t* data = nullptr;  ///< top-left pixel
  int width = 0;            ///< pixels
  int height = 0;           ///< pixels
  int pitch = 0;            ///< bytes from one row to the next
  int bytes_per_pixel = 0;  ///< 1 (2, 16, 256 colours) or 2 (32768 colours, RGB555)
};

/// A rectangular view of the screen frame with its own origin and clip box. Its
/// coordinates run from (0, 0) to (xmax, ymax); (0, 0) is the screen pixel
/// (xoffset, yoffset). The caller owns it; the kit only refers to it.
struct GrContext {
  GrFrame* frame = nullptr;  ///< the frame it views (the screen's)
  int xoffset = 0;           ///< screen x of the context's (0, 0)
  int yoffset = 0;           ///< screen y of the context's (0, 0)
  int xmax = -1;             ///< largest x of the context
  int ymax = -1;             ///< largest y of the context
  int clipx1 = 0;            ///< clip box left, inclusive, context coordinates
  int clipy1 = 0;            ///< clip box top, inclusive
  int clipx2 = -1;           ///< clip box right, inclusive
  int clipy2 = -1;           ///< clip box bottom, inclusive
};

/// @name Contexts
/// @{

/// Selects a context for the drawing calls; null selects the whole screen. The
/// context must outlive its use.
void GrSetContext(const GrContext* context);
const GrContext* GrCurrentContext();  ///< the selected context; never null in graphics mode
const GrContext* GrScreenContext();   ///< the whole screen's context; null in text mode
/// Fills `where` with the part of `parent` (null: the screen) from (x1, y1) to
/// (x2, y2), cut to the parent.
/// @return false if nothing of it lies inside the parent.
bool GrCreateSubContext(int x1, int y1, int x2, int y2, const GrContext* parent, GrContext* where);
/// Sets the clip box of the current context, cut to the context.
void GrSetClipBox(int x1, int y1, int x2, int y2);
/// Sets the clip box of the current context to the whole context.
void GrResetClipBox();
/// Reads the clip box of the current context.
void GrGetClipBox(int* x1, int* y1, int* x2, int* y2);
/// @}

/// @name Primitives
/// Clipped to the current context's clip box, corners in either order, honouring
/// the colour's write operation. ColorNone draws nothing.
/// @{
void GrClearScreen(int color);   ///< fills the whole screen, whatever the current context
void GrClearContext(int color);  ///< fills the current context
void GrFilledBox(int x1, int y1, int x2, int y2, int color);  ///< a filled rectangle
void GrBox(int x1, int y1, int x2, int y2, int color);        ///< a rectangle's outline, one pixel wide
void GrHLine(int x1, int x2, int y, int color);               ///< a horizontal line
void GrVLine(int x, int y1, int y2, int color);               ///< a vertical line
void GrLine(int x1, int y1, int x2, int y2, int color);       ///< a straight line
void GrPlot(int x, int y, int color);                         ///< one pixel
int GrPixel(int x, int y);  ///< the pixel's colour number; -1 outside the context
/// @}

/// Saves the screen frame (without the mouse pointer) as a PNG file: indexed with the
/// current palette in the palette modes, RGB in the 32768-colour mode. The picture is
/// written to a new file in the same folder and renamed over `path` once complete, so
/// `path` holds either the whole picture or what it held before. Only a regular file
/// or a new name is written (a directory, FIFO or device is refused).
/// @return false, with a line on stderr naming the file and the cause, when it
/// cannot be written.
bool GrSaveScreenPNG(const char* path);

/// One mouse or key event, as MouseGetEvent() delivers it.
struct MouseEvent {
  int32_t flags;    ///< kinds of this event (M_* bits), limited to the mask asked for
  int32_t x;        ///< pointer position, screen pixels
  int32_t y;        ///< pointer position, screen pixels
  int32_t buttons;  ///< button state after the event: M_LEFT | M_RIGHT | M_MIDDLE
  int32_t key;      ///< key code, for M_KEYPRESS (as getkey() gives it)
  int32_t kbstat;   ///< shift state: M_SHIFT | M_CTRL | M_ALT
  int32_t time;     ///< ticks: milliseconds of the driver's clock
};

/// @name Event kinds and masks
/// Used in MouseEvent::flags and in the mask a caller passes to MouseGetEvent().
/// @{
constexpr int M_MOTION = 1;         ///< the pointer moved
constexpr int M_LEFT_DOWN = 2;      ///< left button pressed
constexpr int M_LEFT_UP = 4;        ///< left button released
constexpr int M_RIGHT_DOWN = 8;     ///< right button pressed
constexpr int M_RIGHT_UP = 16;      ///< right button released
constexpr int M_MIDDLE_DOWN = 32;   ///< middle button pressed
constexpr int M_MIDDLE_UP = 64;     ///< middle button released
constexpr int M_KEYPRESS = 128;     ///< a key
constexpr int M_POLL = 256;         ///< mask only: return at once when nothing matches
constexpr int M_NOPAINT = 512;      ///< mask only: do not show the pointer during the wait
constexpr int M_BUTTON_DOWN = M_LEFT_DOWN | M_RIGHT_DOWN | M_MIDDLE_DOWN;  ///< any press (42)
constexpr int M_BUTTON_UP = M_LEFT_UP | M_RIGHT_UP | M_MIDDLE_UP;          ///< any release (84)
constexpr int M_LEFT = 1;    ///< MouseEvent::buttons: the left button is down
constexpr int M_RIGHT = 2;   ///< MouseEvent::buttons: the right button is down
constexpr int M_MIDDLE = 4;  ///< MouseEvent::buttons: the middle button is down
constexpr int M_SHIFT = 1;   ///< MouseEvent::kbstat: a shift key is held
constexpr int M_CTRL = 2;    ///< MouseEvent::kbstat: a control key is held
constexpr int M_ALT = 4;     ///< MouseEvent::kbstat: an alt key is held
/// @}

/// Capacity of the event queue. Pointer motion is coalesced into a motion event
/// still waiting at the tail, so only button and key events fill it. When it is full
/// a further event is refused, counted (MouseLostEvents) and reported on stderr once
/// per run: nothing is lost silently.
constexpr int MOUSE_QUEUE_SIZE = 256;

/// @name Mouse
/// Until MouseInit() and MouseEventEnable() have been called (bevel::start() calls
/// both), MouseGetEvent() reports no click.
/// @{

/// Non-zero when the driver has a mouse (or touch screen, or, on the memory driver,
/// an input script); asked once, then remembered.
int MouseDetect();
/// Events are collected in a queue (the only way offered; the argument is not used).
void MouseEventMode(int use_queue);
void MouseInit();    ///< starts mouse handling, the pointer at the screen centre
void MouseUnInit();  ///< ends it and takes the pointer off the screen
void MouseSetColors(int fg, int bg);  ///< the pointer's fill and outline colours
void MouseDisplayCursor();            ///< shows the pointer
void MouseEraseCursor();              ///< hides the pointer
int MouseCursorIsDisplayed();         ///< non-zero while the pointer is shown
void MouseSetCursorMode(int mode);    ///< 0: the plain pointer (the only mode offered)
/// Which kinds MouseGetEvent() reports: keys (non-zero `enable_keys`) and mouse
/// motion and buttons (non-zero `enable_mouse`). Both are off until it is called.
void MouseEventEnable(int enable_keys, int enable_mouse);
/// Waits for an event of a kind in `mask` (see M_POLL, M_NOPAINT) and fills `event`;
/// events of other kinds met during the wait are dropped. With M_POLL and nothing
/// waiting, event->flags is 0. Shows the frame while it waits.
void MouseGetEvent(int mask, MouseEvent* event);
int MousePendingEvent();  ///< non-zero when an event is waiting in the queue
/// Puts an event at the tail of the queue, as the driver does.
/// @return false when the queue refused it (full).
bool MouseQueueEvent(const MouseEvent* event);
int MouseLostEvents();  ///< events refused because the queue was full
/// @}

/// @name Keyboard
/// Waits for one key without echo. Ordinary keys give their character code; extended
/// keys 0x100 plus the PC scan code (bevel::key, KEY_*).
/// @{
int getkey();  ///< waits for a key and returns its code, showing the frame meanwhile
/// Puts a key into the keyboard queue, as the driver does (for programs and tests).
/// @return false when the queue is full.
bool GrQueueKey(int key);
/// @}

/// Names that collide with no other library's.
namespace bevel {

/// true when a key is waiting (kbhit() under its conio name).
bool key_pending();

/// The key codes getkey() gives for the keys that have no character of their own.
namespace key {
inline constexpr int esc = 27;                ///< Esc
inline constexpr int enter = 13;              ///< Enter
inline constexpr int backspace = 8;           ///< Backspace
inline constexpr int tab = 9;                 ///< Tab
inline constexpr int f1 = 0x13B;              ///< F1
inline constexpr int f2 = 0x13C;              ///< F2
inline constexpr int f3 = 0x13D;              ///< F3
inline constexpr int f4 = 0x13E;              ///< F4
inline constexpr int f5 = 0x13F;              ///< F5
inline constexpr int f6 = 0x140;              ///< F6
inline constexpr int f7 = 0x141;              ///< F7
inline constexpr int f8 = 0x142;              ///< F8
inline constexpr int f9 = 0x143;              ///< F9
inline constexpr int f10 = 0x144;             ///< F10
inline constexpr int f11 = 0x185;             ///< F11
inline constexpr int f12 = 0x186;             ///< F12
inline constexpr int home = 0x147;            ///< Home
inline constexpr int up = 0x148;              ///< cursor up
inline constexpr int page_up = 0x149;         ///< Page Up
inline constexpr int left = 0x14B;            ///< cursor left
inline constexpr int right = 0x14D;           ///< cursor right
inline constexpr int end = 0x14F;             ///< End
inline constexpr int down = 0x150;            ///< cursor down
inline constexpr int page_down = 0x151;       ///< Page Down
inline constexpr int insert = 0x152;          ///< Insert
inline constexpr int del = 0x153;             ///< Delete
}  // namespace key

/// The folders where an installed bevel's run-time data (the colour files and the
/// fonts, `share/bevel`) may be, in the order a program should look: beside the
/// program (its folder's `../share/bevel`), where the bevel the program was linked
/// against is installed (recorded in the program when it was linked), and the folder
/// bevel was configured to install into. None of them need exist; bevel::start()
/// takes the first that holds the colour files.
std::vector<std::string> installed_data_folders();

}  // namespace bevel

#ifndef BEVEL_NO_CONIO_NAMES
/// @name Console names
/// The DOS console library's names for the keyboard, left out when
/// `BEVEL_NO_CONIO_NAMES` is defined.
/// @{
int getch();  ///< getkey() under its console-library name
int kbhit();  ///< non-zero when a key is waiting (bevel::key_pending())

constexpr int KEY_ESC = bevel::key::esc;              ///< Esc
constexpr int KEY_ENTER = bevel::key::enter;          ///< Enter
constexpr int KEY_BACKSPACE = bevel::key::backspace;  ///< Backspace
constexpr int KEY_TAB = bevel::key::tab;              ///< Tab
constexpr int KEY_F1 = bevel::key::f1;                ///< F1
constexpr int KEY_F2 = bevel::key::f2;                ///< F2
constexpr int KEY_F3 = bevel::key::f3;                ///< F3
constexpr int KEY_F4 = bevel::key::f4;                ///< F4
constexpr int KEY_F5 = bevel::key::f5;                ///< F5
constexpr int KEY_F6 = bevel::key::f6;                ///< F6
constexpr int KEY_F7 = bevel::key::f7;                ///< F7
constexpr int KEY_F8 = bevel::key::f8;                ///< F8
constexpr int KEY_F9 = bevel::key::f9;                ///< F9
constexpr int KEY_F10 = bevel::key::f10;              ///< F10
constexpr int KEY_F11 = bevel::key::f11;              ///< F11
constexpr int KEY_F12 = bevel::key::f12;              ///< F12
constexpr int KEY_HOME = bevel::key::home;            ///< Home
constexpr int KEY_UP = bevel::key::up;                ///< cursor up
constexpr int KEY_PGUP = bevel::key::page_up;         ///< Page Up
constexpr int KEY_LEFT = bevel::key::left;            ///< cursor left
constexpr int KEY_RIGHT = bevel::key::right;          ///< cursor right
constexpr int KEY_END = bevel::key::end;              ///< End
constexpr int KEY_DOWN = bevel::key::down;            ///< cursor down
constexpr int KEY_PGDN = bevel::key::page_down;       ///< Page Down
constexpr int KEY_INSERT = bevel::key::insert;        ///< Insert
constexpr int KEY_DELETE = bevel::key::del;           ///< Delete
/// @}
#endif

/// The character generator's glyph tables: 256 glyphs in PC code page order, 8 pixels
/// wide, one byte per row, the leftmost pixel in the most significant bit. The
/// selector is the one of the adapter's font information service: 3 for 8 x 8, 2 for
/// 8 x 14, 6 for 8 x 16. Which tables an adapter class offers as built-in fonts is
/// the text layer's rule.
/// @return the table, owned by the kit for the run; null for any other selector.
const uint8_t* GrFontServiceTable(int selector);
