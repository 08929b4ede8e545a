// Small hand-made fonts for the drawing targets and tests: a proportional one with
// widths from 0 to 12 (glyph rows of one and two bytes), a fixed one 11 pixels wide
// with a three-row underline, and a fixed one 8 pixels wide (the glyph painter's
// usual case) whose glyphs, unlike the built-in ones, never change.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "bevel/detail/text.h"

namespace fuzzing {

class TestFonts {
 public:
  TestFonts() {
    // Proportional: codes 40 to 52, code 40 + k is k pixels wide, 7 rows.
    constexpr int kFirst = 40, kCount = 13, kRows = 7;
    widths_.resize(kCount);
    size_t bytes = 0;
    for (int k = 0; k < kCount; ++k) widths_[k] = static_cast<int16_t>(k), bytes += (k + 7) / 8 * kRows;
    prop_block_.resize(bytes);
    for (size_t i = 0; i < bytes; ++i) prop_block_[i] = static_cast<uint8_t>(0x5A ^ (i * 37));
    glyphs_.resize(kCount);
    size_t at = 0;
    for (int k = 0; k < kCount; ++k) glyphs_[k] = prop_block_.data() + at, at += (k + 7) / 8 * kRows;
    prop_ = Font{};
    prop_.width = 6, prop_.height = kRows, prop_.firstchar = kFirst, prop_.lastchar = kFirst + kCount - 1;
    prop_.fixed = 0, prop_.baseline = 5, prop_.underline = 2;
    std::strcpy(prop_.name, "prop"), std::strcpy(prop_.family, "test");
    prop_.minwidth = 0, prop_.maxwidth = kCount - 1;
    prop_.widths = widths_.data();
    prop_.glyphs = glyphs_.data();

    // Fixed: codes 0 to 299 (word text reaches past 255), 11 x 5.
    constexpr int kWide = 11, kHigh = 5, kCodes = 300;
    const int glyphsize = (kWide + 7) / 8 * kHigh;
    fixed_block_.resize(static_cast<size_t>(glyphsize) * kCodes);
    for (size_t i = 0; i < fixed_block_.size(); ++i) fixed_block_[i] = static_cast<uint8_t>(i * 151 + 3);
    fixed_ = Font{};
    fixed_.width = kWide, fixed_.height = kHigh, fixed_.firstchar = 0, fixed_.lastchar = kCodes - 1;
    fixed_.fixed = 1, fixed_.baseline = 3, fixed_.underline = 3;
    std::strcpy(fixed_.name, "wide"), std::strcpy(fixed_.family, "test");
    fixed_.glyphsize = static_cast<int16_t>(glyphsize);
    fixed_.bitmap = fixed_block_.data();

    // Narrow: codes 0 to 255, 8 x 9.
    narrow_block_.resize(256 * 9);
    for (size_t i = 0; i < narrow_block_.size(); ++i) narrow_block_[i] = static_cast<uint8_t>(i * 73 + (i >> 3));
    narrow_ = Font{};
    narrow_.width = 8, narrow_.height = 9, narrow_.firstchar = 0, narrow_.lastchar = 255;
    narrow_.fixed = 1, narrow_.baseline = 6, narrow_.underline = 1;
    std::strcpy(narrow_.name, "narrow"), std::strcpy(narrow_.family, "test");
    narrow_.glyphsize = 9;
    narrow_.bitmap = narrow_block_.data();
  }
  TestFonts(const TestFonts&) = delete;
  TestFonts& operator=(const TestFonts&) = delete;

  Font* proportional() { return &prop_; }
  Font* fixed() { return &fixed_; }
  Font* narrow() { return &narrow_; }

  // 0 the default font, 1-3 the built-in ones, 4 proportional, 5 fixed 11 x 5,
  // 6 fixed 8 x 9.
  static constexpr int kChoices = 7;
  Font* choose(int which) {
    switch (which % kChoices) {
      case 1: return GrLoadBIOSFont("@:pc8x8.fnt");
      case 2: return GrLoadBIOSFont("@:pc8x14.fnt");
      case 3: return GrLoadBIOSFont("@:pc8x16.fnt");
      case 4: return proportional();
      case 5: return fixed();
      case 6: return narrow();
      default: return nullptr;
    }
  }

 private:
  Font prop_{}, fixed_{}, narrow_{};
  std::vector<int16_t> widths_;
  std::vector<uint8_t*> glyphs_;
  std::vector<uint8_t> prop_block_, fixed_block_, narrow_block_;
};

}  // namespace fuzzing
