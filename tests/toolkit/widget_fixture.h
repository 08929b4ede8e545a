// Shared set-up of the widget tests: a font directory of the built-in fonts under
// family names the tests choose, a scheme of distinct colours, and screen read-back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bevel/detail/text.h"
#include "bevel/window.h"

namespace widgettest {

struct DirFont {
  int w, h;
  const char* file;
  const char* family;
};

// "mono" is an 8 x 16 cell font, "times" an 8 x 8 one. A family "pWxH" finds the
// 8 x 8 font only for a request of exactly W x H; every larger request finds the
// 8 x 16 font, and a smaller one nothing. It shows which cell a widget asked for.
inline std::vector<DirFont> directory() {
  return {
      {8, 16, "@:pc8x16.fnt", "mono"},   {8, 8, "@:pc8x8.fnt", "times"},
      {50, 100, "@:pc8x8.fnt", "p50x100"}, {51, 100, "@:pc8x16.fnt", "p50x100"},
      {50, 101, "@:pc8x16.fnt", "p50x100"}, {28, 15, "@:pc8x8.fnt", "p28x15"},
      {29, 15, "@:pc8x16.fnt", "p28x15"},  {28, 16, "@:pc8x16.fnt", "p28x15"},
      {316, 15, "@:pc8x8.fnt", "p316x15"}, {317, 15, "@:pc8x16.fnt", "p316x15"},
      {316, 16, "@:pc8x16.fnt", "p316x15"},
  };
}

inline void put16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

inline void put_name(std::vector<uint8_t>& out, const char* name) {
  char field[16] = {};
  std::strncpy(field, name, sizeof field - 1);
  out.insert(out.end(), field, field + sizeof field);
}

// Writes fonts.dir into a fresh lower-case directory (the font path is kept in
// lower case) and makes it the font path. The directory is read once per process.
inline void install_font_directory() {
  const std::string dir = "/tmp/bevel-widget-test-" + std::to_string(getpid()) + "/";
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> bytes;
  put32(bytes, GR_FONTDIR_MAGIC);
  const std::vector<DirFont> fonts = directory();
  put32(bytes, static_cast<uint32_t>(fonts.size()));
  for (const DirFont& f : fonts) {
    put16(bytes, f.w);
    put16(bytes, f.h);
    put16(bytes, 0);
    put16(bytes, 255);
    put16(bytes, 1);
    put16(bytes, 0);
    put16(bytes, f.h - 4);
    put16(bytes, 1);
    put_name(bytes, f.file);
    put_name(bytes, f.family);
  }
  FILE* file = std::fopen((dir + "fonts.dir").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  GrSetFontPath(dir.c_str());
}

inline void remove_font_directory() {
  std::filesystem::remove_all("/tmp/bevel-widget-test-" + std::to_string(getpid()));
}

// Colour numbers valid in every depth: in the 2-colour mode only their low bit is
// kept, and the pairs that must differ (text on its background, a bevel's sides
// against the face) differ in it.
inline int colour(int n) { return Graphic::MaxC == 2 ? (n & 1) : n; }

inline void set_scheme() {
  Wcp = Win_Colors{};
  Wcp.background = colour(1);
  Wcp.window = colour(2);
  Wcp.window_frame = colour(3);
  Wcp.char_in_win = colour(5);
  Wcp.active_title_bar = colour(6);
  Wcp.char_act_title = colour(7);
  Wcp.button_face = colour(8);
  Wcp.button_text = colour(9);
  Wcp.button_shadow = colour(10);
  Wcp.button_highlight = colour(11);
}

inline Font* font_of(const TextOption& option) {
  return option.font != nullptr ? option.font : _GrGetDefaultFont();
}

// True when the screen cell at (x, y) shows the glyph of `ch` of a fixed-width font
// in fg on bg (a space as a plain bg block).
inline bool cell_shows(const Font* font, int ch, int x, int y, int fg, int bg) {
  const int row_bytes = (font->width + 7) / 8;
  const uint8_t* glyph = font->bitmap + (ch - font->firstchar) * font->glyphsize;
  for (int gy = 0; gy < font->height; ++gy) {
    for (int gx = 0; gx < font->width; ++gx) {
      const bool set = ch != ' ' && (glyph[gy * row_bytes + gx / 8] & (0x80 >> (gx % 8))) != 0;
      if (GrPixel(x + gx, y + gy) != (set ? fg : bg)) return false;
    }
  }
  return true;
}

// True when the message line shows `line`: white on black in the default font from
// the top-left corner, blank cells after it up to the 32nd.
inline bool message_line_shows(const std::string& line) {
  Font* font = _GrGetDefaultFont();
  const size_t cells = line.size() > 32 ? line.size() : 32;
  for (size_t i = 0; i < cells; ++i) {
    const int ch = i < line.size() ? static_cast<unsigned char>(line[i]) : ' ';
    if (!cell_shows(font, ch, static_cast<int>(i) * font->width, 0, GrWhite(), GrBlack())) return false;
  }
  return true;
}

// How many pixels of the rectangle show `color`.
inline int count_pixels(int x1, int y1, int x2, int y2, int color) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += GrPixel(x, y) == color;
  return n;
}

inline std::vector<int> grab(int x1, int y1, int x2, int y2) {
  std::vector<int> px;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) px.push_back(GrPixel(x, y));
  return px;
}

inline void queue_button(int flags, int x, int y) {
  const int buttons = (flags & M_BUTTON_DOWN) != 0 ? M_LEFT : 0;
  MouseEvent e{flags, x, y, buttons, 0, 0, 0};
  ASSERT_TRUE(MouseQueueEvent(&e));
}

// Drops whatever keys and events earlier tests left queued.
inline void drain_input() {
  while (kbhit()) getkey();
  MouseEvent e{};
  do MouseGetEvent(0xFF | M_POLL, &e);
  while (e.flags != 0);
}

class WidgetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { install_font_directory(); }
  static void TearDownTestSuite() { remove_font_directory(); }
  void SetUp() override {
    ASSERT_EQ(Graphic::MaxX, 639) << "the tests expect a 640 x 480 screen";
    ASSERT_EQ(Graphic::MaxY, 479);
    GrSetContext(nullptr);
    GrResetClipBox();
    GrClearScreen(0);
    set_scheme();
    drain_input();
  }
  void TearDown() override {
    EXPECT_EQ(kbhit(), 0) << "a test left a key unread";
  }
};

}  // namespace widgettest
