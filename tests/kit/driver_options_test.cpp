// BEVEL_DRIVER values, parsed.
#include <gtest/gtest.h>

#include <string>

#include "kit/test_support.h"

namespace {

using bevel::kit::DriverOptions;
using bevel::kit::parse_driver_options;

TEST(DriverOptions, GoodSettings) {
  struct Want {
    std::string name;
    int width, height, colors, scale;
    bool fullscreen;
    int adapter;
    std::string output = "", keymap = "";
    bool verbose = false;
    std::string compose = "";
    int vt = 0;
    std::string title = "";
  };
  struct Row {
    const char* text;
    Want want;
  };
  const Row rows[] = {
      {"", {"", 0, 0, 0, 1, false, -1}},
      {"  ", {"", 0, 0, 0, 1, false, -1}},
      {"sdl 800x600x256 scale=2 fullscreen", {"sdl", 800, 600, 256, 2, true, -1}},
      {"memory 640x480x16 adapter=1", {"memory", 640, 480, 16, 1, false, 1}},
      {"1024x768", {"", 1024, 768, 0, 1, false, -1}},
      {"adapter=0\tmemory", {"memory", 0, 0, 0, 1, false, 0}},
      {"320x200x32768", {"", 320, 200, 32768, 1, false, -1}},
      {"output=HDMI-A-1 keymap=de verbose", {"", 0, 0, 0, 1, false, -1, "HDMI-A-1", "de", true}},
      {"vt=63 compose=de_DE.UTF-8", {"", 0, 0, 0, 1, false, -1, "", "", false, "de_DE.UTF-8", 63}},
      {"sdl title=Kiosk-1", {"sdl", 0, 0, 0, 1, false, -1, "", "", false, "", 0, "Kiosk-1"}},
  };
  for (const Row& r : rows) {
    DriverOptions o;
    std::string error;
    ASSERT_TRUE(parse_driver_options(r.text, &o, &error)) << r.text << ": " << error;
    EXPECT_EQ(o.name, r.want.name) << r.text;
    EXPECT_EQ(o.width, r.want.width) << r.text;
    EXPECT_EQ(o.height, r.want.height) << r.text;
    EXPECT_EQ(o.colors, r.want.colors) << r.text;
    EXPECT_EQ(o.scale, r.want.scale) << r.text;
    EXPECT_EQ(o.fullscreen, r.want.fullscreen) << r.text;
    EXPECT_EQ(o.adapter, r.want.adapter) << r.text;
    EXPECT_EQ(o.output, r.want.output) << r.text;
    EXPECT_EQ(o.keymap, r.want.keymap) << r.text;
    EXPECT_EQ(o.verbose, r.want.verbose) << r.text;
    EXPECT_EQ(o.compose, r.want.compose) << r.text;
    EXPECT_EQ(o.vt, r.want.vt) << r.text;
    EXPECT_EQ(o.title, r.want.title) << r.text;
  }
}

TEST(DriverOptions, BadSettingsSayWhatIsWrong) {
  struct Row {
    const char* text;
    const char* says;
  };
  const Row rows[] = {
      {"vga", "unknown word \"vga\""},
      {"sdl memory", "two drivers"},
      {"800x", "bad mode \"800x\""},
      {"800x600x256x2", "bad mode"},
      {"x600", "unknown word"},
      {"800x-600", "bad mode"},
      {"0x600", "out of range"},
      {"99999x600", "out of range"},
      {"640x480x100", "unsupported colour count 100"},
      {"scale=0", "bad scale \"0\""},
      {"scale=17", "bad scale"},
      {"scale=two", "bad scale"},
      {"adapter=-1", "bad adapter"},
      {"adapter=", "bad adapter"},
      {"Fullscreen", "unknown word"},
      {"memory 640x480 640x480", "two modes given (640x480 and \"640x480\")"},
      {"800x600x16 1024x768", "two modes"},
      {"output=", "bad output \"\""},
      {"keymap=a=b", "bad keymap"},
      {"vt=0", "bad vt \"0\" (1 to 63)"},
      {"vt=64", "bad vt"},
      {"vt=tty1", "bad vt"},
      {"compose=", "bad compose"},
      {"title=", "bad title \"\""},
  };
  for (const Row& r : rows) {
    DriverOptions o;
    std::string error;
    EXPECT_FALSE(parse_driver_options(r.text, &o, &error)) << r.text;
    EXPECT_NE(error.find(r.says), std::string::npos) << r.text << " gave: " << error;
  }
}

}  // namespace
