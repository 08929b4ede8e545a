// The font path rule (_GrSetPath) and the name rule (_GrGetFname) on any strings,
// into buffers of their exact sizes so a write past them is caught.
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "bevel/detail/text.h"

namespace {

constexpr const char* kEnv = "BEVEL_FUZZ_FONT_PATH";

// The input holds up to four NUL-separated strings; a missing one is null.
struct Strings {
  std::string part[4];
  bool given[4] = {};
};

Strings split(const uint8_t* data, size_t size) {
  Strings s;
  int k = 0;
  s.given[0] = size > 0;
  for (size_t i = 0; i < size && k < 4; ++i) {
    if (data[i] == 0) {
      if (++k < 4) s.given[k] = true;
      continue;
    }
    s.part[k] += static_cast<char>(data[i]);
  }
  return s;
}

bool normal(const char* s) {
  for (; *s != '\0'; ++s)
    if (*s == '\\' || (*s >= 'A' && *s <= 'Z') || *s == ' ' || *s == '\t' || *s == '\n') return false;
  return true;
}

void check_path(const char* path) {
  size_t n = std::strlen(path);
  FUZZ_CHECK(n >= 1 && n < static_cast<size_t>(GR_FONTPATH_SIZE), "stored path length");
  FUZZ_CHECK(path[n - 1] == '/', "stored path ends in /");
  FUZZ_CHECK(normal(path), "stored path in normal form");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Strings s = split(data, size);
  const char* name = s.given[0] ? s.part[0].c_str() : nullptr;
  const char* source = s.given[1] ? s.part[1].c_str() : nullptr;
  const char* ext = s.given[2] ? s.part[2].c_str() : nullptr;
  if (s.given[3]) setenv(kEnv, s.part[3].c_str(), 1);
  else unsetenv(kEnv);

  // The path rule, into a heap buffer of exactly the path's size.
  auto path = std::make_unique<char[]>(GR_FONTPATH_SIZE);
  path[0] = '\0';
  if (_GrSetPath(source, path.get())) check_path(path.get());
  else FUZZ_CHECK(path[0] == '\0', "a refused path left something behind");

  // The name rule, with the stored path as set above or still empty (then taken
  // from the setting), into destinations of every size up to the directory's.
  size_t dstsize = size == 0 ? 1 : 1 + data[size - 1] % GR_DIR_FNAME_SIZE;
  auto dst = std::make_unique<char[]>(dstsize);
  if (ext != nullptr && std::strlen(ext) > 8) ext = ".fnt";
  char* got = _GrGetFname(name, path.get(), kEnv, ext, dst.get(), dstsize);
  if (got != nullptr) {
    FUZZ_CHECK(got == dst.get(), "result is the destination");
    FUZZ_CHECK(std::strlen(got) < dstsize, "result fits");
    if (path[0] != '\0') check_path(path.get());
  }

  // The process-wide path: set, then read back.
  GrSetFontPath(source);
  if (GrGetFontPath()[0] != '\0') check_path(GrGetFontPath());
  return 0;
}
