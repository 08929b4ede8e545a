#include "kit/draw/fill.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// The row copy also has a clone for 64-byte vectors.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define BEVEL_SPAN_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define BEVEL_SPAN_CLONES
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

// The pattern as it continues `skip` bytes on (a 16-bit row may start on an odd byte).
Word pattern_after(Word pattern, size_t skip) {
  uint8_t twice[2 * sizeof(Word)];
  std::memcpy(twice, &pattern, sizeof pattern);
  std::memcpy(twice + sizeof pattern, &pattern, sizeof pattern);
  std::memcpy(&pattern, twice + skip % sizeof pattern, sizeof pattern);
  return pattern;
}

// A long replace run, `bytes` from `p`, the pattern repeating from `p`: whole 32-byte
// blocks on 32-byte boundaries between a head and a tail.
BEVEL_ROW_CLONES void replace_run_portable(uint8_t* p, size_t bytes, Word pattern) {
  using Block = Word __attribute__((vector_size(32)));
  Block v = {pattern, pattern, pattern, pattern};
  const size_t head = std::min(bytes, (32 - reinterpret_cast<uintptr_t>(p) % 32) % 32);
  std::memcpy(p, &v, head);
  p += head, bytes -= head;
  pattern = pattern_after(pattern, head);
  v = Block{pattern, pattern, pattern, pattern};
  const size_t blocks = bytes / 32;
  for (size_t i = 0; i < blocks; ++i) std::memcpy(p + 32 * i, &v, 32);
  std::memcpy(p + 32 * blocks, &v, bytes % 32);
}

// A short replace row of `bytes` (16-bit rows: an even count), the pattern repeating
// from `p`: whole blocks, the last one overlapping the one before it, which a replace
// can do (a call of memset a row costs more than the row's stores).
BEVEL_ROW_CLONES void replace_short_rows(uint8_t* row, size_t bytes, int rows, intptr_t pitch, Word pattern) {
  using Block = Word __attribute__((vector_size(32)));
  const Block v = {pattern, pattern, pattern, pattern};
  if (bytes < sizeof(Word)) {  // (a memcpy of a count not known here would be a call)
    const auto* pattern_bytes = reinterpret_cast<const uint8_t*>(&pattern);
    uint32_t half;
    std::memcpy(&half, pattern_bytes, sizeof half);
    for (int r = 0; r < rows; ++r, row += pitch) {
      if (bytes >= sizeof half) {
        std::memcpy(row, &half, sizeof half);
        std::memcpy(row + bytes - sizeof half, pattern_bytes + bytes - sizeof half, sizeof half);
      } else {
        for (size_t i = 0; i < bytes; ++i) row[i] = pattern_bytes[i];
      }
    }
    return;
  }
  if (bytes < sizeof(Block)) {
    for (int r = 0; r < rows; ++r, row += pitch) {
      for (size_t i = 0; i + sizeof(Word) < bytes; i += sizeof(Word)) std::memcpy(row + i, &pattern, sizeof pattern);
      std::memcpy(row + bytes - sizeof(Word), &pattern, sizeof pattern);
    }
    return;
  }
  for (int r = 0; r < rows; ++r, row += pitch) {
    for (size_t i = 0; i + sizeof(Block) < bytes; i += sizeof(Block)) std::memcpy(row + i, &v, sizeof v);
    std::memcpy(row + bytes - sizeof(Block), &v, sizeof v);
  }
}

// From this many bytes, a run is filled the way the library's memset fills one.
constexpr size_t kLongRun = 2048;

// x86's string store writes whole cache lines without first reading them in, as the
// library's memset does for byte runs (measured: 0.55 x memset for the vector loop
// on a 16 MB frame, 1.0 x for this).
void replace_run(uint8_t* p, size_t bytes, Word pattern, FillPath path) {
#if defined(__x86_64__)
  if (path == FillPath::best && bytes >= kLongRun) {
    const size_t head = (64 - reinterpret_cast<uintptr_t>(p) % 64) % 64;
    replace_run_portable(p, head, pattern);
    p += head, bytes -= head;
    pattern = pattern_after(pattern, head);
    size_t words = bytes / sizeof(Word);
    asm volatile("rep stosq" : "+D"(p), "+c"(words) : "a"(pattern) : "memory");
    replace_run_portable(p, bytes % sizeof(Word), pattern);
    return;
  }
#endif
  (void)path;
  replace_run_portable(p, bytes, pattern);
}

template <WriteOp op>
void combine_rect(const GrFrame& f, uint8_t* row, int w, int h, Word pattern, FillPath path) {
  const size_t bytes = static_cast<size_t>(w) * f.bytes_per_pixel;
  const bool packed = static_cast<int>(bytes) == f.pitch;  // whole rows back to back: one long run
  if (op == WriteOp::replace) {
    if (packed) return replace_run(row, bytes * h, pattern, path);
    if (bytes < kLongRun) return replace_short_rows(row, bytes, h, f.pitch, pattern);
    for (int i = 0; i < h; ++i, row += f.pitch) replace_run(row, bytes, pattern, path);
    return;
  }
  if (packed) return combine_rows<op>(row, bytes * h, 1, 0, pattern);
  combine_rows<op>(row, bytes, h, f.pitch, pattern);
}

// Rows of spans where every span replaces: the first row is painted span by span
// into a picture of the row, which every row then copies in whole 64-byte blocks on
// 64-byte boundaries (its first and last block at the row's own ends, overlapping
// their neighbours). Painting the spans of each row in place instead costs a call and
// part cache lines at both ends of every span of every row.
constexpr size_t kBlock = 64;
constexpr size_t kSmallFrame = 768 * 1024;

// `rows` rows `pitch` apart, each the `bytes` (at least one block) of `image`: a
// first block where the row starts inside one, then whole blocks, then a last block
// where the row ends inside one (a row of whole blocks on a boundary, as the
// screen's rows are, is stored once a byte).
BEVEL_SPAN_CLONES void copy_rows(uint8_t* row, intptr_t pitch, int rows, const uint8_t* image, size_t bytes) {
  // (Measured: the string copy, even of long rows, runs 1.1-1.2 x slower than this.)
  for (int r = 0; r < rows; ++r, row += pitch) {
    const size_t head = (kBlock - reinterpret_cast<uintptr_t>(row) % kBlock) % kBlock;
    if (head != 0) std::memcpy(row, image, kBlock);
    auto* to = static_cast<uint8_t*>(__builtin_assume_aligned(row + head, kBlock));
    const uint8_t* in = image + head;  // (on a boundary too where the pitch is whole blocks)
    const size_t whole = (bytes - head) / kBlock * kBlock;
    for (size_t k = 0; k < whole; k += kBlock) std::memcpy(to + k, in + k, kBlock);
    if (head + whole != bytes) std::memcpy(row + bytes - kBlock, image + bytes - kBlock, kBlock);
  }
}

// The picture of a row of replacing spans: each span's pattern from its first byte in
// 32-byte stores, the last store running on over the next span (painted after it)
// or, for the last span, into the picture's spare bytes (kSpare).
constexpr size_t kSpare = 32;
BEVEL_SPAN_CLONES void paint_picture(uint8_t* image, const GrFrame& f, const Span* spans, int count) {
  using Stripe = Word __attribute__((vector_size(32)));
  size_t at = 0;
  for (int i = 0; i < count; ++i) {
    const size_t bytes = static_cast<size_t>(std::max(spans[i].width, 0)) * f.bytes_per_pixel;
    const Word p = repeat_pixel(f, spans[i].paint.value);
    const Stripe v = {p, p, p, p};
    for (size_t k = 0; k < bytes; k += sizeof v) std::memcpy(image + at + k, &v, sizeof v);
    at += bytes;
  }
}

// Below this many bytes a row, the block loop beats a call of memset.
constexpr size_t kShortRow = 256;

}  // namespace

void fill_rect(const GrFrame& f, int x, int y, int w, int h, Paint paint, FillPath path) {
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
      if (bytes_per_row > kShortRow && (f.bytes_per_pixel == 1 || (paint.value & 0xFF) == (paint.value >> 8))) {
        // Long rows of one byte value: the library's memset. (Measured: short rows
        // cost more in calls of memset than in the stores of the loop above.)
        const int byte = static_cast<int>(paint.value & 0xFF);
        if (static_cast<int>(bytes_per_row) == f.pitch) {
          std::memset(row, byte, bytes_per_row * h);
        } else {
          for (int i = 0; i < h; ++i, row += f.pitch) std::memset(row, byte, bytes_per_row);
        }
        return;
      }
      return combine_rect<WriteOp::replace>(f, row, w, h, pattern, path);
    case WriteOp::xor_op: return combine_rect<WriteOp::xor_op>(f, row, w, h, pattern, path);
    case WriteOp::or_op: return combine_rect<WriteOp::or_op>(f, row, w, h, pattern, path);
    case WriteOp::and_op: return combine_rect<WriteOp::and_op>(f, row, w, h, pattern, path);
  }
}

void fill_span_rows(const GrFrame& f, int x, int y, int rows, const Span* spans, int count, FillPath path) {
  if (rows <= 0 || count <= 0) return;
  int64_t width = 0;
  bool replace = true;
  for (int i = 0; i < count; ++i) {
    width += std::max(spans[i].width, 0);
    replace = replace && (spans[i].width <= 0 || spans[i].paint.op == WriteOp::replace);
  }
  const size_t bytes = static_cast<size_t>(width) * f.bytes_per_pixel;
  // One span is a fill, which memset (the string store) does best where the frame
  // is larger than the caches hold; in a small frame whole-block stores win (measured
  // here, 1 MB of second-level cache: 1.3-1.5 x memset up to 768 KB, slower from 1 MB).
  const bool small_frame = static_cast<size_t>(f.pitch) * static_cast<size_t>(f.height) <= kSmallFrame;
  if (!replace || (count == 1 && !small_frame) || bytes < kBlock) {
    for (int i = 0; i < count; ++i) {
      fill_rect(f, x, y, spans[i].width, rows, spans[i].paint, path);
      x += std::max(spans[i].width, 0);
    }
    return;
  }
  uint8_t* row = f.data + static_cast<intptr_t>(y) * f.pitch + static_cast<intptr_t>(x) * f.bytes_per_pixel;
  // The picture of a row, placed within a block as the first row is (and so as every
  // row is where the pitch is whole blocks, as in the screen's frames).
  thread_local std::vector<uint8_t> picture;
  picture.resize(bytes + 2 * kBlock + kSpare);
  const auto base = reinterpret_cast<uintptr_t>(picture.data());
  uint8_t* image = picture.data() + (kBlock - base % kBlock) % kBlock + reinterpret_cast<uintptr_t>(row) % kBlock;
  paint_picture(image, f, spans, count);
  copy_rows(row, f.pitch, rows, image, bytes);
}

void fill_rect_by_pixel(const GrFrame& f, int x, int y, int w, int h, Paint paint) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) write_pixel(f, x + i, y + j, paint);
  }
}

}  // namespace bevel::kit
