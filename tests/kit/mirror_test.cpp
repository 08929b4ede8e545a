// A driver with a mirror beside it (mirror=vnc): one conversion of the frame for
// both, the changed spans handed to each, none made when neither shows converted
// pixels, and the mirror's input waking the display.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bevel/kit.h"
#include "kit/driver/mirrored_driver.h"
#include "kit/drivers/common/frame_rgb.h"
#include "kit/test_support.h"

namespace {

using bevel::kit::FrameRgb;
using bevel::kit::RowSpan;

// What one fake driver was asked to do. The fixture owns it and the driver writes through a
// pointer, so a test can read it while the kit owns the driver. The conversion's address is kept
// to compare identity; spans and the sample pixel are copied during the call, so each presentation
// keeps its own values.
struct Seen {
  std::vector<std::string> calls;
  std::vector<const FrameRgb*> rgbs;
  std::vector<std::vector<RowSpan>> spans;
  std::vector<uint32_t> pixel;  // rgb row 5, x = 37, at each present_rgb
  std::function<void()> waker;
};

// Stands in for either side of the pair. Whether it asks for converted pixels and whether it has a
// mouse are fixed at construction, and each pump, presentation and wake is logged in the order it
// came.
class FakeDriver : public bevel::kit::Driver {
 public:
  FakeDriver(const char* name, Seen* seen, bool wants, bool mouse = true)
      : name_(name), seen_(seen), wants_(wants), mouse_(mouse) {}
  const char* name() const override { return name_; }
  bool open(const GrFrame&, std::string*) override { return true; }
  void close() override {}
  bool has_mouse() override { return mouse_; }
  void pump(int timeout) override {
    seen_->calls.push_back("pump " + std::to_string(timeout));
    // Leaves a key behind after a wait without limit, as a driver that had waited for input would.
    if (timeout < 0) bevel::kit::kit_post_key('k', 0, 5);
  }
  void present() override { seen_->calls.push_back("present"); }
  void palette_changed() override {}
  bool wants_rgb() override { return wants_; }
  void present_rgb(const FrameRgb& rgb) override {
    seen_->calls.push_back("present_rgb");
    seen_->rgbs.push_back(&rgb);
    seen_->spans.push_back(rgb.changed());
    seen_->pixel.push_back(rgb.row(5)[37]);
  }
  void wake() override { seen_->calls.push_back("wake"); }
  void set_waker(std::function<void()> wake) override { seen_->waker = std::move(wake); }

 private:
  const char* name_;
  Seen* seen_;
  bool wants_, mouse_;
};

class Mirror : public ::testing::Test {
 protected:
  // Builds the pair, gives it to the kit and then sets the mode, so that the mode opens on this
  // driver. The returned pointer is taken before the move and does not own the driver; it is good
  // until the kit is given another one.
  bevel::kit::Driver* use(bool shown_wants, bool mirror_wants, const char* shown_name = "sdl", bool shown_mouse = true,
                          bool mirror_input = true) {
    auto d = bevel::kit::make_mirrored_driver(std::make_unique<FakeDriver>(shown_name, &shown, shown_wants, shown_mouse),
                                              std::make_unique<FakeDriver>("vnc", &mirror, mirror_wants), mirror_input);
    bevel::kit::Driver* raw = d.get();
    bevel::kit::kit_use_driver(std::move(d));
    GrSetMode(7);  // 640 x 480 x 256
    return raw;
  }
  // Runs before shown and mirror are destroyed, so the kit lets go of drivers that point at them
  // first.
  void TearDown() override { bevel::kit::kit_use_driver(nullptr); }
  Seen shown, mirror;
};

// Order counts: the spans must match one by one.
bool same(const std::vector<RowSpan>& a, const std::vector<RowSpan>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].y != b[i].y || a[i].x0 != b[i].x0 || a[i].x1 != b[i].x1) return false;
  }
  return true;
}

TEST_F(Mirror, OneConversionServesBoth) {
  bevel::kit::Driver* d = use(true, true);
  const int cell = GrAllocCell();
  GrSetColor(cell, 10, 20, 30);
  d->present();  // the whole frame, the first time
  ASSERT_EQ(shown.rgbs.size(), 1u);
  ASSERT_EQ(mirror.rgbs.size(), 1u);
  EXPECT_EQ(shown.rgbs[0], mirror.rgbs[0]) << "the same conversion, not one each";
  // One span for each of the 480 rows.
  EXPECT_EQ(shown.spans[0].size(), 480u);

  GrPlot(37, 5, cell);
  GrPlot(10, 9, cell);
  GrPlot(20, 9, cell);
  d->present();
  ASSERT_EQ(mirror.spans.size(), 2u);
  // The end of a span is exclusive, so the lone pixel at 37 gives 37 to 38. The plots at 10 and 20
  // on row 9 give one span, 10 to 21, with the untouched pixels between them included.
  EXPECT_TRUE(same(mirror.spans[1], {{5, 37, 38}, {9, 10, 21}})) << "a span from a row's first change to its last";
  EXPECT_TRUE(same(shown.spans[1], mirror.spans[1]));
  // Red is the high byte: 10, 20, 30 are 0x0A, 0x14, 0x1E.
  EXPECT_EQ(mirror.pixel[1], 0x0A141Eu);

  d->present();  // nothing drawn: nothing to convert
  // The drivers are still called when nothing changed, with an empty list; otherwise there would
  // be no third entry to read.
  EXPECT_TRUE(mirror.spans[2].empty());

  // The frame's bytes stay as they were, so comparing them would find no change; the new colour
  // itself has to mark every row.
  GrSetColor(cell, 1, 2, 3);  // a cell's colour: every pixel again
  d->present();
  EXPECT_EQ(mirror.spans[3].size(), 480u);
  EXPECT_EQ(mirror.pixel[3], 0x010203u);
}

TEST_F(Mirror, NoConversionWhenNeitherShowsConvertedPixels) {
  bevel::kit::Driver* d = use(false, false);
  d->present();
  // The whole log is compared, so setting the mode in use() must not have presented anything.
  EXPECT_EQ(shown.calls, (std::vector<std::string>{"present"}));
  EXPECT_EQ(mirror.calls, (std::vector<std::string>{"present"}));
}

TEST_F(Mirror, AMirrorWithViewersGetsTheConversionAlone) {
  bevel::kit::Driver* d = use(false, true);
  d->present();
  EXPECT_EQ(mirror.rgbs.size(), 1u);
  EXPECT_EQ(shown.calls, (std::vector<std::string>{"present_rgb"}));  // a driver free to ignore it
}

TEST_F(Mirror, ViewersInputWakesTheDisplay) {
  use(true, true);
  // Calling an empty std::function throws, so the test stops here if the pair never handed the
  // mirror a waker.
  ASSERT_TRUE(mirror.waker);
  mirror.waker();
  EXPECT_EQ(shown.calls.back(), "wake");
}

TEST_F(Mirror, WaitsOnTheDisplayOrOnTheViewers) {
  struct Row {
    const char* shown_name;
    bool shown_mouse, mirror_input;
    const char* waits;  // which driver gets the pump(-1)
  };
  const Row rows[] = {
      {"sdl", true, true, "shown"},
      {"memory", true, true, "shown"},    // a script
      {"memory", false, true, "mirror"},  // no script: the viewers are the input
      {"memory", false, false, "shown"},  // no script, view-only: ended as without a mirror
  };
  for (const Row& r : rows) {
    // Assigned in place, as the previous row's drivers still point at these two objects until
    // use() replaces them.
    shown = {}, mirror = {};
    bevel::kit::Driver* d = use(false, false, r.shown_name, r.shown_mouse, r.mirror_input);
    // Drops what setting the mode logged, leaving the calls this pump makes.
    shown.calls.clear(), mirror.calls.clear();
    d->pump(-1);
    const auto& waited = std::string(r.waits) == "shown" ? shown.calls : mirror.calls;
    // Searches instead of comparing the whole log, so other calls beside the long wait are
    // allowed.
    EXPECT_NE(std::find(waited.begin(), waited.end(), "pump -1"), waited.end()) << r.shown_name << " " << r.waits;
    EXPECT_EQ(d->has_mouse(), r.shown_mouse || r.mirror_input) << r.shown_name;
  }
}

}  // namespace
