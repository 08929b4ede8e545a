#include <string>

#include "tests/text/textfixture.h"

namespace {

// On an adapter class without built-in fonts the first use of the default font
// ends the program: text mode again, one line on stderr, status 1. A handler run at
// exit reports which mode the display was left in.
void reportMode() { std::fputs(GrInGraphicsMode() ? "graphics mode\n" : "text mode\n", stderr); }

TEST(DefaultFontDeathTest, MissingDefaultFontEndsTheProgram) {
  EXPECT_EXIT(
      {
        setenv("BEVEL_DRIVER", "memory adapter=2", 1);
        GrSetMode(6);
        std::atexit(reportMode);
        GrTextXY(0, 0, "never drawn", 1, 0);
        std::fputs("still running\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "^Cannot find default font: \"@:pc8x14\\.fnt\"\ntext mode\n$");
}

TEST(DefaultFontDeathTest, EveryUserOfTheDefaultFontTakesTheFatalPath) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TextOption none{};
  none.xmag = none.ymag = 1;
  TextRegion region{};
  char cell = 'x';
  region.buffer = &cell, region.width = region.height = 1, region.lineoffset = 1;
  struct Case {
    const char* what;
    void (*use)(TextOption*, TextRegion*);
  } cases[] = {
      {"GrDrawString", [](TextOption* o, TextRegion*) { GrDrawString("x", 1, 0, 0, o); }},
      {"GrStringWidth", [](TextOption* o, TextRegion*) { GrStringWidth("x", 1, o); }},
      {"GrFontHeight", [](TextOption* o, TextRegion*) { GrFontHeight(o); }},
      {"GrDumpTextRegion", [](TextOption*, TextRegion* r) { GrDumpTextRegion(r); }},
      {"_GrGetDefaultFont", [](TextOption*, TextRegion*) { _GrGetDefaultFont(); }},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          setenv("BEVEL_DRIVER", "memory adapter=2", 1);
          GrSetMode(6);
          c.use(&none, &region);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Cannot find default font")
        << c.what;
  }
}

TEST(DefaultFont, IsTheBuiltInEightByFourteenFont) {
  texttest::enterMode();
  Font* f = _GrGetDefaultFont();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f, GrLoadBIOSFont("@:pc8x14.fnt"));
  EXPECT_EQ(_GrDefaultFont, f);
  EXPECT_EQ(f->height, 14);
}

}  // namespace
