// The install layout as configured, and the program's own folder: what the module
// loader and installed_data_folders() look for an installed bevel with.
#pragma once

#include <string>
#include <vector>

// Compiled in by kit/CMakeLists.txt (where the configure step does not, as in the
// browser build, nothing is installed to be found).
#ifndef BEVEL_DATA_DIR_FROM_BINDIR
#define BEVEL_DATA_DIR_FROM_BINDIR "../share/bevel"
#endif
#ifndef BEVEL_DATA_DIR_FROM_MODULE_DIR
#define BEVEL_DATA_DIR_FROM_MODULE_DIR "../../share/bevel"
#endif
#ifndef BEVEL_DATA_DIR_INSTALLED
#define BEVEL_DATA_DIR_INSTALLED ""
#endif

namespace bevel::kit {

// The folder of the running program's file (/proc/self/exe), or empty.
std::string program_folder();

// The driver module folders the program recorded when it was linked: the entries
// of its run path whose last part is "bevel" ($ORIGIN expanded). bevel's CMake
// package and bevel.pc add the installed module folder to a program's run path,
// and the build tree adds its own to the programs it builds, so a program finds the
// modules of the bevel it was linked against wherever that was installed.
std::vector<std::string> recorded_module_folders();

}  // namespace bevel::kit
