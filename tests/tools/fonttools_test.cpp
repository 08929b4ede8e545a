// The font tools as programs: BDF fixtures converted and loaded back through the
// text layer, the directory they index, the sample sheet, and their errors.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bevel/detail/text.h"
#include "tools/safefile.h"
#include "tools/toolmain.h"

namespace {

namespace fs = std::filesystem;

// Runs the font tools as child processes on small generated fonts and checks three things: exit
// status, printed message, and the files left behind. Fonts are drawn as rows of '#' and '.',
// written out as BDF text, converted, loaded back through GrLoadFont and turned into the same kind
// of rows, so a mismatch prints as a readable picture. The fixture gives a test its own folder,
// which is also the font search path, and the derived fixture adds a ready-made font for tests
// about output files. Two fonts are instead assembled byte by byte, to reach sizes that drawing by
// hand would not. One test calls the tools' shared main wrapper directly, in a forked child, to
// raise signals in the middle of a write.
struct BdfGlyph {
  int code;
  int advance;
  int x, y;                       // BBX offset of the bitmap's lower-left corner
  std::vector<std::string> rows;  // '#' ink, '.' paper; all rows of equal length
};

// These must agree with the literal 8, 2 and 10 in the header that bdf_text writes. The baseline
// is the last ascent row, row 7 of 0 to 9, and rows 8 and 9 are the descent.
constexpr int kAscent = 8, kDescent = 2, kHeight = kAscent + kDescent;

// Builds a complete BDF font in memory. The number after STARTPROPERTIES must equal the property
// lines that follow, five here, so adding a property means raising it.
std::string bdf_text(const std::string& name, const std::vector<BdfGlyph>& glyphs) {
  std::string s = "STARTFONT 2.1\nFONT " + name + "\nSIZE 10 72 72\nFONTBOUNDINGBOX 8 10 0 -2\n";
  s += "STARTPROPERTIES 5\nFONT_ASCENT 8\nFONT_DESCENT 2\nUNDERLINE_THICKNESS 2\n";
  s += "CHARSET_REGISTRY \"ISO8859\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n";
  s += "CHARS " + std::to_string(glyphs.size()) + "\n";
  for (const BdfGlyph& g : glyphs) {
    // The width comes from the first row, so shorter later rows would be indexed past their end. A
    // glyph without rows gets a box of 0 by 0 and no bitmap lines.
    int w = g.rows.empty() ? 0 : static_cast<int>(g.rows[0].size());
    s += "STARTCHAR c" + std::to_string(g.code) + "\nENCODING " + std::to_string(g.code) + "\n";
    s += "SWIDTH 600 0\nDWIDTH " + std::to_string(g.advance) + " 0\n";
    s += "BBX " + std::to_string(w) + " " + std::to_string(g.rows.size()) + " " + std::to_string(g.x) + " " +
         std::to_string(g.y) + "\nBITMAP\n";
    for (const std::string& row : g.rows) {
      // BDF rows are padded to whole bytes with the leftmost pixel in the highest bit. The row
      // "..##.." is 6 wide and takes one byte: pixels 2 and 3 set 0x20 and 0x10, which is written
      // as "30".
      std::vector<uint8_t> bytes(static_cast<size_t>((w + 7) / 8), 0);
      for (int i = 0; i < w; ++i)
        if (row[static_cast<size_t>(i)] == '#') bytes[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(0x80 >> (i % 8));
      // Two hex digits and the terminating zero.
      char hex[3];
      for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        s += hex;
      }
      s += "\n";
    }
    s += "ENDCHAR\n";
  }
  return s + "ENDFONT\n";
}

// The cell a converted glyph must show: the BDF bitmap placed by its offset, with
// the baseline under row kAscent - 1; `shift` moves ink right (a proportional
// glyph widened to a negative left offset).
std::vector<std::string> expected_cell(const BdfGlyph& g, int width, int shift) {
  // Starting from all paper means a glyph with no rows yields a blank cell, which is how the test
  // for the absent code 68 gets its expectation.
  std::vector<std::string> cell(kHeight, std::string(static_cast<size_t>(width), '.'));
  // BDF counts y upwards from the baseline while cell rows count downwards. A glyph of 4 rows at y
  // = 0 gives top = 8 - 4 = 4 and fills rows 4 to 7, resting on the baseline; one of 2 rows at y =
  // -2 gives top = 8 and fills rows 8 and 9. Nothing is clipped here, so the ink must fit the
  // cell: top and x + shift may not be negative, nor may the ink pass the width.
  int top = kAscent - (g.y + static_cast<int>(g.rows.size()));
  for (size_t r = 0; r < g.rows.size(); ++r)
    for (size_t c = 0; c < g.rows[r].size(); ++c)
      if (g.rows[r][c] == '#') cell[static_cast<size_t>(top) + r][static_cast<size_t>(g.x + shift) + c] = '#';
  return cell;
}

// Turns a loaded glyph bitmap back into '#' and '.' rows for comparison with expected_cell. The
// caller supplies the glyph's own width, since it fixes the row length in bytes as well as the
// picture.
std::vector<std::string> loaded_cell(const uint8_t* bits, int width, int height) {
  std::vector<std::string> cell(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
  // Rows start on byte boundaries: widths 3 to 8 take one byte a row and width 200 takes 25. Pixel
  // x is bit 7 - x % 8 of byte x / 8, so x = 0 is the highest bit.
  int stride = (width + 7) / 8;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((bits[y * stride + x / 8] >> (7 - x % 8)) & 1) cell[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
  return cell;
}

// The advances are all 6, which is what lets the converter choose a fixed-width font without being
// asked. The boxes differ in size and offset, so a bitmap copied without its placement would not
// match.
const std::vector<BdfGlyph> kFixedGlyphs = {
    {65, 6, 0, -2, {"..##..", ".#..#.", "#....#", "#....#", "######", "#....#", "#....#", "#....#", "......", "#....#"}},
    {66, 6, 0, -2, {"#####.", "#....#", "#....#", "#####.", "#....#", "#....#", "#....#", "#####.", "......", "......"}},
    {67, 6, 1, 0, {"###", "#..", "#..", "###"}},  // small box resting on the baseline
    // code 68 has no glyph: the converter leaves a blank cell
    {69, 6, 2, -2, {"#", "#"}},                    // descender only
};

// The advances differ, so the result is proportional. The last glyph starts at x = -1 with an
// advance of 4, so its cell runs from -1 to 4, which is 5 columns, with the ink moved right by 1.
const std::vector<BdfGlyph> kPropGlyphs = {
    {65, 3, 0, 0, {"#.#", ".#.", "#.#"}},
    {66, 7, 1, -2, {"#####", "#...#", "#...#", "#####", "....#", "....#", "....#", "#####", "....#", "#####"}},
    {67, 4, -1, 0, {"####", "...#"}},  // overhangs to the left
};

class FontTools : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side out of each other's folders. Tests
  // within one process reuse the same name, so TearDown has to empty it between them.
  void SetUp() override {
    dir_ = fs::path("/tmp") / ("bevel-tools-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // The path is given with its trailing slash, and the tests then load fonts by bare name from
    // this folder.
    GrSetFontPath((dir_.string() + "/").c_str());
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& file) const { return (dir_ / file).string(); }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a tool is started on it.
  void write(const std::string& file, const std::string& text) const {
    std::ofstream(dir_ / file, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty vector, not as an error. Two missing files
  // would therefore compare equal, so callers check the tool's status or the size before relying
  // on the contents.
  std::vector<uint8_t> read(const std::string& file) const {
    std::ifstream in(dir_ / file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Computed once in SetUp and then stored, so a child forked by a death test still uses its
  // parent's folder although its own process id differs.
  fs::path dir_;
};

// The exit status together with standard output and standard error merged into one string; the
// status is -1 when the command could not be started or did not exit normally.
struct ToolRun {
  int status;
  std::string output;
};

// Runs a command line through the shell. Nothing is quoted, so tool paths and file names must be
// free of spaces and shell characters. The redirection is appended at the end and so applies to
// the last command of an "a && b" line, which is where the tool stands.
ToolRun run(const std::string& command) {
  ToolRun r{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  // Reading continues to the end of the output before pclose waits for the child; closing earlier
  // could end a tool that is still writing with a broken pipe and change its status.
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string conv(const std::string& args) { return std::string(BEVEL_FONTCONV) + " " + args; }

// Checks the header fields as well as the pixels. The underline of 2 equals the
// UNDERLINE_THICKNESS in the BDF text, and the baseline is a row index, 7, not the ascent of 8.
TEST_F(FontTools, FixedBdfRoundTrip) {
  write("fixed.bdf", bdf_text("fixed", kFixedGlyphs));
  ToolRun r = run(conv("--family mono --range 65-69 " + path("fixed.bdf") + " " + path("fix6.fnt")));
  ASSERT_EQ(r.status, 0) << r.output;
  Font* font = GrLoadFont("fix6");
  ASSERT_NE(font, nullptr);
  EXPECT_NE(font->fixed, 0);
  EXPECT_EQ(font->width, 6);
  EXPECT_EQ(font->height, kHeight);
  EXPECT_EQ(font->baseline, kAscent - 1);
  EXPECT_EQ(font->underline, 2);
  EXPECT_EQ(font->firstchar, 65);
  EXPECT_EQ(font->lastchar, 69);
  EXPECT_STREQ(font->name, "fix6");
  EXPECT_STREQ(font->family, "mono");
  for (const BdfGlyph& g : kFixedGlyphs) {
    SCOPED_TRACE("code " + std::to_string(g.code));
    // A fixed font stores its glyphs back to back, glyphsize bytes apart and counted from
    // firstchar, so code 69 starts at 4 * glyphsize.
    EXPECT_EQ(loaded_cell(font->bitmap + (g.code - 65) * font->glyphsize, 6, kHeight), expected_cell(g, 6, 0));
  }
  // Code 68 lies inside the range but has no glyph. It still occupies slot 3, as blank paper;
  // dropping it would shift code 69 into the wrong place.
  BdfGlyph none{68, 6, 0, 0, {}};
  EXPECT_EQ(loaded_cell(font->bitmap + 3 * font->glyphsize, 6, kHeight), expected_cell(none, 6, 0));
}

TEST_F(FontTools, ProportionalBdfRoundTrip) {
  write("prop.bdf", bdf_text("prop", kPropGlyphs));
  ToolRun r = run(conv("--family serif --name prop10 --range 65-67 " + path("prop.bdf") + " " + path("prop10.fnt")));
  ASSERT_EQ(r.status, 0) << r.output;
  // Loaded with its extension here and without it in the fixed-width test, so both spellings are
  // covered. The font's name comes from --name and matches the file's stem.
  Font* font = GrLoadFont("prop10.fnt");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->fixed, 0);
  EXPECT_EQ(font->height, kHeight);
  EXPECT_EQ(font->width, 5) << "nominal width: the mean advance, (3 + 7 + 4) / 3 rounded";
  // The last glyph is widened by its one-pixel overhang to the left.
  const int widths[] = {3, 7, 5};
  // Ink moves right by as much as it overhangs on the left: 0 for the first two glyphs, 1 for the
  // one at x = -1.
  const int shifts[] = {0, 0, 1};
  EXPECT_EQ(font->minwidth, 3);
  EXPECT_EQ(font->maxwidth, 7);
  for (size_t k = 0; k < kPropGlyphs.size(); ++k) {
    SCOPED_TRACE("code " + std::to_string(kPropGlyphs[k].code));
    // Fatal on a mismatch, because the bitmap below is read with the expected width and a
    // different real width would make that comparison meaningless.
    ASSERT_EQ(font->widths[k], widths[k]);
    EXPECT_EQ(loaded_cell(font->glyphs[k], widths[k], kHeight), expected_cell(kPropGlyphs[k], widths[k], shifts[k]));
  }
}

// The three glyphs in this range share the advance 6, so the converter would choose a fixed font
// on its own. The option must override that and still record 6 as the width.
TEST_F(FontTools, EqualAdvancesGiveFixedUnlessProportionalIsAsked) {
  write("fixed.bdf", bdf_text("fixed", kFixedGlyphs));
  ASSERT_EQ(run(conv("--family mono --proportional --range 65-67 " + path("fixed.bdf") + " " + path("pm.fnt"))).status, 0);
  Font* font = GrLoadFont("pm");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->fixed, 0);
  EXPECT_EQ(font->widths[0], 6);
}

// A font file starts with 8 bytes, followed by a 48-byte block of eight 16-bit values and two
// 16-byte names. The directory is 8 bytes of its own and then those blocks copied unchanged, so
// two fonts give 8 + 2 * 48 = 104 bytes.
TEST_F(FontTools, DirectoryHoldsTheHeaderBlocksInOrder) {
  write("fixed.bdf", bdf_text("fixed", kFixedGlyphs));
  write("prop.bdf", bdf_text("prop", kPropGlyphs));
  ASSERT_EQ(run(conv("--family mono --range 65-69 " + path("fixed.bdf") + " " + path("a.fnt"))).status, 0);
  ASSERT_EQ(run(conv("--family serif --range 65-67 " + path("prop.bdf") + " " + path("b.fnt"))).status, 0);
  // The fonts are listed b before a on purpose: the blocks must follow the command line, and an
  // index sorted by name would fail the comparisons below.
  ToolRun r = run(std::string(BEVEL_FONTDIR) + " -o " + path("fonts.dir") + " " + path("b.fnt") + " " + path("a.fnt"));
  ASSERT_EQ(r.status, 0) << r.output;
  auto dir = read("fonts.dir"), a = read("a.fnt"), b = read("b.fnt");
  // Fatal, since the comparisons below read the directory up to byte 104 without checking its
  // length again.
  ASSERT_EQ(dir.size(), 8u + 2 * 48);
  const uint8_t head[] = {0x04, 0x01, 0x27, 0x19, 2, 0, 0, 0};
  EXPECT_TRUE(std::equal(head, head + 8, dir.begin()));
  EXPECT_TRUE(std::equal(b.begin() + 8, b.begin() + 56, dir.begin() + 8));
  EXPECT_TRUE(std::equal(a.begin() + 8, a.begin() + 56, dir.begin() + 56));
  // The directory leads the search to the files it indexes.
  TextOption* option = GrFindBestFont(20, 12, 0, "mono", nullptr);
  ASSERT_NE(option, nullptr);
  EXPECT_STREQ(option->font->name, "a");
  // The option belongs to the caller. It is released after the last look at the font it points to.
  _GrFree(option);
}

TEST_F(FontTools, SheetIsAPngOfTheGrid) {
  write("fixed.bdf", bdf_text("fixed", kFixedGlyphs));
  ASSERT_EQ(run(conv("--family mono --range 65-69 " + path("fixed.bdf") + " " + path("s.fnt"))).status, 0);
  ToolRun r = run(std::string(BEVEL_FONTSHEET) + " --scale 2 " + path("s.fnt") + " " + path("s.png"));
  ASSERT_EQ(r.status, 0) << r.output;
  auto png = read("s.png");
  // The first PNG chunk is IHDR. After the 8-byte signature come its length and type, 4 bytes
  // each, so the width is at byte 16 and the height at byte 20, both with the high byte first.
  // Reading them needs 24 bytes.
  ASSERT_GT(png.size(), 24u);
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
  auto be32 = [&](size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
  // One row of 16 cells, each (6 * 2 + 3) pixels wide, after the label margin.
  EXPECT_GT(be32(16), 16 * 15);
  EXPECT_GT(be32(20), kHeight * 2);
}

// Counts a glyph's ink pixels in either kind of font: a fixed one finds the bitmap by multiplying,
// a proportional one through its per-glyph tables. The code must lie between firstchar and
// lastchar, as it is not checked.
int ink_of(const Font* font, int code) {
  int k = code - font->firstchar, count = 0;
  int w = font->fixed ? font->width : font->widths[k];
  const uint8_t* bits = font->fixed ? font->bitmap + k * font->glyphsize : font->glyphs[k];
  for (const std::string& row : loaded_cell(bits, w, font->height))
    for (char c : row) count += c == '#';
  return count;
}

TEST_F(FontTools, OutlinesRenderAtTheAskedSizeAndThreshold) {
  // The last path that exists wins, so the Type 1 file is used when both are installed.
  std::string outline;
  for (const char* p : {"/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf",
                        "/usr/share/fonts/type1/urw-base35/NimbusMonoPS-Regular.t1"})
    if (fs::exists(p)) outline = p;
  if (outline.empty()) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  // Ends in a space so that the output path can be appended directly; further options go in front.
  const std::string base = "--fixed --family mono --range 65-90 --size 24 " + outline + " ";
  ASSERT_EQ(run(conv(base + path("mono.fnt"))).status, 0);
  ASSERT_EQ(run(conv("--threshold 1 " + base + path("grey1.fnt"))).status, 0);
  ASSERT_EQ(run(conv("--threshold 255 " + base + path("grey255.fnt"))).status, 0);
  // This exits with 1, not the 2 of a malformed command line: whether --size is needed depends on
  // the file, which the tool has to open first.
  ToolRun no_size = run(conv("--family mono " + outline + " " + path("o.fnt")));
  EXPECT_EQ(no_size.status, 1);
  EXPECT_NE(no_size.output.find(outline + ": an outline font needs --size"), std::string::npos) << no_size.output;

  const Font* mono = GrLoadFont("mono");
  const Font* grey1 = GrLoadFont("grey1");
  const Font* grey255 = GrLoadFont("grey255");
  ASSERT_TRUE(mono && grey1 && grey255);
  EXPECT_NE(mono->fixed, 0);
  // A monospaced face at 24 pixels per em: about 0.6 em wide, a little more than
  // an em high (capitals only, so no descenders below the font's descent).
  EXPECT_NEAR(mono->width, 14, 1);
  EXPECT_GE(mono->height, 24);
  EXPECT_LE(mono->height, 32);
  EXPECT_GT(mono->baseline, mono->height / 2);
  // The two extreme thresholds must give different amounts of ink from the same outline. If the
  // option were ignored, the two counts would be equal and the strict comparison would fail.
  for (int code : {'M', 'O', 'W'}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(code)));
    EXPECT_GT(ink_of(mono, code), 0);
    EXPECT_GT(ink_of(grey1, code), ink_of(grey255, code)) << "a lower threshold keeps more pixels";
  }
}

// One failing command with what it must report. The message is matched as a substring, so the
// tool's name and other text may surround it. Status 2 marks a command line that is wrong in
// itself, 1 a well-formed request that could not be carried out.
struct ErrorCase {
  const char* what;
  std::string command;
  int status;
  std::string message;
};

TEST_F(FontTools, ErrorsNameTheFileAndTheReason) {
  write("fixed.bdf", bdf_text("fixed", kFixedGlyphs));
  write("prop.bdf", bdf_text("prop", kPropGlyphs));
  write("notes.txt", "this is not a font\n");
  write("bad.fnt", "not a font file at all, longer than the header of one......");
  ASSERT_EQ(run(conv("--family mono --range 65-69 " + path("fixed.bdf") + " " + path("good.fnt"))).status, 0);
  // Broken inputs are made from a valid font so that each reaches a later check. Dropping the last
  // 3 bytes leaves the header intact and shortens the glyphs; the plain copy is sound but still
  // carries the name "good", so an index entry for it would lead to good.fnt.
  auto good = read("good.fnt");
  write("cut.fnt", std::string(good.begin(), good.end() - 3));
  write("renamed.fnt", std::string(good.begin(), good.end()));
  const std::string missing = path("missing.bdf");
  const std::string dir = std::string(BEVEL_FONTDIR) + " -o " + path("fonts.dir") + " ";
  const std::string sheet = std::string(BEVEL_FONTSHEET) + " ";
  // The over-long names have 16 characters, one more than fits a 16-byte field with its
  // terminating zero. The size case asks for 30 where the BDF has one strike of 8 + 2 = 10 pixels.
  // The failing conversions share the output o.fnt and the index runs share fonts.dir, so one
  // check after the loop covers them together.
  const ErrorCase cases[] = {
      {"conv: missing file", conv("--family x " + missing + " " + path("o.fnt")), 1, missing + ": cannot open"},
      {"conv: not a font", conv("--family x " + path("notes.txt") + " " + path("o.fnt")), 1,
       path("notes.txt") + ": not a font"},
      {"conv: --fixed on a proportional font", conv("--fixed --family x " + path("prop.bdf") + " " + path("o.fnt")), 1,
       path("prop.bdf") + ": is not monospaced"},
      {"conv: no glyph in the range", conv("--family x --range 200-210 " + path("fixed.bdf") + " " + path("o.fnt")), 1,
       "has no glyphs for codes 200-210"},
      {"conv: name too long", conv("--family x " + path("fixed.bdf") + " " + path("abcdefghijklmnop.fnt")), 1,
       "is longer than 15 characters"},
      {"conv: family too long", conv("--family abcdefghijklmnop " + path("fixed.bdf") + " " + path("o.fnt")), 1,
       "family \"abcdefghijklmnop\" is longer than 15 characters"},
      {"conv: name with upper case", conv("--family x --name Big " + path("fixed.bdf") + " " + path("o.fnt")), 1,
       "holds the character 'B'"},
      {"conv: family with a colon", conv("--family a:b " + path("fixed.bdf") + " " + path("o.fnt")), 1,
       "holds the character ':'"},
      {"conv: no family", conv(path("fixed.bdf") + " " + path("o.fnt")), 2, "--family is required"},
      {"conv: bad range", conv("--family x --range 9-3 " + path("fixed.bdf") + " " + path("o.fnt")), 2,
       "--range needs A-B"},
      {"conv: bitmap font at an absent size", conv("--family x --size 30 " + path("fixed.bdf") + " " + path("o.fnt")),
       1, "has no bitmap strike of 30 pixels (its strikes, in pixels: 10 high (10 per em); --size takes either)"},
      {"dir: missing file", dir + path("none.fnt"), 1, path("none.fnt") + ": cannot open"},
      {"dir: not a font", dir + path("bad.fnt"), 1, path("bad.fnt") + ": not a font file"},
      {"dir: cut short", dir + path("cut.fnt"), 1, path("cut.fnt") + ": glyph block is cut short"},
      {"dir: name of another file", dir + path("renamed.fnt"), 1, "would load good.fnt, not this file"},
      {"dir: no fonts", dir, 2, "at least one font"},
      {"sheet: missing file", sheet + path("none.fnt") + " " + path("o.png"), 1, path("none.fnt") + ": cannot open"},
      {"sheet: not a font", sheet + path("notes.txt") + " " + path("o.png"), 1, path("notes.txt") + ": "},
  };
  for (const ErrorCase& c : cases) {
    ToolRun r = run(c.command);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": got \"" << r.output << "\"";
  }
  EXPECT_FALSE(fs::exists(dir_ / "o.fnt")) << "a failed conversion leaves no output";
  EXPECT_FALSE(fs::exists(dir_ / "fonts.dir")) << "a failed index leaves no directory";
}

// An oblique face: one glyph's box starts left of the pen, one passes the advance.
const std::vector<BdfGlyph> kObliqueGlyphs = {
    {65, 5, -2, 0, {"..###", ".#..#", "#..#."}},  // starts two pixels left of the pen
    {66, 5, 1, 0, {"#####", "#...#"}},            // ends one pixel past the advance
    {67, 5, 0, 0, {"###", "#.#"}},
};

// The advances are all 5, so the font is fixed. Ink runs from 2 pixels left of the pen (code 65)
// to column 1 + 5 = 6, one past the advance (code 66), and the cell becomes 2 + 5 + 1 = 8 wide.
TEST_F(FontTools, FixedCellsGrowUntilEveryGlyphsInkFits) {
  write("oblique.bdf", bdf_text("oblique", kObliqueGlyphs));
  ToolRun r = run(conv("--family obl --range 65-67 " + path("oblique.bdf") + " " + path("grown.fnt")));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("note: the cell is 8 pixels wide, not the advance of 5, as ink reaches 2 pixels left of "
                          "the pen (codes 65) and ink passes the advance by 1 pixels (codes 66)"),
            std::string::npos)
      << r.output;
  const Font* grown = GrLoadFont("grown");
  ASSERT_NE(grown, nullptr);
  ASSERT_EQ(grown->width, 8);
  for (size_t k = 0; k < kObliqueGlyphs.size(); ++k) {
    SCOPED_TRACE("code " + std::to_string(kObliqueGlyphs[k].code));
    // The glyphs all move right by the same 2 pixels, including code 67, which would have fitted
    // as it was; otherwise the letters would lose their spacing relative to each other.
    EXPECT_EQ(loaded_cell(grown->bitmap + k * grown->glyphsize, 8, kHeight), expected_cell(kObliqueGlyphs[k], 8, 2));
  }

  // The same font with the cell held at the advance. Code 65 loses one pixel in each of its two
  // lower rows and code 66 loses the last pixel of both its rows, which makes the 4 in the note.
  r = run(conv("--clip --family obl --range 65-67 " + path("oblique.bdf") + " " + path("clipped.fnt")));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("note: --clip: 4 ink pixels of codes 65-66 fall outside the 5-pixel cell and were cut"),
            std::string::npos)
      << r.output;
  const Font* clipped = GrLoadFont("clipped");
  ASSERT_NE(clipped, nullptr);
  EXPECT_EQ(clipped->width, 5);
  // Code 67 lies wholly inside the 5-pixel cell, so it must come through unchanged. It is also the
  // one glyph that expected_cell can place here, since that helper does not clip.
  EXPECT_EQ(loaded_cell(clipped->bitmap + 2 * clipped->glyphsize, 5, kHeight), expected_cell(kObliqueGlyphs[2], 5, 0));
}

// Without --range the tool asks for 32-126. Just the ends are trimmed: code 68 has no glyph but
// lies between others, so the range stays 65-69.
TEST_F(FontTools, RangesAreTrimmedToTheCodesTheFaceHas) {
  write("fixed.bdf", bdf_text("fixed", kFixedGlyphs));
  ToolRun r = run(conv("--family mono " + path("fixed.bdf") + " " + path("t.fnt")));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("note: the face has glyphs for codes 65-69 of the 32-126 asked for; the font holds 65-69"),
            std::string::npos)
      << r.output;
  const Font* font = GrLoadFont("t");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->firstchar, 65);
  EXPECT_EQ(font->lastchar, 69);
}

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The whole code range of a large face: kept to the codes it has, and refused
// before rendering when the result would be too large.
TEST_F(FontTools, LargeConversionsAreSizedBeforeTheyAreMade) {
  if (!fs::exists(kDejaVu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const std::string all = "--family dv --range 0-65535 ";
  ToolRun r = run(conv(all + "--size 12 " + kDejaVu + " " + path("dv.fnt")));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("of the 0-65535 asked for"), std::string::npos) << r.output;
  const Font* font = GrLoadFont("dv");
  ASSERT_NE(font, nullptr);
  // Strict bounds on both sides: the font must have been trimmed at the start and at the end of
  // the range asked for.
  EXPECT_GT(font->firstchar, 0);
  EXPECT_LT(font->lastchar, 65535);

  const ErrorCase cases[] = {
      {"over the output limit", conv(all + "--size 100 --max-megabytes 1 " + kDejaVu + " " + path("o.fnt")), 1,
       "over the limit of 1 MB: choose a smaller --size or --range, or raise --max-megabytes"},
      {"cell beyond the format", conv(all + "--size 1000 " + kDejaVu + " " + path("o.fnt")), 1,
       "larger than a font file holds (4096 pixels a side, 32767 bytes a glyph): choose a smaller --size or --range"},
      // The refusal names the glyphs that make the cell too large, not only the cell.
      {"cell beyond the format, named", conv(all + "--size 1000 " + kDejaVu + " " + path("o.fnt")), 1,
       "(the cell's height: code "},
  };
  for (const ErrorCase& c : cases) {
    ToolRun e = run(c.command);
    EXPECT_EQ(e.status, c.status) << c.what << "\n" << e.output;
    EXPECT_NE(e.output.find(c.message), std::string::npos) << c.what << ": got \"" << e.output << "\"";
    // Exactly one newline means the refusal stands alone, with no notes or usage text around it.
    EXPECT_EQ(std::count(e.output.begin(), e.output.end(), '\n'), 1) << c.what << ": one line";
  }
  EXPECT_FALSE(fs::exists(dir_ / "o.fnt"));
}

// Options take their value as the next word or after "=", stand before or after the
// files, and "--" ends them: a file may then be named like an option.
TEST_F(FontTools, OptionValuesEitherWayAndDoubleDashEndsTheOptions) {
  write("fixed.bdf", bdf_text("fixed", kFixedGlyphs));
  // The dash file is a copy of the same font, so its conversion can be compared byte for byte with
  // the others. The shared --name is needed too, because the name is stored in the font and would
  // otherwise follow the output file.
  write("-dash.bdf", bdf_text("fixed", kFixedGlyphs));
  const std::string in = " " + path("fixed.bdf") + " ";
  // A full path starts with a slash and could not look like an option, so the tool runs inside the
  // folder and gets the bare name. The tool's own path must therefore work from any folder.
  const std::string in_dir = "cd " + dir_.string() + " && ";
  const struct {
    const char* what;
    std::string command;
    const char* output;
  } runs[] = {
      {"words", conv("--family mono --name same --range 65-69" + in + path("words.fnt")), "words.fnt"},
      {"with =", conv("--family=mono --name=same --range=65-69" + in + path("equals.fnt")), "equals.fnt"},
      {"after the files", conv(in + path("after.fnt") + " --range 65-69 --family mono --name same"), "after.fnt"},
      {"a file like an option, after --",
       in_dir + conv("--family mono --name same --range 65-69 -- -dash.bdf -dash.fnt"), "-dash.fnt"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.what);
    const ToolRun run_ = run(r.command);
    ASSERT_EQ(run_.status, 0) << run_.output;
    // The first row creates words.fnt, the reference for the rows after it, so it has to stay
    // first.
    EXPECT_EQ(read(r.output), read("words.fnt"));
  }
  const std::string sheet = std::string(BEVEL_FONTSHEET) + " ";
  ASSERT_EQ(run(sheet + "--scale 2 --range 65-66 " + path("words.fnt") + " " + path("words.png")).status, 0);
  ASSERT_EQ(run(sheet + "--scale=2 --range=65-66 " + path("words.fnt") + " " + path("equals.png")).status, 0);
  EXPECT_EQ(read("words.png"), read("equals.png"));
  const std::string dir = std::string(BEVEL_FONTDIR) + " ";
  const std::vector<uint8_t> font = read("words.fnt");
  write("same.fnt", std::string(font.begin(), font.end()));  // a directory entry loads its own name
  ASSERT_EQ(run(dir + "-o " + path("a.dir") + " " + path("same.fnt")).status, 0);
  ASSERT_EQ(run(dir + "--output=" + path("b.dir") + " " + path("same.fnt")).status, 0);
  EXPECT_EQ(read("a.dir"), read("b.dir"));

  // Without "--" the same name is an option the tool does not know; a value left
  // out is named; an option's value is checked whichever way it came.
  const struct {
    std::string command;
    const char* says;
  } refused[] = {
      {in_dir + conv("--family mono --range 65-69 -dash.bdf x.fnt"), "unknown option -d"},
      {conv("--family mono" + in + path("x.fnt") + " --size"), "--size needs a pixel size 1-2048"},
      {conv("--family mono --size=12pt" + in + path("x.fnt")), "--size needs a pixel size 1-2048"},
      {conv("--family mono --fixed=1" + in + path("x.fnt")), "unknown option --fixed=1"},
      {dir + path("same.fnt") + " -o", "-o needs the output file"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.command);
    const ToolRun run_ = run(r.command);
    EXPECT_EQ(run_.status, 2) << run_.output;
    EXPECT_NE(run_.output.find(r.says), std::string::npos) << run_.output;
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.fnt"));
}

TEST_F(FontTools, EveryToolAnswersHelp) {
  for (const char* tool : {BEVEL_FONTCONV, BEVEL_FONTDIR, BEVEL_FONTSHEET}) {
    ToolRun r = run(std::string(tool) + " --help");
    EXPECT_EQ(r.status, 0) << tool << "\n" << r.output;
    // Searching backwards from position 0 can match at the start alone, so this tests that the
    // output begins with the usage line.
    EXPECT_EQ(r.output.rfind("usage: ", 0), 0u) << tool << ": " << r.output;
  }
}

// The three tools' outputs: each run must leave the target as it was when it is
// not a regular file the user may write, and leave no temporary file behind.
class ToolOutputs : public FontTools {
 protected:
  // The base SetUp makes the folder and must come first. If the conversion fails, the fatal
  // assertion keeps the test body from running without its in.fnt.
  void SetUp() override {
    FontTools::SetUp();
    write("fixed.bdf", bdf_text("fixed", kFixedGlyphs));
    ASSERT_EQ(run(conv("--family mono --range 65-69 " + path("fixed.bdf") + " " + path("in.fnt"))).status, 0);
  }
  // One command per tool, all aimed at the same target, so a rule about outputs is tested on the
  // three of them alike.
  std::vector<std::string> commands_writing(const std::string& target) const {
    return {conv("--family mono --range 65-69 " + path("fixed.bdf") + " " + target),
            std::string(BEVEL_FONTDIR) + " -o " + target + " " + path("in.fnt"),
            std::string(BEVEL_FONTSHEET) + " " + path("in.fnt") + " " + target};
  }
  // The folder holds exactly these names (no temporary file left).
  void expect_only(const std::vector<std::string>& names) const {
    // Directory order is unspecified, so both lists are sorted. The comparison fails for a missing
    // name as well as for an extra one, and links are listed by their own names.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    std::vector<std::string> want = names;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);
  }
};

TEST_F(ToolOutputs, TargetsThatAreNotRegularFilesAreRefusedAndKept) {
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  // A link reaches a character device without the rights needed to create one. It also shows that
  // the tool judges what the link leads to.
  fs::create_symlink("/dev/null", dir_ / "device");
  struct Target {
    const char* name;
    const char* message;
    fs::file_type type;
  };
  const Target targets[] = {
      {"folder", "is a directory; refusing to write it", fs::file_type::directory},
      {"fifo", "is a FIFO, not a regular file; refusing to write it", fs::file_type::fifo},
      {"device", "is a character device, not a regular file; refusing to write it", fs::file_type::character},
  };
  for (const Target& t : targets)
    for (const std::string& command : commands_writing(path(t.name))) {
      SCOPED_TRACE(command);
      // Opening a FIFO for writing can block until someone reads it. The time limit turns such a
      // hang into status 124, which fails the check for 1.
      ToolRun r = run("timeout 20 " + command);
      EXPECT_EQ(r.status, 1) << r.output;
      const std::string line = path(t.name) + ": " + t.message + "\n";  // after the tool's name
      // The output must be longer than the expected line, end with it and hold one newline: a
      // prefix, the message and nothing more.
      EXPECT_TRUE(r.output.size() > line.size() && r.output.compare(r.output.size() - line.size(), line.size(), line) == 0 &&
                  std::count(r.output.begin(), r.output.end(), '\n') == 1)
          << r.output;
      // status follows links, so for the device this looks at /dev/null; the link itself is
      // checked after the loop.
      EXPECT_EQ(fs::status(dir_ / t.name).type(), t.type) << "the target is left as it was";
    }
  EXPECT_EQ(fs::read_symlink(dir_ / "device"), "/dev/null");
  expect_only({"fixed.bdf", "in.fnt", "folder", "fifo", "device"});
}

TEST_F(ToolOutputs, AFailedWriteLeavesTheOldFileWhole) {
  // Outputs of a few kilobytes: a font of 224 glyphs, a directory of 40 entries, a
  // sheet at scale 16.
  std::vector<BdfGlyph> many;
  // Codes 32 to 255 at 10 bytes each give 2,240 bytes of glyphs, and 40 index entries give 8 + 40
  // * 48 = 1,928 bytes. Both are well past the one-block limit used below.
  for (int code = 32; code < 256; ++code) many.push_back({code, 6, 0, 0, {"######", "#....#", "######"}});
  write("many.bdf", bdf_text("many", many));
  std::string dir_command = std::string(BEVEL_FONTDIR) + " -o " + path("out");
  for (int i = 0; i < 40; ++i) dir_command += " " + path("in.fnt");
  const std::string commands[] = {
      conv("--family mono --latin1 " + path("many.bdf") + " " + path("out")), dir_command,
      std::string(BEVEL_FONTSHEET) + " --scale 16 " + path("in.fnt") + " " + path("out")};
  const std::string old = "the previous contents";
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    // Written afresh for each command, so a file damaged by one tool cannot affect the verdict on
    // the next. The size limit is set in an inner shell that the tool replaces, which leaves the
    // test process unlimited and passes the tool's own status on.
    write("out", old);
    // Writes past 1 block fail (the tools ignore the signal this limit sends).
    ToolRun r = run("sh -c 'ulimit -f 1; exec " + command + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(path("out") + ": cannot write: File too large"), std::string::npos) << r.output;
    auto now = read("out");
    EXPECT_EQ(std::string(now.begin(), now.end()), old);
    expect_only({"fixed.bdf", "in.fnt", "many.bdf", "out"});
  }
}

// The folder is writable, the file is not: renaming over it would work, so the
// tools must refuse it themselves. Root may write any file, so as root the tools
// run as the unprivileged user "nobody".
TEST_F(ToolOutputs, AReadOnlyFileInAWritableFolderIsNotReplaced) {
  std::string as_user;
  if (geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv";
    as_user = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  // The unprivileged user must be able to create and rename files here. Otherwise the folder, not
  // the file, would cause the refusal and the test would prove nothing.
  fs::permissions(dir_, fs::perms::all);
  write("locked", "keep");
  // The permission is taken away after the contents are written. Removing the file later depends
  // on the folder's permissions, so TearDown still works.
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  for (const std::string& command : commands_writing(path("locked"))) {
    ToolRun r = run(as_user + command);
    EXPECT_EQ(r.status, 1) << command << "\n" << r.output;
    EXPECT_NE(r.output.find(path("locked") + ": cannot write: Permission denied"), std::string::npos) << r.output;
    auto now = read("locked");
    EXPECT_EQ(std::string(now.begin(), now.end()), "keep");
  }
  expect_only({"fixed.bdf", "in.fnt", "locked"});
}

// An output that is the tool's input, by its name, another spelling or a link, is
// refused before anything is written: the source font stays as it was.
TEST_F(ToolOutputs, AnOutputThatIsAnInputIsRefused) {
  // The target is relative and is resolved from the link's own folder, so it names in.fnt beside
  // it.
  fs::create_symlink("in.fnt", dir_ / "link.fnt");
  const auto font = read("in.fnt");
  const auto bdf = read("fixed.bdf");
  struct Row {
    std::string command, output, input;
  };
  // The output is the input under the same name, with an extra "." in the path, and through a
  // link. Comparing the two strings would catch just the first, and the message must repeat both
  // names as they were typed.
  const Row rows[] = {
      {conv("--family mono --range 65-69 " + path("fixed.bdf") + " " + path("fixed.bdf")), path("fixed.bdf"),
       path("fixed.bdf")},
      {conv("--family mono --range 65-69 " + path("fixed.bdf") + " " + (dir_ / "." / "fixed.bdf").string()),
       (dir_ / "." / "fixed.bdf").string(), path("fixed.bdf")},
      {std::string(BEVEL_FONTDIR) + " -o " + path("link.fnt") + " " + path("in.fnt"), path("link.fnt"), path("in.fnt")},
      {std::string(BEVEL_FONTSHEET) + " " + path("in.fnt") + " " + path("link.fnt"), path("link.fnt"), path("in.fnt")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    ToolRun result = run(r.command);
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find(r.output + ": is the input " + r.input + "; refusing to write over it"), std::string::npos)
        << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  }
  EXPECT_EQ(read("in.fnt"), font);
  EXPECT_EQ(read("fixed.bdf"), bdf);
  // The link must still be a link: a tool that renamed its result over it would leave a regular
  // file here, even with in.fnt intact.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.fnt"));
  expect_only({"fixed.bdf", "in.fnt", "link.fnt"});
}

// A tool ended by a signal while it writes removes its temporary file first.
TEST_F(ToolOutputs, ASignalLeavesNoTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // Runs in the child that EXPECT_EXIT forks. The child must really die of the signal after
    // cleaning up; a handler that cleaned up and exited with a code would not satisfy
    // KilledBySignal, and neither would the 3 returned when the file cannot be opened.
    auto tool = [&] {
      return fnt::tool_main("bevel-test", [&] {
        fnt::OutputFile out;
        std::string error;
        if (!out.open(path("out.fnt"), error)) return 3;
        out.write("half a font", 11);
        // Flushing puts the bytes in the file before the signal arrives, so there is a partly
        // written file to remove.
        std::fflush(out.stream());
        raise(sig);
        return 0;
      });
    };
    EXPECT_EXIT(std::exit(tool()), testing::KilledBySignal(sig), "") << strsignal(sig);
    // Checked in the parent once the child is gone. Neither the finished name nor a temporary one
    // may be left.
    expect_only({"fixed.bdf", "in.fnt"});
  }
}

// A link to nothing is refused: the file it would name is not made.
TEST_F(ToolOutputs, ALinkToNothingIsRefused) {
  fs::create_symlink("nowhere.fnt", dir_ / "dangling");
  for (const std::string& command : commands_writing(path("dangling"))) {
    SCOPED_TRACE(command);
    ToolRun r = run(command);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(path("dangling") + ": is a symbolic link to a file that does not exist; refusing to write it"),
              std::string::npos)
        << r.output;
  }
  // The link's target, nowhere.fnt, is absent from the list, so creating it would fail the test,
  // as would removing the link.
  expect_only({"fixed.bdf", "in.fnt", "dangling"});
}

TEST_F(ToolOutputs, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  for (const char* input : {"fifo", "folder"}) {
    const std::string in = path(input);
    const std::string commands[] = {conv("--family mono " + in + " " + path("o.fnt")),
                                    std::string(BEVEL_FONTDIR) + " -o " + path("fonts.dir") + " " + in,
                                    std::string(BEVEL_FONTSHEET) + " " + in + " " + path("o.png")};
    for (const std::string& command : commands) {
      SCOPED_TRACE(command);
      // Opening a FIFO for reading can wait for a writer that never comes; the time limit makes
      // that a failure and not a hang.
      ToolRun r = run("timeout 20 " + command);
      EXPECT_EQ(r.status, 1) << r.output;
      // The second letter tells "fifo" from "folder" and so picks the word expected in the
      // message.
      EXPECT_NE(r.output.find(in + ": is a " + std::string(input[1] == 'i' ? "FIFO" : "directory") +
                              ", not a regular file"),
                std::string::npos)
          << r.output;
    }
  }
  expect_only({"fixed.bdf", "in.fnt", "fifo", "folder"});
}

// Appends the low 16 bits of a value, low byte first: 32767 becomes FF 7F. Values up to 65535 fit,
// and higher bits are dropped.
void put16(std::string& s, int v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

// A valid font whose sheet would be far too large: 65,536 glyphs of width 0 in a
// cell 32,767 rows high, at the largest scale.
std::string towering_font() {
  std::string s = "\x14\x02\x59\x19";
  s += std::string(4, '\0');  // no glyph bytes
  // The first four values are the width, the height, and the first and last code. Codes 0 to 65535
  // make 65,536 glyphs, which the table of widths at the end must match in length.
  for (int v : {0, 32767, 0, 65535, 0, 0, 0, 0}) put16(s, v);
  std::string name = "tall";
  // Two names, each padded with zeros to the 16 bytes its field occupies.
  s += name + std::string(16 - name.size(), '\0') + name + std::string(16 - name.size(), '\0');
  for (int k = 0; k < 65536; ++k) put16(s, 0);
  return s;
}

// The file is about 131 KB, yet at 16 cells a row its codes would make 4,096 rows of cells 32767 *
// 16 = 524,272 pixels high. The refusal has to come from this arithmetic, before any memory is
// taken or output made.
TEST_F(FontTools, SheetSizesAreCheckedBeforeTheSheetIsMade) {
  write("tall.fnt", towering_font());
  ToolRun r = run(std::string(BEVEL_FONTSHEET) + " --scale 16 " + path("tall.fnt") + " " + path("o.png"));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("the sheet would be"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("use a smaller --scale or show fewer codes with --range"), std::string::npos) << r.output;
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  EXPECT_FALSE(fs::exists(dir_ / "o.png"));
}

TEST_F(FontTools, SheetRangeAndScaleWords) {
  write("fixed.bdf", bdf_text("fixed", kFixedGlyphs));
  ASSERT_EQ(run(conv("--family mono --latin1 " + path("fixed.bdf") + " " + path("s.fnt"))).status, 0);
  const std::string sheet = std::string(BEVEL_FONTSHEET) + " ";
  ASSERT_EQ(run(sheet + path("s.fnt") + " " + path("all.png")).status, 0);
  ToolRun r = run(sheet + "--range 200-255 " + path("s.fnt") + " " + path("none.png"));
  ASSERT_EQ(r.status, 0) << r.output;
  // Reads the height from the PNG header, giving 0 for a file too short to hold one.
  auto height_of = [&](const std::string& file) {
    auto png = read(file);
    return png.size() < 24 ? 0 : png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23];
  };
  // The codes 65-69 fill one row; 200-255 hold no glyph, so no row is drawn.
  EXPECT_EQ(height_of("all.png") - height_of("none.png"), kHeight + 3);
  // Trailing text, the values just outside 1 to 16, a reversed range and a range without its dash
  // are all errors of the command line, hence status 2.
  for (const char* bad : {"--scale 2x", "--scale 0", "--scale 17", "--range 9-3", "--range 5"}) {
    ToolRun e = run(sheet + bad + " " + path("s.fnt") + " " + path("o.png"));
    EXPECT_EQ(e.status, 2) << bad << "\n" << e.output;
  }
}

// A fixed-width font of 16 solid 200 x 200 glyphs: its sheet at scale 8 is about
// 80 million pixels, within the sheet limit but not within a 60 MB address space.
std::string solid_font() {
  std::string s = "\x14\x02\x59\x19";
  // A row of 200 pixels is exactly 25 bytes, so a glyph takes 5,000 bytes and there are no padding
  // bits. The count must agree with the codes 65 to 80 in the header below.
  const int glyph_bytes = 25 * 200, count = 16;
  const uint32_t block = glyph_bytes * count;
  // The length of the glyph block, low byte first: 80,000 is 0x00013880 and is stored as 80 38 01
  // 00.
  for (int i = 0; i < 4; ++i) s += static_cast<char>((block >> (8 * i)) & 0xFF);
  for (int v : {200, 200, 65, 80, 1, 0, 150, 1}) put16(s, v);
  const std::string name = "solid";
  s += name + std::string(16 - name.size(), '\0') + name + std::string(16 - name.size(), '\0');
  return s + std::string(block, '\xFF');
}

TEST_F(FontTools, MemoryRunningOutIsOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves a very large range of addresses at startup, so under the cap the
  // tool would fail before reaching the code tested here.
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit a small address space";
#endif
  // Under a user-mode emulator (a cross build's tests) the cap holds the emulator too,
  // whose own code cache and guest address space are larger than it.
  if (const char* emulator = std::getenv("BEVEL_EMULATOR"); emulator != nullptr && *emulator != '\0')
    GTEST_SKIP() << "under " << emulator << ": a 60 MB address space does not hold the emulator itself";
  write("solid.fnt", solid_font());
  ToolRun r = run("prlimit --as=60000000 " + std::string(BEVEL_FONTSHEET) + " --scale 8 " + path("solid.fnt") + " " +
                  path("o.png"));
  EXPECT_EQ(r.status, 1) << r.output;
  // Compared whole, not searched: running out of memory must produce this line and nothing else.
  // Even at one byte a pixel the sheet would exceed the 60,000,000 bytes allowed.
  EXPECT_EQ(r.output, "bevel-fontsheet: out of memory\n");
  EXPECT_FALSE(fs::exists(dir_ / "o.png"));
}

}  // namespace
