// The graphics kit's calls for the layers above it and for the drivers and tests,
// outside the public surface: no program includes this, and it is not installed.
// The unclipped painters and the cursor bracket serve the text layer; the pointer's
// state serves the drivers and the tests.
#pragma once

#include <cstdint>

#include "bevel/kit.h"

// Unclipped painters, in context coordinates. They ignore the clip box: the caller
// clips. A call that would reach outside the frame is dropped whole, so a caller's
// mistake never writes outside the frame.
void _GrSetPixel(int x, int y, int color);
void _GrSetPixBlock(int x, int y, int w, int h, int color);
// Paints `rows` rows from (x, y), each `count` spans side by side from x, span i
// `spans[i].width` pixels of `spans[i].color`: the pixels of a _GrSetPixBlock a
// span, from left to right, a row at a time. Dropped whole if the rows reach outside
// the frame.
struct GrSpan {
  int width;
  int color;
};
void _GrFillSpanRows(int x, int y, int rows, const GrSpan* spans, int count);
// Paints a w x h glyph with (x, y) as its top-left pixel. `bits` holds h rows, top
// row first, each (w + 7) / 8 bytes, the leftmost pixel in the most significant bit.
// Set bits are painted in fg, clear bits in bg, each with its own write operation; a
// colour that cannot change a pixel (ColorNone) leaves those pixels alone.
void _GrDrawChar(int x, int y, int w, int h, const uint8_t* bits, int fg, int bg);
// Paints `count` glyphs of one w x h cell size side by side, the first with (x, y) as
// its top-left pixel: the pixels of a _GrDrawChar call for each, with one check and
// one colour set-up for the whole run. A null glyph is a blank cell (every pixel bg).
// A run that would reach outside the frame paints only the glyphs that fit.
void _GrDrawCharRun(int x, int y, int w, int h, const uint8_t* const* glyphs, int count, int fg, int bg);
// The same run for a font with a glyph for every byte code, its glyphs one array of
// `glyphsize`-byte strides from `bitmap`: cell i shows byte codes[i]'s glyph, the one at
// bitmap + codes[i] * glyphsize. No cell is blank. The pixels of _GrDrawCharRun with
// those glyphs, without the caller's gathering of them.
void _GrDrawCharCodes(int x, int y, int w, int h, const uint8_t* bitmap, int glyphsize, const uint8_t* codes,
                      int count, int fg, int bg);

// The cursor bracket taken by every drawing operation of the text layer.
// _GrMouseCheck is true while the pointer is shown on the screen being drawn on.
// _GrMouseBlock hides it if it overlaps the inclusive rectangle (context
// coordinates), stops it from moving, clears the check so that nested drawing does
// not block again, and returns a token saying what it changed (0: nothing);
// _GrMouseUnBlock undoes exactly that.
bool _GrMouseCheck();
int _GrMouseBlock(const GrContext* context, int x1, int y1, int x2, int y2);
void _GrMouseUnBlock(int token);

// The pointer's state for drivers and tests.
struct MouseCursorState {
  bool shown;  // displayed and not blocked
  int x, y;    // hot spot, screen pixels
  int fg, bg;  // colours
};
MouseCursorState MouseGetCursorState();
