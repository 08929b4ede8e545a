// The frame of every font tool's main() and of its command line. Options are read
// with getopt_long: `--size 12` and `--size=12` alike, options before or after the
// files, `--` ending them (a file may then start with a dash), `--help` answering
// with the usage and status 0. Nothing the body throws (memory exhausted, above all)
// ends in terminate: it becomes one line and status 1. A file-size limit makes writes
// fail instead of killing the tool, so the output is cleaned up like any other
// failed write, and a signal that ends the tool removes its temporary file first.
#pragma once

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "common/whole_file.h"

namespace fnt {

// A whole-word number for an option: "2x" or "12pt" is refused rather than read as 2.
inline bool option_int(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::atoi(text.c_str());
  return value >= low && value <= high;
}

// "A-B" with 0 <= A <= B <= 65535.
inline bool option_range(const std::string& text, int& first, int& last) {
  auto dash = text.find('-');
  return dash != std::string::npos && option_int(text.substr(0, dash), 0, 0xFFFF, first) &&
         option_int(text.substr(dash + 1), 0, 0xFFFF, last) && first <= last;
}

// The value of the help option in every tool's table ({"help", no_argument, nullptr, kHelp}).
inline constexpr int kHelp = 0x100;

// Reads the options of `table` (long options; `shorts` the short ones, getopt's
// way) and calls `take(val, optarg)` for each, which gives an empty string or the
// complaint. The words that are no options go to *files. Returns the complaint (an
// unknown option, a value missing), empty with *help set for --help, or empty.
template <typename Take>
std::string read_options(int argc, char** argv, const char* shorts, const option* table, Take take,
                         std::vector<std::string>* files, bool* help) {
  *help = false;
  opterr = 0;  // the complaints are the tool's own lines
  optind = 0;  // from the start (and GNU getopt's state anew)
  const std::string optstring = std::string(":") + shorts;
  for (int c; (c = getopt_long(argc, argv, optstring.c_str(), table, nullptr)) != -1;) {
    if (c == kHelp) {
      *help = true;
      return {};
    }
    if (c == ':' || c == '?') {
      const std::string word = optopt > 0 && optopt < 0x100 ? std::string("-") + char(optopt) : argv[optind - 1];
      if (c == '?') return "unknown option " + word;
      // A value is missing: the option's own complaint names what it needs.
      if (std::string why = take(optopt, nullptr); !why.empty()) return why;
      return word + " needs a value";
    }
    if (std::string why = take(c, optarg); !why.empty()) return why;
  }
  for (int i = optind; i < argc; ++i) files->push_back(argv[i]);
  return {};
}

template <typename Body>
int tool_main(const char* tool, Body body) {
  bevel::files::end_cleanly_on_signals();
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", tool);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
  }
  return 1;
}

}  // namespace fnt
