// The install layout as configured, and the program's own folder: what the module
// loader and installed_data_folders() look for an installed bevel with.
#pragma once

#include <string>

// Compiled in by kit/CMakeLists.txt (where the configure step does not, as in the
// browser build, nothing is installed to be found).
#ifndef BEVEL_DATA_DIR_FROM_BINDIR
#define BEVEL_DATA_DIR_FROM_BINDIR "../share/bevel"
#endif
#ifndef BEVEL_DATA_DIR_INSTALLED
#define BEVEL_DATA_DIR_INSTALLED ""
#endif

namespace bevel::kit {

// The folder of the running program's file (/proc/self/exe), or empty.
std::string program_folder();

}  // namespace bevel::kit
