/// @file
/// bevel text layer: framed boxes, bitmap font files and the font path, the
/// built-in fonts, the font directory and best-font search, text drawing and
/// measuring, and character-grid text regions. Draws through the graphics kit.
///
/// Nothing here throws or reports errors: failures give a null result or draw
/// nothing. The one fatal path is a missing default font (the program ends with
/// status 1 after the display is back in text mode). Sizes are pixels; text is
/// bytes of the PC code page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bevel/kit.h"

/// The colours of a framed box (GrFramedBox): colour numbers of the kit.
struct FrameColors {
  int32_t intcolor;     ///< interior; ColorNone leaves the interior alone
  int32_t topcolor;     ///< top side, with the corners
  int32_t rightcolor;   ///< right side
  int32_t bottomcolor;  ///< bottom side, with the corners
  int32_t leftcolor;    ///< left side
};

/// Fills the interior (x1, y1)-(x2, y2) (corners in either order) and draws a frame
/// `width` pixels thick outside it, ring by ring from the inside; in each ring the
/// top and bottom lines own the corners. A negative width counts as 0.
void GrFramedBox(int x1, int y1, int x2, int y2, int width, const FrameColors* colors);

/// @name Font files and limits
/// @{
constexpr uint32_t GR_FONT_MAGIC = 0x19590214;    ///< first 4 bytes of a .fnt file (little-endian)
constexpr uint32_t GR_FONTDIR_MAGIC = 0x19270104; ///< first 4 bytes of fonts.dir (little-endian)
constexpr int GR_FONT_FILE_HEADER = 56;           ///< bytes before a font's glyphs: magic, block size, header block
constexpr int GR_FONT_HEADER_BLOCK = 48;          ///< bytes 8..55 of a font file, one FontDirEntry
constexpr int GR_FONTPATH_SIZE = 80;              ///< the font path: at most 79 characters
constexpr int GR_FONT_FNAME_SIZE = 120;           ///< a resolved font file name: at most 119 characters
constexpr int GR_DIR_FNAME_SIZE = 200;            ///< a resolved directory file name: at most 199 characters
constexpr const char* GR_FONT_ENV = "BEVELFONT";  ///< the setting read for the font path when the program sets none
constexpr const char* GR_DEFAULT_FONT_NAME = "@:pc8x14.fnt";  ///< the default font, built in
/// @}

/// A loaded font. The first 48 bytes have the layout of a font file's header block.
/// Fixed-width fonts use glyphsize and bitmap; proportional fonts minwidth, maxwidth,
/// widths and glyphs (the other group is zero). Owned by the loader: never free it;
/// release it with GrUnloadFont.
struct Font {
  int16_t width;      ///< cell width, pixels; nominal width of a proportional font
  int16_t height;     ///< rows of every glyph, pixels
  uint16_t firstchar; ///< code of the first glyph
  uint16_t lastchar;  ///< code of the last glyph
  int16_t fixed;      ///< non-zero: fixed width
  int16_t builtin;    ///< non-zero: built-in, never unloaded
  int16_t baseline;   ///< baseline row from the top of the cell
  int16_t underline;  ///< underline thickness in rows (bottom rows of the cell)
  char name[16];      ///< the font's name, NUL-terminated
  char family[16];    ///< the family name GrFindBestFont matches, NUL-terminated
  int16_t glyphsize;  ///< fixed width: bytes of one glyph, ((width + 7) / 8) * height
  const uint8_t* bitmap;  ///< fixed width: glyph of code n at bitmap + (n - firstchar) * glyphsize
  int16_t minwidth;   ///< proportional: narrowest glyph, pixels
  int16_t maxwidth;   ///< proportional: widest glyph, pixels
  int16_t* widths;    ///< proportional: lastchar - firstchar + 1 widths, pixels
  uint8_t** glyphs;   ///< proportional: start of each glyph in the glyph block
};

/// One entry of the font directory `fonts.dir`: the header block of a font file.
struct FontDirEntry {
  int16_t width;       ///< cell width, pixels
  int16_t height;      ///< cell height, pixels
  uint16_t firstchar;  ///< code of the first glyph
  uint16_t lastchar;   ///< code of the last glyph
  int16_t fixed;       ///< non-zero: fixed width
  int16_t builtin;     ///< in the loaded copy: the search's candidate mark
  int16_t baseline;    ///< baseline row from the top of the cell
  int16_t underline;   ///< underline thickness in rows
  char name[16];       ///< file name given to GrLoadFont, NUL-terminated
  char family[16];     ///< family name, NUL-terminated
};
static_assert(sizeof(FontDirEntry) == GR_FONT_HEADER_BLOCK, "directory entry layout");

/// @name Font path and fonts
/// @{

/// Sets the font path, the folder font and directory names are resolved against,
/// from `path`, or from the setting `BEVELFONT` when `path` is null. The path is one
/// word in normal form: lower case (names are folded), forward slashes, ending in
/// "/". A path of GR_FONTPATH_SIZE characters or more is refused and the stored path
/// stays as it was.
void GrSetFontPath(const char* path);
/// The stored font path ("" until one is set); owned by the text layer.
const char* GrGetFontPath();

/// Loads a font file, resolved against the font path (".fnt" added when the name
/// has no extension), or a built-in font ("@:pc8x8.fnt", "@:pc8x14.fnt",
/// "@:pc8x16.fnt"). A file already loaded is shared.
/// @return the font, owned by the loader; null on any failure, also for a file whose
/// header or glyph block could make drawing reach past the font's glyphs.
Font* GrLoadFont(const char* name);
/// Releases a font from GrLoadFont; built-in and null fonts are left alone.
void GrUnloadFont(Font* font);
/// A built-in font of the adapter ("@:pc8x8.fnt", "@:pc8x14.fnt", "@:pc8x16.fnt").
/// @return the font, never to be freed; null for another name or an adapter
/// without it.
Font* GrLoadBIOSFont(const char* name);
/// @}

/// @name Text drawing and measuring
/// @{
constexpr int GR_UNDERLINE_TEXT = 0x40000000;  ///< in a foreground colour: underline the text

constexpr int GR_TEXT_RIGHT = 0;   ///< TextOption::direct: left to right
constexpr int GR_TEXT_DOWN = 1;    ///< TextOption::direct: top to bottom
constexpr int GR_TEXT_LEFT = 2;    ///< TextOption::direct: right to left
constexpr int GR_TEXT_UP = 3;      ///< TextOption::direct: bottom to top
constexpr int GR_ALIGN_LEFT = 0;   ///< TextOption::xalign: (x, y) is the left edge
constexpr int GR_ALIGN_CENTER = 1; ///< TextOption::xalign: (x, y) is the middle
constexpr int GR_ALIGN_RIGHT = 2;  ///< TextOption::xalign: (x, y) is the right edge
constexpr int GR_ALIGN_TOP = 0;    ///< TextOption::yalign: (x, y) is the top edge
constexpr int GR_ALIGN_MIDDLE = 1; ///< TextOption::yalign: (x, y) is the middle
constexpr int GR_ALIGN_BOTTOM = 2; ///< TextOption::yalign: (x, y) is the bottom edge
constexpr int GR_ALIGN_BASELINE = 3;  ///< TextOption::yalign: (x, y) is on the baseline
constexpr int GR_BYTE_TEXT = 0;    ///< TextOption::chrtype: one byte a character
constexpr int GR_WORD_TEXT = 1;    ///< TextOption::chrtype: 16-bit character codes
constexpr int GR_ATTR_TEXT = 2;    ///< TextOption::chrtype: 16-bit cells, character and colour attribute
/// Word and attribute text hold a 16-bit cell a character, always as two bytes, the
/// low byte first (little-endian), on machines of either byte order: for attribute
/// text the character, then its attribute. A uint16_t array has that layout only on
/// a little-endian machine; portable code stores the two bytes itself.

/// A colour table for attribute text: table[0] is the number N of colours, table[1]
/// to table[N] the colours. Index i selects table[i + 1] when i < N, else table[N].
/// A null table, or one with N below 1, gives ColorNone: those pixels stay as they are.
using TextColorTable = int32_t;

/// How text is drawn: font, magnification, colours, direction and alignment.
struct TextOption {
  Font* font;         ///< null: the default font
  int32_t xmag;       ///< horizontal magnification, at least 1
  int32_t ymag;       ///< vertical magnification, at least 1
  int32_t fgcolor;    ///< colour of set pixels; GR_UNDERLINE_TEXT underlines
  int32_t bgcolor;    ///< colour of clear pixels; ColorNone: transparent
  int8_t direct;      ///< GR_TEXT_*
  int8_t xalign;      ///< GR_ALIGN_LEFT / CENTER / RIGHT
  int8_t yalign;      ///< GR_ALIGN_TOP / MIDDLE / BOTTOM / BASELINE
  int8_t chrtype;     ///< GR_BYTE_TEXT / GR_WORD_TEXT / GR_ATTR_TEXT
  const TextColorTable* fgtable;  ///< GR_ATTR_TEXT: the foreground colours
  const TextColorTable* bgtable;  ///< GR_ATTR_TEXT: the background colours
};

/// Draws `length` characters (not bytes) of `text` at (x, y) as `option` says.
void GrDrawString(const void* text, int length, int x, int y, const TextOption* option);
/// Draws one character at (x, y) as `option` says.
void GrDrawChar(int ch, int x, int y, const TextOption* option);
/// Draws `text` with the default font, magnification 1, direction 0, top-left
/// alignment, byte text.
void GrTextXY(int x, int y, const char* text, int fgcolor, int bgcolor);

/// Width in pixels of `length` characters of `text` drawn with `option`.
int GrStringWidth(const void* text, int length, const TextOption* option);
/// Height in pixels of `length` characters of `text` drawn with `option`.
int GrStringHeight(const void* text, int length, const TextOption* option);
int GrCharWidth(int ch, const TextOption* option);   ///< width of one character, pixels
int GrCharHeight(int ch, const TextOption* option);  ///< height of one character, pixels
int GrFontWidth(const TextOption* option);   ///< the option's cell width, pixels (magnified)
int GrFontHeight(const TextOption* option);  ///< the option's cell height, pixels (magnified)
/// @}

/// Finds the font of the family pattern that best fills a character cell of width x
/// height pixels, reading the font directory `fonts.dir` in the font path the first
/// time. `family` is a pattern: alternatives split by ":", with "*" and "?"
/// wildcards. With `magnify` non-zero a smaller font may be magnified to fill the cell.
/// @return `option`, filled afresh (the font, magnification, colours 0, top-left
/// alignment); or, when `option` is null, a new record the caller releases with
/// std::free. Null when no font fits or the directory cannot be read; `option` is
/// then left as it was.
TextOption* GrFindBestFont(int width, int height, int magnify, const char* family, TextOption* option);

/// A grid of character cells drawn with a fixed-width font.
struct TextRegion {
  Font* font;          ///< fixed width; null: the default font
  void* buffer;        ///< the characters: row j at buffer + j * lineoffset, 16-bit cells low byte first; the caller owns it
  void* backup;        ///< what the screen shows, same shape; null: no comparison
  int32_t xpos;        ///< screen x of the grid's top-left pixel
  int32_t ypos;        ///< screen y of the grid's top-left pixel
  int32_t width;       ///< columns
  int32_t height;      ///< rows
  int32_t lineoffset;  ///< bytes from one row to the next
  int32_t fgcolor;     ///< colour of set pixels; GR_UNDERLINE_TEXT underlines
  int32_t bgcolor;     ///< colour of clear pixels
  int8_t chrtype;      ///< GR_BYTE_TEXT / GR_WORD_TEXT / GR_ATTR_TEXT
  const TextColorTable* fgtable;  ///< GR_ATTR_TEXT: the foreground colours
  const TextColorTable* bgtable;  ///< GR_ATTR_TEXT: the background colours
};

/// @name Text regions
/// Cells outside the region are ignored. With a backup, a cell whose character
/// equals the backup's is not drawn again, and the backup is brought up to date.
/// @{

/// Draws the cells of columns col to col + ncols - 1 and rows row to row + nrows - 1.
void GrDumpText(int col, int row, int ncols, int nrows, const TextRegion* region);
/// Draws every cell of the region.
void GrDumpTextRegion(const TextRegion* region);
/// Stores `ch` in the cell (col, row) and draws it.
void GrDumpChar(int ch, int col, int row, const TextRegion* region);
/// @}
