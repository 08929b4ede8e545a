// bevel text layer: framed boxes, bitmap font files and the font path, the
// built-in fonts, the font directory and best-font search, text drawing and
// measuring, and character-grid text regions. Draws through the graphics kit.
//
// Nothing here throws or reports errors: failures give a null result or draw
// nothing. The one fatal path is a missing default font (the program ends with
// status 1 after the display is back in text mode).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bevel/kit.h"

// ---------------------------------------------------------------------------
// Framed box
// ---------------------------------------------------------------------------
struct FrameColors {
  int32_t intcolor;     // interior; ColorNone leaves the interior alone
  int32_t topcolor;
  int32_t rightcolor;
  int32_t bottomcolor;
  int32_t leftcolor;
};

// Fills the interior (x1, y1)-(x2, y2) (corners in either order) and draws a frame
// `width` pixels thick outside it, ring by ring from the inside; in each ring the
// top and bottom lines own the corners. A negative width counts as 0.
void GrFramedBox(int x1, int y1, int x2, int y2, int width, const FrameColors* colors);

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------
constexpr uint32_t GR_FONT_MAGIC = 0x19590214;    // .fnt files
constexpr uint32_t GR_FONTDIR_MAGIC = 0x19270104; // fonts.dir
constexpr int GR_FONT_FILE_HEADER = 56;           // magic, block size, header block
constexpr int GR_FONT_HEADER_BLOCK = 48;          // bytes 8..55 of a font file
constexpr int GR_FONTPATH_SIZE = 80;              // font path: at most 79 characters
constexpr int GR_FONT_FNAME_SIZE = 120;           // resolved font file name: at most 119
constexpr int GR_DIR_FNAME_SIZE = 200;            // resolved directory file name: at most 199
constexpr const char* GR_FONT_ENV = "BEVELFONT";  // the font path when the program sets none
constexpr const char* GR_DEFAULT_FONT_NAME = "@:pc8x14.fnt";

// A loaded font. The first 48 bytes have the layout of a font file's header block.
// Fixed-width fonts use glyphsize and bitmap; proportional fonts minwidth, maxwidth,
// widths and glyphs (the other group is zero). Owned by the loader: never free it.
struct Font {
  int16_t width;      // cell width; nominal width of a proportional font
  int16_t height;     // rows of every glyph
  uint16_t firstchar;
  uint16_t lastchar;
  int16_t fixed;      // non-zero: fixed width
  int16_t builtin;    // non-zero: built-in, never unloaded
  int16_t baseline;   // baseline row from the top of the cell
  int16_t underline;  // underline thickness in rows (bottom rows of the cell)
  char name[16];
  char family[16];
  // fixed width
  int16_t glyphsize;  // bytes of one glyph: ((width + 7) / 8) * height
  const uint8_t* bitmap;  // glyph of code n at bitmap + (n - firstchar) * glyphsize
  // proportional
  int16_t minwidth;
  int16_t maxwidth;
  int16_t* widths;    // lastchar - firstchar + 1 widths
  uint8_t** glyphs;   // start of each glyph in the glyph block
};

// One entry of the font directory: the header block of a font file.
struct FontDirEntry {
  int16_t width;
  int16_t height;
  uint16_t firstchar;
  uint16_t lastchar;
  int16_t fixed;
  int16_t builtin;    // in the loaded copy: the search's candidate mark
  int16_t baseline;
  int16_t underline;
  char name[16];      // file name given to GrLoadFont
  char family[16];
};
static_assert(sizeof(FontDirEntry) == GR_FONT_HEADER_BLOCK, "directory entry layout");

// Font path and names.
// Sets the font path from `path`, or from the setting BEVELFONT when `path` is null.
void GrSetFontPath(const char* path);
const char* GrGetFontPath();  // the stored path ("" until one is set)
// The stored font path itself, for callers of _GrGetFname (the font directory).
extern char _GrFontPath[GR_FONTPATH_SIZE];
// Path rule: `src` into `dst` (GR_FONTPATH_SIZE bytes) in normal form (lower case,
// forward slashes, ending in "/"). false, with `dst` left unchanged, when the path
// would not fit. GrSetFontPath with such a path keeps the stored path as it was.
bool _GrSetPath(const char* src, char* dst);
// Name rule: resolves `name` against the font path in `fontpath` (GR_FONTPATH_SIZE
// bytes; set from the setting `envvar` when still empty), appending `ext` when the
// last component has no ".". Writes at most dstsize bytes into `dst` and returns it,
// or null when the result would not fit.
char* _GrGetFname(const char* name, char* fontpath, const char* envvar, const char* ext,
                  char* dst, size_t dstsize);

// Null on any failure, also for a file whose header or glyph block could make
// drawing reach past the font's glyphs (see loadfont.cpp).
Font* GrLoadFont(const char* name);
void GrUnloadFont(Font* font);          // built-in and null fonts are left alone
Font* GrLoadBIOSFont(const char* name); // "@:pc8x8.fnt", "@:pc8x14.fnt", "@:pc8x16.fnt"

// The loaded-font list: newest first, one entry per resolved file name.
bool _GrAddToResList(const char* name, Font* font);
Font* _GrLookupInResList(const char* name);
void _GrRemoveFromResList(Font* font);

// Runtime services of the font layer.
int _GrFileOpen(const char* name);  // read-only, binary; -1 on failure
int _GrFileRead(int handle, void* buffer, int bytes);  // bytes read; 0 at end or on error
void _GrFileClose(int handle);
long _GrFileRemaining(int handle);  // bytes from the read position to the end; -1 if unknown
void* _GrMalloc(size_t bytes);  // null when exhausted
void _GrFree(void* block);

// ---------------------------------------------------------------------------
// Text drawing and measuring
// ---------------------------------------------------------------------------
constexpr int GR_UNDERLINE_TEXT = 0x40000000;  // in a foreground colour: underline

constexpr int GR_TEXT_RIGHT = 0, GR_TEXT_DOWN = 1, GR_TEXT_LEFT = 2, GR_TEXT_UP = 3;
constexpr int GR_ALIGN_LEFT = 0, GR_ALIGN_CENTER = 1, GR_ALIGN_RIGHT = 2;
constexpr int GR_ALIGN_TOP = 0, GR_ALIGN_MIDDLE = 1, GR_ALIGN_BOTTOM = 2, GR_ALIGN_BASELINE = 3;
constexpr int GR_BYTE_TEXT = 0, GR_WORD_TEXT = 1, GR_ATTR_TEXT = 2;
// Word and attribute text hold a 16-bit cell a character, always as two bytes, the
// low byte first (little-endian), on machines of either byte order: for attribute
// text the character, then its attribute. A uint16_t array has that layout only on
// a little-endian machine; portable code stores the two bytes itself.

// A colour table for attribute text: table[0] is the number N of colours, table[1]
// to table[N] the colours. Index i selects table[i + 1] when i < N, else table[N].
// A null table, or one with N below 1, gives ColorNone: those pixels stay as they are.
using TextColorTable = int32_t;

struct TextOption {
  Font* font;         // null: the default font
  int32_t xmag;       // at least 1
  int32_t ymag;       // at least 1
  int32_t fgcolor;    // bit 30: underline
  int32_t bgcolor;    // ColorNone: transparent background
  int8_t direct;      // GR_TEXT_*
  int8_t xalign;      // GR_ALIGN_LEFT / CENTER / RIGHT
  int8_t yalign;      // GR_ALIGN_TOP / MIDDLE / BOTTOM / BASELINE
  int8_t chrtype;     // GR_BYTE_TEXT / GR_WORD_TEXT / GR_ATTR_TEXT
  // For GR_ATTR_TEXT the colours come from these tables instead of fgcolor/bgcolor.
  const TextColorTable* fgtable;
  const TextColorTable* bgtable;
};

// Draws `length` characters (not bytes) of `text`.
void GrDrawString(const void* text, int length, int x, int y, const TextOption* option);
void GrDrawChar(int ch, int x, int y, const TextOption* option);
// Default font, magnification 1, direction 0, top-left alignment, byte text.
void GrTextXY(int x, int y, const char* text, int fgcolor, int bgcolor);

int _GrGetTextSize(const void* text, int length, int* xsize, int* ysize, const TextOption* option);
int GrStringWidth(const void* text, int length, const TextOption* option);
int GrStringHeight(const void* text, int length, const TextOption* option);
int GrCharWidth(int ch, const TextOption* option);
int GrCharHeight(int ch, const TextOption* option);
int GrFontWidth(const TextOption* option);
int GrFontHeight(const TextOption* option);

// The default font, "@:pc8x14.fnt"; null until first needed.
extern Font* _GrDefaultFont;
Font* _GrGetDefaultFont();

// ---------------------------------------------------------------------------
// Font directory and best-font search
// ---------------------------------------------------------------------------
// Fills `option` (or a new one the caller owns, when null) with the font of the
// family pattern that best fits the cell; null when none fits.
TextOption* GrFindBestFont(int width, int height, int magnify, const char* family, TextOption* option);
int load_fontDB();
// Forgets the loaded directory, so that the next search reads "fonts.dir" again.
// The program never calls it (a search hands out names from the directory); tests
// and fuzz targets that read many directories in one process do.
void _GrUnloadFontDB();
int match(const char* pattern, const char* family);
int match_aux(const char* alternative, const char* family);

// ---------------------------------------------------------------------------
// Text regions
// ---------------------------------------------------------------------------
struct TextRegion {
  Font* font;          // fixed width; null: the default font
  void* buffer;        // row j at buffer + j * lineoffset; 16-bit cells low byte first
  void* backup;        // what the screen shows, same shape; null: no comparison
  int32_t xpos;
  int32_t ypos;
  int32_t width;       // columns
  int32_t height;      // rows
  int32_t lineoffset;  // bytes from one row to the next
  int32_t fgcolor;     // bit 30: underline
  int32_t bgcolor;
  int8_t chrtype;
  const TextColorTable* fgtable;  // GR_ATTR_TEXT colours
  const TextColorTable* bgtable;
};

void GrDumpText(int col, int row, int ncols, int nrows, const TextRegion* region);
void GrDumpTextRegion(const TextRegion* region);
void GrDumpChar(int ch, int col, int row, const TextRegion* region);
