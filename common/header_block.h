// The 48-byte header block that a font file and each entry of "fonts.dir" share:
// eight little-endian 16-bit fields, then the 16-byte name and family. Decoded field
// by field, so the records mean the same on every machine whatever its byte order.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/le_bytes.h"

namespace bevel::text {

// Fills the header fields of `r` (a Font or a FontDirEntry) from the block at `b`.
template <typename Record>
void read_header_block(const uint8_t* b, Record* r) {
  r->width = le::s16(b);
  r->height = le::s16(b + 2);
  r->firstchar = le::u16(b + 4);
  r->lastchar = le::u16(b + 6);
  r->fixed = le::s16(b + 8);
  r->builtin = le::s16(b + 10);
  r->baseline = le::s16(b + 12);
  r->underline = le::s16(b + 14);
  std::memcpy(r->name, b + 16, sizeof r->name);
  std::memcpy(r->family, b + 32, sizeof r->family);
}

}  // namespace bevel::text
