// Little-endian integers in byte buffers, as every bevel file format stores them.
// Internal to the build (the kit's generators, the text layer, the font tools);
// not installed.
#pragma once

#include <cstdint>

namespace bevel::le {

inline uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline int16_t s16(const uint8_t* p) { return static_cast<int16_t>(u16(p)); }
inline uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace bevel::le
