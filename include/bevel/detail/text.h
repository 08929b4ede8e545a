// The text layer's internal helpers, outside the public surface: the font path
// store and its name rule, the loaded-font list, the file and memory services, the
// directory loader and its pattern match. The toolkit, the tools and the tests call
// them; no program includes this, and it is not installed.
#pragma once

#include <cstddef>

#include "bevel/detail/kit.h"
#include "bevel/text.h"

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

// The loaded-font list: newest first, one entry per resolved file name.
bool _GrAddToResList(const char* name, Font* font);
Font* _GrLookupInResList(const char* name);
void _GrRemoveFromResList(Font* font);
// Counts the fonts released (GrUnloadFont) and the directories forgotten
// (_GrUnloadFontDB) so far in the run. Whoever keeps a font a search gave it may
// keep using it while the count is what it was when the search ran.
unsigned _GrFontGeneration();
void _GrNextFontGeneration();

// Runtime services of the font layer.
int _GrFileOpen(const char* name);  // read-only, binary, regular files only; -1 on failure
int _GrFileRead(int handle, void* buffer, int bytes);  // bytes read; 0 at end or on error
void _GrFileClose(int handle);
long _GrFileRemaining(int handle);  // bytes from the read position to the end; -1 if unknown
void* _GrMalloc(size_t bytes);  // std::malloc: null when exhausted
void _GrFree(void* block);      // std::free

// The size of `length` characters of `text` drawn with `option`, in *xsize, *ysize.
int _GrGetTextSize(const void* text, int length, int* xsize, int* ysize, const TextOption* option);

// The default font, "@:pc8x14.fnt"; null until first needed. _GrGetDefaultFont loads
// it, or ends the program (text mode, one line, status 1) when it cannot.
extern Font* _GrDefaultFont;
Font* _GrGetDefaultFont();

// The font directory: load_fontDB reads "fonts.dir" from the font path once for the
// run (1 on success, 0 when it cannot be read or holds no usable entry, in which case
// the next call tries again). _GrUnloadFontDB forgets it, so that the next search
// reads it again: the program never calls it (a search hands out names from the
// directory); tests and fuzz targets that read many directories in one process do.
int load_fontDB();
void _GrUnloadFontDB();
// Family patterns: 1 when `family` matches `pattern` (alternatives split by ":") or
// one alternative, else 0.
int match(const char* pattern, const char* family);
int match_aux(const char* alternative, const char* family);
