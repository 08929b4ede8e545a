// bevel toolkit: how a run that cannot do its job says so.
#pragma once

#include <string>

#include "bevel/text.h"
#include "bevel/string.h"

namespace bevel::toolkit {

// The name the program gave, else the one it was started by.
const char* program_name(const char* given);

// Puts the display back into text mode (so that a console the program had taken
// over shows the line), then writes "PROGRAM: WHAT" as one line on stderr.
void report_failure(const char* program, const std::string& what);

// GrFindBestFont for a widget. When no font of the family fits, the message line
// shows `failure` with the number 0 and waits for a key, and false is returned: the
// widget goes on with the font the option held. When the font directory itself
// cannot be read, no widget can show text and no key may come (on the memory
// driver, none ever does): the run ends at once with one line and status 1.
bool choose_font(int width, int height, const String& family, TextOption& option, const char* failure);

}  // namespace bevel::toolkit
