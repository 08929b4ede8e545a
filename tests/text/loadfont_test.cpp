/*
 * Writes small font files into a temporary directory, loads them with GrLoadFont and checks the
 * resulting Font, the list of fonts already loaded, and the refusal of malformed files. The files
 * come from fontFileBytes, which lays out a FontFileDescription as a header, an optional width
 * table and the glyph block. Built-in fonts are checked as well; which of them exist depends on
 * the adapter class, a global setting that tests changing it put back to 0.
 */
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "tests/text/textfixture.h"

namespace {

using texttest::FontFileDescription;
using texttest::fontFileBytes;
using texttest::TempDir;

// Each test has its own directory, set as the font path before the body runs. Since loaded fonts
// are found again by resolved name, a font left loaded by one test does not answer for a file of
// the same name in another.
class LoadFont : public ::testing::Test {
 protected:
  void SetUp() override {
    GrSetAdapterType(0);
    GrSetFontPath(dir.path().c_str());
  }
  // Returns what the loader gives, null included, so callers check the result before using it.
  Font* write(const std::string& name, const FontFileDescription& layout) {
    dir.write(name, fontFileBytes(layout));
    return GrLoadFont(name.c_str());
  }
  TempDir dir;
};

TEST_F(LoadFont, FixedWidthFont) {
  FontFileDescription s;
  s.width = 10, s.height = 3, s.firstchar = 48, s.lastchar = 57, s.baseline = 2, s.underline = 1;
  s.name = "digits", s.family = "num";
  Font* f = write("digits.fnt", s);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->width, 10);
  EXPECT_EQ(f->height, 3);
  EXPECT_EQ(f->firstchar, 48);
  EXPECT_EQ(f->lastchar, 57);
  EXPECT_NE(f->fixed, 0);
  EXPECT_EQ(f->builtin, 0);
  EXPECT_EQ(f->baseline, 2);
  EXPECT_EQ(f->underline, 1);
  EXPECT_STREQ(f->name, "digits");
  EXPECT_STREQ(f->family, "num");
  // Ten pixels need (10 + 7) / 8 = 2 bytes a row, and there are 3 rows. The ten digits therefore
  // take 60 bytes, which fontFileBytes fills with 1 to 60.
  EXPECT_EQ(f->glyphsize, 2 * 3);
  // The block is used as written: glyph n at bitmap + (n - firstchar) * glyphsize.
  for (int i = 0; i < 60; ++i) ASSERT_EQ(f->bitmap[i], i + 1) << i;
  // Code 55 is the eighth glyph, so it starts at 7 * 6 = 42.
  EXPECT_EQ(f->bitmap + (55 - 48) * f->glyphsize, f->bitmap + 42);
}

TEST_F(LoadFont, ProportionalFontFollowsTheWidthTable) {
  FontFileDescription s;
  s.fixed = 0, s.width = 6, s.height = 5, s.firstchar = 32, s.lastchar = 126;
  for (int k = 0; k < 95; ++k) s.widths.push_back(k % 19);  // 0 to 18: 0, 1, 2 or 3 bytes a row
  Font* f = write("prop.fnt", s);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->fixed, 0);
  EXPECT_EQ(f->minwidth, 0);
  EXPECT_EQ(f->maxwidth, 18);
  ASSERT_NE(f->glyphs, nullptr);
  ASSERT_NE(f->widths, nullptr);
  // Running sum of the glyph sizes before glyph k. A glyph 9 wide takes 2 bytes in each of 5 rows
  // and moves the next start on by 10, while one of width 0 adds nothing and shares its start with
  // its successor.
  long offset = 0;
  for (int k = 0; k < 95; ++k) {
    ASSERT_EQ(f->widths[k], k % 19) << k;
    ASSERT_EQ(f->glyphs[k] - f->glyphs[0], offset) << "glyph " << k;
    offset += (k % 19 + 7) / 8 * 5;
  }
  EXPECT_EQ(f->glyphs[1][0], 1) << "glyph 0 is zero wide, so glyph 1 starts the block";
}

TEST_F(LoadFont, SameResolvedNameIsReadOnce) {
  Font* first = write("times10.fnt", FontFileDescription{});
  ASSERT_NE(first, nullptr);
  // With the file gone, the loads below can succeed only from the list. They vary the case, the
  // leading blanks, the extension and the directory, and must all resolve to the same entry.
  std::filesystem::remove(dir.file("times10.fnt"));
  EXPECT_EQ(GrLoadFont("Times10"), first);
  EXPECT_EQ(GrLoadFont("  TIMES10.FNT"), first);
  EXPECT_EQ(GrLoadFont((dir.path() + "/times10.fnt").c_str()), first);
}

TEST_F(LoadFont, UnloadForgetsTheFont) {
  FontFileDescription s;
  ASSERT_NE(write("gone.fnt", s), nullptr);
  GrUnloadFont(GrLoadFont("gone"));
  // The default height is 2, so a 7 can only come from the rewritten file and not from a font
  // still listed.
  s.height = 7;
  Font* again = write("gone.fnt", s);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->height, 7) << "a reload after unloading reads the file again";
  GrUnloadFont(again);
  GrUnloadFont(nullptr);
}

// Every refused file gives null and leaves the list as it was: the same name then
// loads once the file is sound.
TEST_F(LoadFont, RefusedFiles) {
  auto bytes = [](FontFileDescription s) { return fontFileBytes(s); };
  // Codes start at 65, so lastchar is 64 plus the number of widths: two widths give 65 to 66.
  auto prop = [](std::vector<int> widths) {
    FontFileDescription s;
    s.fixed = 0, s.firstchar = 65, s.lastchar = static_cast<int>(64 + widths.size()), s.widths = widths;
    return s;
  };
  auto cut = [](std::vector<uint8_t> v, size_t n) {
    v.resize(n);
    return v;
  };
  FontFileDescription wrongMagic, shortClaim, overClaim, backwards, zeroHigh, negHigh, thickLine, narrow, huge;
  wrongMagic.magic = 0x19590215;
  shortClaim.blocksize = 3;                  // the glyphs need 4 bytes
  overClaim.blocksize = 4000;                // the file holds 4
  backwards.firstchar = 66, backwards.lastchar = 65;
  zeroHigh.height = 0;
  negHigh.height = -2;
  thickLine.underline = 3;                   // taller than the cell
  narrow.width = 0;
  // A row of 2048 pixels is 256 bytes, and 200 rows make 51200, more than the 32767 an int16_t can
  // hold.
  huge.width = 2048, huge.height = 200, huge.lastchar = 65;  // one glyph of 51200 bytes
  FontFileDescription shortBlockProp = prop({8, 9}), negWidth = prop({8, -1});
  shortBlockProp.blocksize = 5;  // 2 + 4 bytes needed
  // The cut lengths follow the layout: the header is 56 bytes, so 55 is one short and 58 leaves 2
  // of the 4 glyph bytes. With widths 8 and 9 the table takes 4 bytes and the glyphs 2 + 4 = 6, so
  // 57 ends inside the table and 56 + 4 + 5 is one glyph byte short.
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"empty file", {}},
      {"short header", cut(bytes({}), 55)},
      {"wrong magic", bytes(wrongMagic)},
      {"short glyph block", cut(bytes({}), 58)},
      {"block size below what the glyphs need", bytes(shortClaim)},
      {"block size beyond the file", bytes(overClaim)},
      {"short width table", cut(bytes(prop({8, 9})), 57)},
      {"short proportional glyph block", cut(bytes(prop({8, 9})), 56 + 4 + 5)},
      {"proportional block size below need", bytes(shortBlockProp)},
      {"negative proportional width", bytes(negWidth)},
      {"lastchar below firstchar", bytes(backwards)},
      {"zero height", bytes(zeroHigh)},
      {"negative height", bytes(negHigh)},
      {"underline thicker than the cell", bytes(thickLine)},
      {"zero fixed width", bytes(narrow)},
      {"glyph larger than a glyph size holds", bytes(huge)},
  };
  // All cases reuse one name, so an entry left behind by a refused file would show up in the final
  // load of the sound one.
  for (const Case& c : cases) {
    dir.write("bad.fnt", c.file);
    EXPECT_EQ(GrLoadFont("bad"), nullptr) << c.what;
  }
  EXPECT_EQ(GrLoadFont("missing"), nullptr);
  EXPECT_NE(write("bad.fnt", FontFileDescription{}), nullptr) << "no failure left the name listed";
}

TEST_F(LoadFont, FileFieldsThatMustNotBeTrusted) {
  std::vector<uint8_t> v = fontFileBytes({});
  // Bytes 24 to 55 are the two 16-byte name fields. The loader must end each itself, which leaves
  // 15 characters and the NUL.
  for (int i = 24; i < 56; ++i) v[static_cast<size_t>(i)] = 'x';  // names without a NUL
  v[18] = 1;                                                             // builtin set in the file
  dir.write("odd.fnt", v);
  Font* f = GrLoadFont("odd");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::strlen(f->name), 15u);
  EXPECT_EQ(std::strlen(f->family), 15u);
  EXPECT_EQ(f->builtin, 0) << "a file font stays unloadable";
}

// A sparse file that declares a glyph block of 512 MiB, and holds it as a hole, while
// its glyphs take 4 kB: what the loader keeps is the glyphs, not the block.
TEST_F(LoadFont, MemoryFollowsTheGlyphsNotTheDeclaredBlock) {
  constexpr int64_t kBlock = int64_t{512} << 20;
  FontFileDescription fixed;
  // 256 glyphs of 16 one-byte rows make the 4096 bytes used below.
  fixed.width = 8, fixed.height = 16, fixed.firstchar = 0, fixed.lastchar = 255;
  fixed.blocksize = kBlock;
  FontFileDescription proportional = fixed;
  proportional.fixed = 0;
  proportional.widths.assign(256, 8);
  for (const FontFileDescription* spec : {&fixed, &proportional}) {
    const std::string name = spec->fixed ? "sparsefix" : "sparseprop";
    std::vector<uint8_t> bytes = fontFileBytes(*spec);
    // The glyphs end the file in both layouts, after the width table if there is one.
    // fontFileBytes writes only these bytes, whatever blocksize declares; extendSparse then adds
    // the rest as a hole.
    const std::vector<uint8_t> glyphs(bytes.end() - 4096, bytes.end());
    dir.write(name + ".fnt", bytes);
    texttest::extendSparse(dir.file(name + ".fnt"), static_cast<off_t>(bytes.size() - 4096 + kBlock));
    const size_t before = texttest::heapInUse();
    Font* f = GrLoadFont(name.c_str());
    ASSERT_NE(f, nullptr) << name;
    // The 1 MiB limit leaves ample room for the glyphs and their tables, yet is far below the 512
    // MiB declared.
    EXPECT_LT(texttest::heapInUse() - before, size_t{1} << 20) << name;
    const uint8_t* first = spec->fixed ? f->bitmap : f->glyphs[0];
    EXPECT_TRUE(std::equal(glyphs.begin(), glyphs.end(), first)) << name << ": the glyphs are read whole";
    GrUnloadFont(f);
  }
}

// A font file of 2 GiB or more (the font, then a hole) opens and loads: file sizes
// and offsets are 64-bit on every target, 32-bit ones included.
TEST_F(LoadFont, FileOfTwoGigabytesOrMore) {
  dir.write("large.fnt", fontFileBytes({}));
  const std::string path = dir.file("large.fnt");
  ASSERT_EQ(truncate(path.c_str(), (off_t{1} << 31) + 4096), 0) << path;
  const int handle = _GrFileOpen(path.c_str());
  ASSERT_GE(handle, 0) << "the large file opens";
  // The bound is 2^31 - 1, the largest value of a 32-bit long, so a count capped there passes as
  // well as the true size.
  EXPECT_GE(_GrFileRemaining(handle), 0x7fffffffL);
  _GrFileClose(handle);
  Font* f = GrLoadFont("large");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->width, FontFileDescription{}.width);
}

struct BuiltinCase {
  const char* name;
  int height, baseline, selector;
  bool offered[6];  // adapter classes 0 to 5
};

TEST(BuiltinFonts, OfferedByAdapterClass) {
  const BuiltinCase cases[] = {
      {"@:pc8x16.fnt", 16, 11, 6, {true, false, false, true, true, false}},
      {"@:pc8x14.fnt", 14, 10, 2, {true, true, false, true, true, false}},
      {"@:pc8x8.fnt", 8, 6, 3, {true, true, false, true, true, false}},
  };
  for (const BuiltinCase& c : cases) {
    for (int adapter = 0; adapter < 6; ++adapter) {
      GrSetAdapterType(adapter);
      Font* f = GrLoadBIOSFont(c.name);
      ASSERT_EQ(f != nullptr, c.offered[adapter]) << c.name << " on adapter class " << adapter;
      // The assertion above has already established that this class does not offer the font, so
      // null is the expected result here.
      if (f == nullptr) continue;
      EXPECT_EQ(f, GrLoadFont(c.name)) << c.name;
      EXPECT_EQ(f->width, 8);
      EXPECT_EQ(f->height, c.height) << c.name;
      EXPECT_EQ(f->baseline, c.baseline) << c.name;
      EXPECT_EQ(f->firstchar, 0);
      EXPECT_EQ(f->lastchar, 255);
      EXPECT_NE(f->fixed, 0);
      EXPECT_NE(f->builtin, 0);
      EXPECT_EQ(f->underline, 1);
      EXPECT_STREQ(f->name, c.name);
      EXPECT_STREQ(f->family, "pc");
      EXPECT_EQ(f->glyphsize, c.height);
      // The font points at the service table itself; its glyphs are not copied.
      EXPECT_EQ(f->bitmap, GrFontServiceTable(c.selector)) << c.name;
    }
  }
  // This test has no fixture to set the class, and the checks below need one that offers the 8 x
  // 14 font.
  GrSetAdapterType(0);
  EXPECT_EQ(GrLoadBIOSFont("@:pc8x15.fnt"), nullptr);
  EXPECT_EQ(GrLoadBIOSFont("@:PC8X14.FNT"), nullptr) << "the name must match exactly";
  EXPECT_EQ(GrLoadBIOSFont(nullptr), nullptr);
  Font* f = GrLoadFont("@:pc8x14");
  GrUnloadFont(f);
  EXPECT_EQ(GrLoadFont("@:pc8x14.fnt"), f) << "a built-in font is never unloaded";
  EXPECT_EQ(f->height, 14);
}

TEST_F(LoadFont, BuiltinNameFallsBackToAFileWhereNotOffered) {
  FontFileDescription s;
  s.height = 16, s.name = "file16";
  // The file is named without the "@:" prefix, which the fallback drops before it searches the
  // font path.
  dir.write("pc8x16.fnt", fontFileBytes(s));
  GrSetAdapterType(1);
  Font* f = GrLoadFont("@:pc8x16.fnt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->builtin, 0);
  EXPECT_STREQ(f->name, "file16");
  EXPECT_EQ(GrLoadFont("pc8x16"), f) << "listed under the file's own name";
  EXPECT_EQ(GrLoadFont("@:pc8x8.fnt"), GrLoadBIOSFont("@:pc8x8.fnt")) << "8 x 8 is offered on class 1";
  // Class 2 offers no built-in font, and no pc8x14.fnt was written, so both sources fail.
  GrSetAdapterType(2);
  EXPECT_EQ(GrLoadFont("@:pc8x14.fnt"), nullptr) << "neither built in nor in the path";
  GrSetAdapterType(0);
}

}  // namespace
