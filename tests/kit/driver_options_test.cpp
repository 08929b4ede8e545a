// BEVEL_DRIVER values, parsed.
#include <gtest/gtest.h>

#include <string>

#include "kit/test_support.h"

namespace {

using bevel::kit::DriverOptions;
using bevel::kit::parse_driver_options;

TEST(DriverOptions, GoodSettings) {
  // The rows fill this by position, so the order of the fields matters. Those from output on have
  // defaults and can be left off a row, so a new option is best added at the end with a default of
  // its own.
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
  // A width, height or colour count of 0 means the setting did not give one, while scale falls
  // back to 1. Adapter needs -1 for "not given" because 0 is a value a user can ask for, as the
  // adapter=0 row does. That row also shows that a tab separates words and that the driver's name
  // need not come first.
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
    // A new object for each row keeps the options of one setting from leaking into the next, so
    // the defaults are checked every time.
    DriverOptions o;
    std::string error;
    // A row that fails to parse stops the test with the parser's message, since its fields would
    // mean nothing. A wrong field below is reported and the loop goes on.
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
  // The says text is looked for anywhere in the message, so a row can pin the full wording or just
  // its start.
  struct Row {
    const char* text;
    const char* says;
  };
  // Numbers are tried just outside their range: scale 0 and 17, vt 0 and 64, clients 0 and 65,
  // port 0 and 65536. A word starting with a digit is read as a mode, so "800x" is a bad mode
  // while "x600" is an unknown word. "0x600" has the right form and fails on range instead. Words
  // are case-sensitive, and giving the same mode twice is still an error.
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
      {"vnc port=0", "bad port \"0\" (1 to 65535)"},
      {"vnc port=65536", "bad port"},
      {"vnc clients=0", "bad clients"},
      {"vnc clients=65", "bad clients"},
      {"vnc login-timeout=0", "bad login-timeout \"0\" (1 to 3600)"},
      {"memory mirror=vnc:login-timeout=1s", "bad login-timeout"},
      {"vnc listen=localhost", "bad listen \"localhost\" (a numeric address"},
      {"vnc listen=", "bad listen"},
      {"vnc password-file=", "bad password-file"},
      {"sdl port=5901", "are the vnc driver's words"},
      {"view-only", "are the vnc driver's words"},
      {"sdl mirror=vnc port=5901", "go after mirror=vnc:"},
      {"vnc mirror=vnc", "mirror=vnc on the vnc driver itself"},
      {"sdl mirror=web", "bad mirror \"web\""},
      {"sdl mirror=vncx", "bad mirror"},
      {"memory mirror=vnc:fullscreen", "unknown word \"fullscreen\" in mirror=vnc:"},
      {"memory mirror=vnc:port=5901,,view-only", "unknown word \"\" in mirror=vnc:"},
      {"memory mirror=vnc:port=x", "bad port"},
  };
  for (const Row& r : rows) {
    DriverOptions o;
    std::string error;
    // This is not an ASSERT, so one setting that is wrongly accepted does not hide the results of
    // the rows after it.
    EXPECT_FALSE(parse_driver_options(r.text, &o, &error)) << r.text;
    // The message starts out empty for every row, so a parser that returns false without saying
    // why fails here.
    EXPECT_NE(error.find(r.says), std::string::npos) << r.text << " gave: " << error;
  }
}

// The vnc driver's words, on the driver itself and after mirror=vnc:.
TEST(DriverOptions, VncWords) {
  // The mirror flag is kept apart from the name because the same words can configure either the
  // driver itself or a mirror beside another driver.
  struct Row {
    const char* text;
    std::string name;
    bool mirror;
    std::string listen;
    int port, clients, login_timeout;
    std::string password_file;
    bool view_only;
  };
  const Row rows[] = {
      {"vnc", "vnc", false, "127.0.0.1", 5900, 4, 30, "", false},
      {"vnc listen=0.0.0.0 port=5901 clients=1 view-only password-file=/etc/pw", "vnc", false, "0.0.0.0", 5901, 1,
       30, "/etc/pw", true},
      {"vnc listen=::1 port=65535 clients=64 login-timeout=3600", "vnc", false, "::1", 65535, 64, 3600, "", false},
      {"sdl mirror=vnc", "sdl", true, "127.0.0.1", 5900, 4, 30, "", false},
      {"mirror=vnc:port=5901,view-only,login-timeout=1", "", true, "127.0.0.1", 5901, 4, 1, "", true},
      {"memory mirror=vnc:listen=192.168.1.5,password-file=pw,clients=2", "memory", true, "192.168.1.5", 5900, 2,
       30, "pw", false},
  };

  for (const Row& r : rows) {
    DriverOptions o;
    std::string error;
    ASSERT_TRUE(parse_driver_options(r.text, &o, &error)) << r.text << ": " << error;
    EXPECT_EQ(o.name, r.name) << r.text;
    // With "vnc" as the driver this stays false, even though the vnc options are filled in.
    EXPECT_EQ(o.mirror_vnc, r.mirror) << r.text;
    // Both spellings end up in the same o.vnc, so the checks from here on do not depend on where
    // the words stood.
    EXPECT_EQ(o.vnc.listen, r.listen) << r.text;
    EXPECT_EQ(o.vnc.port, r.port) << r.text;
    EXPECT_EQ(o.vnc.clients, r.clients) << r.text;
    EXPECT_EQ(o.vnc.login_timeout, r.login_timeout) << r.text;
    EXPECT_EQ(o.vnc.password_file, r.password_file) << r.text;
    EXPECT_EQ(o.vnc.view_only, r.view_only) << r.text;
  }
}

}  // namespace
