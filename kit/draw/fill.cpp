#include "kit/draw/fill.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bevel::kit {
namespace {

using Word = uint64_t;
Word repeat_pixel(const GrFrame& f, uint32_t value) {
  if (f.bytes_per_pixel == 1) return (value & 0xFFu) * 0x0101010101010101ull;
  return (value & 0xFFFFu) * 0x0001000100010001ull;
}

template <WriteOp op>
inline Word combine_word(Word old, Word v) {
  if constexpr (op == WriteOp::xor_op) return old ^ v;
  if constexpr (op == WriteOp::or_op) return old | v;
  if constexpr (op == WriteOp::and_op) return old & v;
  return v;
}

// `rows` rows of `bytes` bytes, `pitch` apart, the pattern repeating from each row's
// first byte. The caller makes sure the pattern is aligned with the pixels (16-bit
// rows start on a pixel, and the pattern is symmetric in its 2-byte units). Plain
// word loops: the compiler widens them to the machine's vectors, and the clones
// give each x86-64 machine its widest ones, chosen once a rectangle (gcc only: clang
// does not clone function templates). Everywhere else (arm, other compilers) the
// plain loops stand alone, widened to what the target always has.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define BEVEL_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BEVEL_ROW_CLONES
#endif

template <WriteOp op>
BEVEL_ROW_CLONES void combine_rows(uint8_t* row, size_t bytes, int rows, intptr_t pitch, Word pattern) {
  const size_t words = bytes / sizeof(Word);
  const auto* tail = reinterpret_cast<const uint8_t*>(&pattern);
  for (int r = 0; r < rows; ++r, row += pitch) {
    uint8_t* p = row;
    for (size_t i = 0; i < words; ++i) {
      Word v;
      std::memcpy(&v, p + i * sizeof(Word), sizeof v);  // rows start anywhere: unaligned words
      v = combine_word<op>(v, pattern);
      std::memcpy(p + i * sizeof(Word), &v, sizeof v);
    }
    p += words * sizeof(Word);
    for (size_t i = 0; i < bytes % sizeof(Word); ++i) p[i] = static_cast<uint8_t>(combine_word<op>(p[i], tail[i]));
  }
}

// A replace of a whole frame larger than the caches goes past them: streaming stores
// do not first read every line they write, so a 4K 16-bit frame fills at memory speed
// rather than at half of it (the library's memset does the same for byte frames).
constexpr size_t kStreamBytes = size_t{8} << 20;

bool stream_replace(uint8_t* p, size_t bytes, Word pattern) {
#if defined(__SSE2__)
  // The pattern repeats every pixel and `p` starts on one: moving it to a 16-byte
  // boundary moves it by whole pixels, so the pattern keeps its phase.
  const size_t head = (16 - reinterpret_cast<uintptr_t>(p) % 16) % 16;
  combine_rows<WriteOp::replace>(p, head, 1, 0, pattern);
  p += head, bytes -= head;
  const __m128i v = _mm_set1_epi64x(static_cast<long long>(pattern));
  const size_t blocks = bytes / 16;
  for (size_t i = 0; i < blocks; ++i) _mm_stream_si128(reinterpret_cast<__m128i*>(p + 16 * i), v);
  _mm_sfence();
  combine_rows<WriteOp::replace>(p + 16 * blocks, bytes % 16, 1, 0, pattern);
  return true;
#else
  (void)p, (void)bytes, (void)pattern;
  return false;
#endif
}

template <WriteOp op>
void combine_rect(const GrFrame& f, uint8_t* row, int w, int h, Word pattern) {
  const size_t bytes = static_cast<size_t>(w) * f.bytes_per_pixel;
  if (static_cast<int>(bytes) == f.pitch) {  // whole rows back to back: one long run
    if (op == WriteOp::replace && bytes * h >= kStreamBytes && stream_replace(row, bytes * h, pattern)) return;
    combine_rows<op>(row, bytes * h, 1, 0, pattern);
    return;
  }
  combine_rows<op>(row, bytes, h, f.pitch, pattern);
}

// Below this many bytes a 16-bit row, the word loop beats a call of memset.
constexpr size_t kShortRow = 256;

}  // namespace

void fill_rect(const GrFrame& f, int x, int y, int w, int h, Paint paint) {
  if (w <= 0 || h <= 0) return;
  uint8_t* row = f.data + static_cast<intptr_t>(y) * f.pitch + static_cast<intptr_t>(x) * f.bytes_per_pixel;
  if (w == 1) {  // a vertical line: a call a row would cost more than the pixel
    for (int i = 0; i < h; ++i) write_pixel(f, x, y + i, paint);
    return;
  }
  const Word pattern = repeat_pixel(f, paint.value);
  const size_t bytes_per_row = static_cast<size_t>(w) * f.bytes_per_pixel;
  switch (paint.op) {
    case WriteOp::replace:
      if (f.bytes_per_pixel == 1 || (bytes_per_row > kShortRow && (paint.value & 0xFF) == (paint.value >> 8))) {
        // Rows of one byte value: the library's memset. (Measured: for short 16-bit
        // rows the word loop below beats it; for byte rows it does not.)
        const int byte = static_cast<int>(paint.value & 0xFF);
        if (static_cast<int>(bytes_per_row) == f.pitch) {
          std::memset(row, byte, bytes_per_row * h);
        } else {
          for (int i = 0; i < h; ++i, row += f.pitch) std::memset(row, byte, bytes_per_row);
        }
        return;
      }
      return combine_rect<WriteOp::replace>(f, row, w, h, pattern);
    case WriteOp::xor_op: return combine_rect<WriteOp::xor_op>(f, row, w, h, pattern);
    case WriteOp::or_op: return combine_rect<WriteOp::or_op>(f, row, w, h, pattern);
    case WriteOp::and_op: return combine_rect<WriteOp::and_op>(f, row, w, h, pattern);
  }
}

void fill_rect_by_pixel(const GrFrame& f, int x, int y, int w, int h, Paint paint) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) write_pixel(f, x + i, y + j, paint);
  }
}

}  // namespace bevel::kit
