// Randomized drawing: a fixed-seed generator drives every primitive, painter,
// framed box, string and text region with coordinates near and far off the screen,
// random clip boxes and sub-contexts, every write operation, on frames of 1 and 2
// bytes a pixel. After each call no pixel outside the clip box may have changed (the
// screen around a sub-context is its guard); a checksum of the final frames shows
// any change in what is drawn.
//
//   BEVEL_RANDOM_ITERATION=N   runs iteration N alone and prints its checksum
//   BEVEL_RANDOM_PRINT=1       prints the checksums, to record them after a change
//                              that is meant to alter the pictures
//
// Iteration i draws on a screen that grows with i, so the first failure is small.
// Text is drawn with the test's own fonts: the checksum follows the drawing code,
// not the built-in glyph tables, which have tests of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/test_fonts.h"
#include "kit/test_support.h"
#include "bevel/detail/kit.h"
#include "bevel/detail/text.h"

namespace {

constexpr int kIterations = 4000;
constexpr uint64_t kChecksum = 0x610baf9edb6786e7ULL;
constexpr uint64_t kSeed = 0x62657665'6c2d726eULL;

// splitmix64: one independent stream per iteration, so an iteration can run alone.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
  int range(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool percent(int p) { return below(100) < p; }
  // Mostly on or near the screen, now and then far off it or at the ends of int.
  int coord(int extent) {
    int k = below(100);
    if (k < 75) return range(-6, extent + 6);
    if (k < 92) return range(-3000, extent + 3000);
    if (k < 96) return static_cast<int>(static_cast<uint32_t>(next()));
    return percent(50) ? INT_MIN + below(3) : INT_MAX - below(3);
  }

 private:
  uint64_t s_;
};

uint64_t fnv1a(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ULL;
  return h;
}
constexpr uint64_t kFnvStart = 0xCBF29CE484222325ULL;

const GrFrame& frame() { return *bevel::kit::kit_frame(); }
size_t frame_bytes() { return static_cast<size_t>(frame().pitch) * frame().height; }

// The first frame pixel that differs from `before` outside the current context's
// clip box (anywhere, when `whole`); empty when there is none.
std::string first_escape(const std::vector<uint8_t>& before, bool whole) {
  const GrFrame& f = frame();
  const GrContext* c = GrCurrentContext();
  int x1, y1, x2, y2;
  GrGetClipBox(&x1, &y1, &x2, &y2);
  x1 += c->xoffset, x2 += c->xoffset, y1 += c->yoffset, y2 += c->yoffset;
  if (whole) x1 = 0, x2 = -1;
  const int bpp = f.bytes_per_pixel;
  for (int y = 0; y < f.height; ++y) {
    const uint8_t* now = f.data + static_cast<size_t>(y) * f.pitch;
    const uint8_t* was = before.data() + static_cast<size_t>(y) * f.pitch;
    bool row_in = y >= y1 && y <= y2 && x1 <= x2;
    int lo = row_in ? std::max(x1, 0) : f.width;  // pixels lo to hi may change
    int hi = row_in ? std::min(x2, f.width - 1) : f.width - 1;
    if (lo > hi) lo = f.width;
    for (int x = 0; x < f.width; ++x) {
      if (x == lo) x = hi + 1;
      if (x >= f.width) break;
      if (std::memcmp(now + x * bpp, was + x * bpp, bpp) == 0) continue;
      char buf[160];
      std::snprintf(buf, sizeof buf, "frame pixel (%d, %d) changed outside the clip box (%d, %d)-(%d, %d)", x, y, x1,
                    y1, x2, y2);
      return buf;
    }
  }
  return {};
}

struct Modes {
  int mode, colors;
};
constexpr Modes kModes[] = {{4, 2}, {5, 16}, {6, 256}, {9, 32768}};

class Iteration {
 public:
  Iteration(int number, Rng& rng) : n_(number), rng_(rng) {}

  // Runs the iteration; false (with *why) at the first call that broke a rule.
  bool run(std::string* why) {
    set_up_screen();
    int calls = 1 + rng_.below(10 + std::min(n_, 1000) / 20);
    for (int c = 0; c < calls; ++c) {
      std::memcpy(before_.data(), frame().data, frame_bytes());
      char what[160];
      bool whole_frame_kept = call(what, sizeof what);
      ++ops_;
      if (!check(whole_frame_kept, what, why)) return false;
    }
    return true;
  }

  // Over the pixels' values, low byte first: the same on machines of either byte order.
  uint64_t checksum(uint64_t h) const {
    const GrFrame& f = frame();
    std::vector<uint8_t> row(static_cast<size_t>(f.width) * f.bytes_per_pixel);
    for (int y = 0; y < f.height; ++y) {
      const uint8_t* p = f.data + static_cast<size_t>(y) * f.pitch;
      if (f.bytes_per_pixel == 1) {
        h = fnv1a(h, p, row.size());
        continue;
      }
      for (int x = 0; x < f.width; ++x) {
        uint16_t v;
        std::memcpy(&v, p + 2 * x, 2);
        row[2 * static_cast<size_t>(x)] = static_cast<uint8_t>(v & 0xFF);
        row[2 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(v >> 8);
      }
      h = fnv1a(h, row.data(), row.size());
    }
    return h;
  }

  int ops() const { return ops_; }

 private:
  void set_up_screen() {
    const Modes m = kModes[rng_.below(4)];
    colors_ = m.colors;
    int grow = std::min(n_, 1200) / 8;
    int w = 1 + rng_.below(8 + grow), h = 1 + rng_.below(8 + grow);
    GrSetMode(m.mode, w, h, 0);
    GrSetContext(nullptr);
    // A random picture: every write operation then shows.
    const GrFrame& f = frame();
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) GrPlot(x, y, static_cast<int>(rng_.next() % colors_));
    before_.resize(frame_bytes());
    if (rng_.percent(60)) {
      int x1 = rng_.range(-3, w + 2), y1 = rng_.range(-3, h + 2), x2 = rng_.range(-3, w + 2), y2 = rng_.range(-3, h + 2);
      if (GrCreateSubContext(x1, y1, x2, y2, nullptr, &sub_)) GrSetContext(&sub_);
    }
    new_clip_box();
  }

  void new_clip_box() {
    if (rng_.percent(30)) {
      GrResetClipBox();
      return;
    }
    // One draw a statement, or a declaration each: the order in which a call's
    // arguments are evaluated differs between compilers and targets.
    const int x1 = rng_.coord(GrMaxX()), y1 = rng_.coord(GrMaxY());
    const int x2 = rng_.coord(GrMaxX()), y2 = rng_.coord(GrMaxY());
    GrSetClipBox(x1, y1, x2, y2);
  }

  int colour() {
    int k = rng_.below(100);
    if (k < 5) return ColorNone;
    if (k < 8) return -1;  // what the colour table gives for an unknown name
    if (k < 10) return static_cast<int>(static_cast<uint32_t>(rng_.next()));
    const int index = rng_.below(colors_);
    return index | rng_.below(4) << 24;
  }

  int x() { return rng_.coord(GrMaxX()); }
  int y() { return rng_.coord(GrMaxY()); }

  // Makes one call and writes what it was into `what`. True when the call must
  // leave the whole frame as it was.
  bool call(char* what, size_t size) {
    switch (rng_.below(16)) {
      case 0: {
        int a = x(), b = y(), c = x(), d = y(), k = colour();
        GrFilledBox(a, b, c, d, k);
        std::snprintf(what, size, "GrFilledBox(%d, %d, %d, %d, %#x)", a, b, c, d, k);
        return false;
      }
      case 1: {
        int a = x(), b = y(), c = x(), d = y(), k = colour();
        GrBox(a, b, c, d, k);
        std::snprintf(what, size, "GrBox(%d, %d, %d, %d, %#x)", a, b, c, d, k);
        return false;
      }
      case 2: {
        int a = x(), b = x(), c = y(), k = colour();
        GrHLine(a, b, c, k);
        std::snprintf(what, size, "GrHLine(%d, %d, %d, %#x)", a, b, c, k);
        return false;
      }
      case 3: {
        int a = x(), b = y(), c = y(), k = colour();
        GrVLine(a, b, c, k);
        std::snprintf(what, size, "GrVLine(%d, %d, %d, %#x)", a, b, c, k);
        return false;
      }
      case 4:
      case 5: {
        int a = x(), b = y(), c = x(), d = y(), k = colour();
        GrLine(a, b, c, d, k);
        std::snprintf(what, size, "GrLine(%d, %d, %d, %d, %#x)", a, b, c, d, k);
        return false;
      }
      case 6: {
        int a = x(), b = y(), k = colour();
        GrPlot(a, b, k);
        std::snprintf(what, size, "GrPlot(%d, %d, %#x)", a, b, k);
        return false;
      }
      case 7: return pixel_block(what, size);
      case 8: return framed_box(what, size);
      case 9:
      case 10:
      case 11: return string(what, size);
      case 12:
      case 13: return region(what, size);
      case 14: {
        int k = colour();
        GrClearContext(k);
        std::snprintf(what, size, "GrClearContext(%#x)", k);
        return false;
      }
      default:
        new_clip_box();
        std::snprintf(what, size, "GrSetClipBox");
        return true;
    }
  }

  // The painter does not clip: a block inside the clip box, or one that reaches
  // past the frame and must be dropped whole.
  bool pixel_block(char* what, size_t size) {
    int x1, y1, x2, y2;
    GrGetClipBox(&x1, &y1, &x2, &y2);
    int k = colour();
    bool inside = x1 <= x2 && y1 <= y2 && rng_.percent(80);
    int a, b, w, h;
    if (inside) {
      a = rng_.range(x1, x2), b = rng_.range(y1, y2);
      w = rng_.range(1, x2 - a + 1), h = rng_.range(1, y2 - b + 1);
    } else {
      const GrContext* c = GrCurrentContext();
      // Hanging over one edge of the frame.
      w = rng_.range(1, 40), h = rng_.range(1, 40);
      a = rng_.range(-c->xoffset - w + 1, frame().width - c->xoffset);
      b = rng_.range(-c->yoffset - h + 1, frame().height - c->yoffset);
      switch (rng_.below(4)) {
        case 0: a = -c->xoffset - rng_.range(1, w); break;
        case 1: b = -c->yoffset - rng_.range(1, h); break;
        case 2: a = frame().width - c->xoffset - w + rng_.range(1, w); break;
        default: b = frame().height - c->yoffset - h + rng_.range(1, h); break;
      }
    }
    _GrSetPixBlock(a, b, w, h, k);
    std::snprintf(what, size, "_GrSetPixBlock(%d, %d, %d, %d, %#x)%s", a, b, w, h, k,
                  inside ? "" : " past the frame");
    return !inside;
  }

  bool framed_box(char* what, size_t size) {
    FrameColors fc{colour(), colour(), colour(), colour(), colour()};
    if (rng_.percent(20)) fc.intcolor = ColorNone;
    int a = x(), b = y(), c = x(), d = y();
    int w = rng_.percent(90) ? rng_.range(-2, 6) : rng_.coord(1000);
    GrFramedBox(a, b, c, d, w, &fc);
    std::snprintf(what, size, "GrFramedBox(%d, %d, %d, %d, %d)", a, b, c, d, w);
    return false;
  }

  std::vector<TextColorTable> table() {
    std::vector<TextColorTable> t(1, rng_.below(18));
    for (int i = 0; i < t[0]; ++i) t.push_back(colour());
    return t;
  }

  int magnification() {
    int k = rng_.below(100);
    if (k < 70) return 1;
    if (k < 92) return rng_.range(2, 4);
    if (k < 96) return rng_.range(-1, 0);
    return rng_.range(5, 3000);
  }

  bool string(char* what, size_t size) {
    auto fg = table(), bg = table();
    TextOption o{};
    int which = 4 + rng_.below(3);
    o.font = fonts().choose(which);
    o.xmag = magnification();
    o.ymag = magnification();
    o.fgcolor = colour();
    if (rng_.percent(20)) o.fgcolor |= GR_UNDERLINE_TEXT;
    o.bgcolor = colour();
    o.direct = static_cast<int8_t>(rng_.range(-1, 4));
    o.xalign = static_cast<int8_t>(rng_.range(0, 3));
    o.yalign = static_cast<int8_t>(rng_.range(0, 4));
    o.chrtype = static_cast<int8_t>(rng_.range(0, 3));
    o.fgtable = fg.data(), o.bgtable = bg.data();
    int step = o.chrtype == GR_WORD_TEXT || o.chrtype == GR_ATTR_TEXT ? 2 : 1;
    int length = rng_.below(20);
    // Exactly as long as the call is told, so a read past the text is caught.
    std::vector<uint8_t> text(static_cast<size_t>(length) * step);
    for (auto& c : text) c = static_cast<uint8_t>(rng_.percent(70) ? rng_.range(32, 126) : rng_.below(256));
    if (o.chrtype == GR_WORD_TEXT)  // now and then a code past 255 that the 300-code font has
      for (int i = 1; i < length * 2; i += 2) text[i] = static_cast<uint8_t>(rng_.percent(85) ? 0 : rng_.below(2));
    int a = x(), b = y();
    GrDrawString(text.data(), length, a, b, &o);
    std::snprintf(what, size,
                  "GrDrawString(length %d, %d, %d, font %d, mag %d x %d, fg %#x, bg %#x, dir %d, align %d %d, type %d)",
                  length, a, b, which, o.xmag, o.ymag, o.fgcolor, o.bgcolor, o.direct, o.xalign, o.yalign, o.chrtype);
    return false;
  }

  bool region(char* what, size_t size) {
    auto fg = table(), bg = table();
    TextRegion r{};
    int which = 4 + rng_.below(3);
    r.font = fonts().choose(which);
    r.chrtype = static_cast<int8_t>(rng_.range(0, 3));
    int cell = r.chrtype == GR_WORD_TEXT || r.chrtype == GR_ATTR_TEXT ? 2 : 1;
    r.width = rng_.below(14), r.height = rng_.below(8);
    r.lineoffset = r.width * cell + rng_.below(3);
    std::vector<uint8_t> buffer(static_cast<size_t>(r.lineoffset) * (r.height + 1) + 1);
    for (auto& c : buffer) c = static_cast<uint8_t>(rng_.percent(60) ? rng_.range(32, 126) : rng_.below(256));
    std::vector<uint8_t> backup(buffer);
    for (auto& c : backup)
      if (rng_.percent(40)) c = static_cast<uint8_t>(rng_.below(256));
    r.buffer = buffer.data();
    r.backup = rng_.percent(50) ? backup.data() : nullptr;
    r.xpos = x(), r.ypos = y();
    r.fgcolor = colour();
    if (rng_.percent(20)) r.fgcolor |= GR_UNDERLINE_TEXT;
    r.bgcolor = colour();
    r.fgtable = fg.data(), r.bgtable = bg.data();
    switch (rng_.below(3)) {
      case 0:
        GrDumpTextRegion(&r);
        std::snprintf(what, size, "GrDumpTextRegion(%d x %d at %d, %d, font %d, type %d)", r.width, r.height, r.xpos,
                      r.ypos, which, r.chrtype);
        break;
      case 1: {
        int c = rng_.range(-20, 20), w = rng_.range(-20, 30), row = rng_.range(-10, 10), h = rng_.range(-10, 20);
        if (rng_.percent(10)) c = rng_.coord(0), w = rng_.coord(0);
        GrDumpText(c, row, w, h, &r);
        std::snprintf(what, size, "GrDumpText(%d, %d, %d, %d) on %d x %d at %d, %d, font %d, type %d", c, row, w, h,
                      r.width, r.height, r.xpos, r.ypos, which, r.chrtype);
        break;
      }
      default: {
        int ch = static_cast<int>(rng_.next()), c = rng_.range(-2, r.width + 1), row = rng_.range(-2, r.height + 1);
        GrDumpChar(ch, c, row, &r);
        std::snprintf(what, size, "GrDumpChar(%#x, %d, %d) on %d x %d at %d, %d, font %d, type %d", ch, c, row,
                      r.width, r.height, r.xpos, r.ypos, which, r.chrtype);
        break;
      }
    }
    return false;
  }

  bool check(bool whole, const char* what, std::string* why) const {
    std::string escape = first_escape(before_, whole);
    if (escape.empty()) return true;
    *why = escape + " by " + what + " on a " + std::to_string(frame().width) + " x " +
           std::to_string(frame().height) + " screen of " + std::to_string(colors_) + " colours";
    return false;
  }

  static fuzzing::TestFonts& fonts() {
    static fuzzing::TestFonts f;
    return f;
  }

  int n_;
  Rng& rng_;
  int colors_ = 256;
  int ops_ = 0;
  GrContext sub_{};
  std::vector<uint8_t> before_;
};

struct Outcome {
  bool ok = true;
  std::string why;
  uint64_t checksum = kFnvStart;
  int ops = 0;
};

Outcome run_iteration(int n, uint64_t checksum) {
  Rng rng(kSeed ^ (static_cast<uint64_t>(n) * 0x9E3779B97F4A7C15ULL));
  Iteration it(n, rng);
  Outcome o;
  o.ok = it.run(&o.why);
  o.checksum = it.checksum(checksum);
  o.ops = it.ops();
  return o;
}

bool printing() {
  const char* p = std::getenv("BEVEL_RANDOM_PRINT");
  return p != nullptr && *p != '\0' && *p != '0';
}

TEST(RandomDrawing, StaysInsideTheClipBoxAndDrawsWhatItDrewBefore) {
  if (const char* only = std::getenv("BEVEL_RANDOM_ITERATION"); only != nullptr && *only != '\0') {
    int n = std::atoi(only);
    Outcome o = run_iteration(n, kFnvStart);
    std::printf("iteration %d: %d calls, checksum %#" PRIx64 "\n", n, o.ops, o.checksum);
    ASSERT_TRUE(o.ok) << "iteration " << n << ": " << o.why;
    return;
  }
  uint64_t checksum = kFnvStart;
  long ops = 0;
  for (int n = 0; n < kIterations; ++n) {
    Outcome o = run_iteration(n, checksum);
    ASSERT_TRUE(o.ok) << "iteration " << n << " (re-run it alone with BEVEL_RANDOM_ITERATION=" << n << "): " << o.why;
    checksum = o.checksum;
    ops += o.ops;
  }
  GrSetMode(1);
  if (printing()) std::printf("checksum after %d iterations: %#" PRIx64 "ULL (%ld calls)\n", kIterations, checksum, ops);
  EXPECT_EQ(checksum, kChecksum) << "the pictures changed; if that is meant, record the value printed with "
                                 << "BEVEL_RANDOM_PRINT=1";
  EXPECT_GE(ops, 100000) << "at least 100,000 random calls";
}

}  // namespace

namespace {

// The guard itself: a pixel the unclipped painter puts just outside the clip box of a
// sub-context, or past the sub-context, is reported; one inside is not.
TEST(RandomDrawing, TheGuardSeesAPixelOutsideTheClipBox) {
  GrSetMode(9, 20, 16, 0);
  GrContext sub{};
  ASSERT_TRUE(GrCreateSubContext(4, 3, 15, 12, nullptr, &sub));
  GrSetContext(&sub);
  GrSetClipBox(2, 2, 6, 5);
  std::vector<uint8_t> before(frame().data, frame().data + frame_bytes());
  struct Row {
    int x, y;
    bool escapes;
  };
  for (Row r : {Row{2, 2, false}, Row{6, 5, false}, Row{7, 5, true}, Row{2, 1, true}, Row{-1, 0, true},
                Row{11, 9, true}, Row{12, 3, true}}) {
    std::memcpy(frame().data, before.data(), before.size());
    _GrSetPixel(r.x, r.y, 0x7FFF);
    EXPECT_EQ(!first_escape(before, false).empty(), r.escapes) << "pixel (" << r.x << ", " << r.y << ")";
  }
  std::memcpy(frame().data, before.data(), before.size());
  _GrSetPixel(3, 3, 0x7FFF);
  EXPECT_FALSE(first_escape(before, true).empty()) << "a call that may change nothing changed a pixel";
  GrSetMode(1);
}

}  // namespace
