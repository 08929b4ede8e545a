// Helpers shared by the fuzz targets: a hard check, a reader of the input's bytes,
// a scratch directory with a lower-case name (the font name rule lower-cases every
// path), and a screen whose pixels outside the clip box must never change.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/test_support.h"
#include "bevel/kit.h"

namespace fuzzing {

// A broken invariant is a finding: say which and stop, so libFuzzer keeps the input.
#define FUZZ_CHECK(cond, what)                                                         \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", __FILE__, __LINE__, #cond, \
                   what);                                                              \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

// Takes values off the front of the input; past the end every value is 0.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  uint8_t u8() { return p_ < end_ ? *p_++ : 0; }
  uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
  uint32_t u32() { return static_cast<uint32_t>(u16()) | static_cast<uint32_t>(u16()) << 16; }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  // Mostly small values, sometimes anything: far-off coordinates must be tried
  // without drowning the ones that land on the screen.
  int32_t coord() {
    uint8_t kind = u8();
    if (kind < 200) return static_cast<int8_t>(u8());
    if (kind < 240) return static_cast<int16_t>(u16());
    return i32();
  }
  // Up to `max` bytes.
  std::vector<uint8_t> take(size_t max) {
    size_t n = std::min(max, left());
    std::vector<uint8_t> out(p_, p_ + n);
    p_ += n;
    return out;
  }
  std::vector<uint8_t> rest() { return take(left()); }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// A directory of this process under /tmp, lower case only, made on first use and
// removed at exit. The name lives in a plain array, which the exit handler can
// still read after the static objects are gone.
inline const char* scratch_dir() {
  static char dir[64] = "";
  if (dir[0] == '\0') {
    std::snprintf(dir, sizeof dir, "/tmp/bevel-fuzz-%ld", static_cast<long>(::getpid()));
    std::filesystem::create_directories(dir);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
  }
  return dir;
}

inline std::string write_scratch(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = std::string(scratch_dir()) + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr, path.c_str());
  if (size > 0) FUZZ_CHECK(std::fwrite(data, 1, size, f) == size, path.c_str());
  std::fclose(f);
  return path;
}

// Drawing happens in a sub-context well inside the screen; the screen around it is
// the guard. After every call, each pixel that changed must lie inside the clip box
// of the sub-context, which catches writes past a row's end as well as writes past
// the frame.
class GuardedScreen {
 public:
  static constexpr int kWidth = 96, kHeight = 80;
  static constexpr int kLeft = 16, kTop = 16, kInnerW = 64, kInnerH = 48;

  // 256 colours (8-bit pixels) or 32768 (16-bit pixels).
  void enter(bool sixteen_bit) {
    int mode = sixteen_bit ? 9 : 6;
    if (!GrInGraphicsMode() || GrCurrentMode() != mode) GrSetMode(mode, kWidth, kHeight, 0);
    GrSetContext(nullptr);
    GrResetClipBox();
    GrClearScreen(0x5A);
    FUZZ_CHECK(GrCreateSubContext(kLeft, kTop, kLeft + kInnerW - 1, kTop + kInnerH - 1, nullptr, &inner_),
               "sub-context");
    GrSetContext(&inner_);
  }

  // The clip box of the drawing context, in its own coordinates.
  void clip(int x1, int y1, int x2, int y2) {
    GrSetContext(&inner_);
    GrSetClipBox(x1, y1, x2, y2);
  }

  void snapshot() {
    const GrFrame* f = bevel::kit::kit_frame();
    FUZZ_CHECK(f != nullptr, "no frame");
    before_.assign(f->data, f->data + static_cast<size_t>(f->pitch) * f->height);
  }

  // Every changed pixel inside the current clip box.
  void check(const char* what) const {
    const GrFrame* f = bevel::kit::kit_frame();
    int x1, y1, x2, y2;
    GrGetClipBox(&x1, &y1, &x2, &y2);
    x1 += kLeft, x2 += kLeft, y1 += kTop, y2 += kTop;
    for (int y = 0; y < f->height; ++y) {
      const uint8_t* now = f->data + static_cast<size_t>(y) * f->pitch;
      const uint8_t* was = before_.data() + static_cast<size_t>(y) * f->pitch;
      if (std::memcmp(now, was, static_cast<size_t>(f->pitch)) == 0) continue;
      for (int x = 0; x < f->width; ++x) {
        int b = f->bytes_per_pixel;
        if (std::memcmp(now + x * b, was + x * b, static_cast<size_t>(b)) == 0) continue;
        if (x < x1 || x > x2 || y < y1 || y > y2) {
          std::fprintf(stderr, "pixel (%d, %d) changed outside the clip box (%d, %d)-(%d, %d)\n", x, y, x1, y1,
                       x2, y2);
          FUZZ_CHECK(false, what);
        }
      }
    }
  }

 private:
  GrContext inner_{};
  std::vector<uint8_t> before_;
};

}  // namespace fuzzing
