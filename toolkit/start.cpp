// The public start-up: the data folder, the colour files, the font path and the mouse.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bevel/detail/text.h"
#include "bevel/window.h"
#include "toolkit/data_file.h"
#include "toolkit/run_failure.h"

namespace bevel {
namespace {

// Both are set together at the end of a successful start, so after a failed one data_folder() is
// still empty and start can be tried again.
std::string chosen_folder;
bool started = false;

// Unset and set to nothing look the same to the callers: both give an empty string.
std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Opens the file the way DataFile does, so the check and the later read agree on what counts as a
// file.
bool is_regular_file(const std::string& path) {
  const int handle = _GrFileOpen(path.c_str());
  if (handle < 0) return false;
  _GrFileClose(handle);
  return true;
}

// The current folder gives the bare name, COLOR.DAT; a folder /opt/x gives /opt/x/COLOR.DAT.
std::string in_folder(const std::string& folder, const char* name) {
  return folder == "." ? std::string(name) : folder + "/" + name;
}

bool holds_colour_files(const std::string& folder) {
  return is_regular_file(in_folder(folder, "COLOR.DAT")) && is_regular_file(in_folder(folder, "PCOL.DAT"));
}

std::string joined(const std::vector<std::string>& folders) {
  std::string text;
  for (const std::string& f : folders) text += (text.empty() ? "" : ", ") + (f == "." ? "the current folder" : f);
  return text;
}

// Returns false so that a caller can report and give up in one statement.
bool fail(const char* program, const std::string& what) {
  toolkit::report_failure(program, what);
  return false;
}

// The folder that holds both colour files, or empty with *looked naming where.
std::string find_data_folder(std::string* looked) {
  const std::string named = setting("BEVEL_DATA");
  if (!named.empty()) {
    *looked = "BEVEL_DATA=" + named;
    // A folder named in the environment is final: if it lacks either file the search ends here,
    // rather than quietly using another folder's colours.
    return holds_colour_files(named) ? named : std::string();
  }
  // The current folder comes first, so local colour files win over installed ones.
  std::vector<std::string> folders{"."};
  for (const std::string& f : installed_data_folders()) folders.push_back(f);
  for (const std::string& f : folders)
    if (holds_colour_files(f)) return f;
  *looked = joined(folders);
  return {};
}

// The font path as the font layer stores it: forward slashes, ending in "/".
std::string stored_form(std::string path) {
  // For example, ".\" becomes "./" and "/opt/x" becomes "/opt/x/".
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

bool read_colours(const char* program, const std::string& folder) {
  const std::string table_file = in_folder(folder, "COLOR.DAT");
  const std::string scheme_file = in_folder(folder, "PCOL.DAT");
  // Both files are opened before either is read, so one that cannot be opened leaves color_table
  // and Wcp as they were.
  DataFile colours(table_file.c_str());
  DataFile scheme(scheme_file.c_str());
  if (!colours.is_open() || !scheme.is_open()) {
    return fail(program, "cannot read " + (colours.is_open() ? scheme_file : table_file) + ": " +
                             std::string(std::strerror(errno)));
  }
  // What the readers make of a file's text is not judged here: a file cut short keeps
  // what was read before the cut, as the readers promise.
  colours >> color_table;
  // Must follow the table: the scheme names its colours by table entry, and a name not found there
  // is stored as -1.
  scheme >> Wcp;
  return true;
}

bool set_fonts(const char* program, const std::string& folder) {
  const std::string named = setting(GR_FONT_ENV);
  const std::string wanted = named.empty() ? (folder == "." ? std::string(".\\") : folder + "/") : named;
  GrSetFontPath(named.empty() ? wanted.c_str() : nullptr);
  const std::string where = named.empty() ? "the data folder " + folder : std::string(GR_FONT_ENV) + "=" + named;
  // Reading the path back shows whether the font layer took it whole. The wanted path is first put
  // in stored form, or a missing final slash would look like a refusal.
  if (GrGetFontPath() != stored_form(wanted)) {
    return fail(program, "the font path cannot name " + where +
                             " (a font path is one word of at most 79 characters, without capital letters):"
                             " set " + GR_FONT_ENV + " to a folder holding fonts.dir that it can name");
  }
  // Loading the directory now makes missing fonts a failed start the caller can handle; left to
  // the first widget, choose_font would end the process.
  if (load_fontDB() == 0) {
    return fail(program, "no font directory: cannot read fonts.dir in " + where + " (set " + GR_FONT_ENV +
                             " to the folder holding fonts.dir and the .fnt files)");
  }
  return true;
}

bool set_up_mouse(const char* program, bool needed) {
  if (MouseDetect() == 0) {
    // Without a device an optional mouse is no failure, and the set-up calls below are skipped.
    if (!needed) return true;
    return fail(program,
                "no mouse: the display driver has no pointer device (connect a mouse or touch screen; on the "
                "memory driver give BEVEL_INPUT an input script)");
  }
  MouseEventMode(1);
  MouseInit();
  MouseSetColors(GrWhite(), GrBlack());
  MouseDisplayCursor();
  MouseSetCursorMode(0);
  MouseEventEnable(1, 1);
  return true;
}

}  // namespace

bool start(const char* program) { return start(StartOptions{program, true}); }

bool start(const StartOptions& options) {
  // Later calls ignore their options: a program started without needing a mouse does not gain that
  // check by calling again.
  if (started) return true;
  GrSetWindowTitle(options.program);
  const char* program = toolkit::program_name(options.program);
  std::string looked;
  const std::string folder = find_data_folder(&looked);
  if (folder.empty()) {
    return fail(program, "no COLOR.DAT and PCOL.DAT in " + looked +
                             " (set BEVEL_DATA to the folder holding them, e.g. bevel's installed share/bevel)");
  }
  // The steps run left to right and stop at the first failure, which has then been reported. What
  // earlier steps did stays, such as colours already read.
  if (!read_colours(program, folder) || !set_fonts(program, folder) || !set_up_mouse(program, options.need_mouse))
    return false;
  chosen_folder = folder;
  started = true;
  return true;
}

// Points into chosen_folder, so take it after start has succeeded: the assignment there may move
// the bytes.
const char* data_folder() { return chosen_folder.c_str(); }

}  // namespace bevel
