// The frame of every font tool's main(): `--help` answers with the usage and status
// 0, and nothing the body throws (memory exhausted, above all) ends in terminate:
// it becomes one line and status 1. A file-size limit makes writes fail instead of
// killing the tool, so the output is cleaned up like any other failed write, and a
// signal that ends the tool removes its temporary file first.
#pragma once

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "common/whole_file.h"

namespace fnt {

template <typename Body>
int tool_main(const char* tool, const char* usage, int argc, char** argv, Body body) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help") {
      std::fputs(usage, stdout);
      return 0;
    }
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
