// The frame as a driver last showed it, rows packed: which rows changed since. Shared
// by the drivers that convert the frame at every presentation (sdl, console, web).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bevel/kit.h"

namespace bevel::kit {

// A band of frame rows: the first and how many (0: none).
struct Rows {
  int first = 0, count = 0;

  bool empty() const { return count <= 0; }
  int end() const { return first + count; }
  // Widens the band to take in the rows [f, f + n) too.
  void add(int f, int n) {
    if (n <= 0) return;
    if (empty()) {
      first = f, count = n;
      return;
    }
    const int last_end = std::max(end(), f + n);
    first = std::min(first, f);
    count = last_end - first;
  }
  void add(const Rows& rows) { add(rows.first, rows.count); }
};

class ShownFrame {
 public:
  // Copies the rows of `frame` that differ from the copy, and gives the band from the
  // first of them to the last. The whole frame, with *fresh set, when there was no
  // copy of its size: nothing of it was shown yet.
  Rows take(const GrFrame& frame, bool* fresh) {
    return take(frame, fresh, [](int, size_t) {});
  }

  // The same, calling on_row(y, at) for every row y it copied, right after copying it
  // (its bytes are then in the nearest cache for whoever converts them): the bytes of
  // the row from `at` on may have changed, those before it did not (0 when fresh).
  template <class OnRow>
  Rows take(const GrFrame& frame, bool* fresh, OnRow&& on_row) {
    return take_rows<true>(frame, fresh, [&](int y, size_t at, const uint8_t*, uint8_t*) { on_row(y, at); });
  }

  // The same, except that the copy of a changed row is on_row's to make:
  // on_row(y, at, row, copy) copies the bytes [at, row_bytes) of the frame's row to
  // `copy` (a conversion that reads them anyway can write them on its way). When fresh,
  // the whole copy is made here and on_row is not called.
  template <class OnRow>
  Rows take_leaving_copy(const GrFrame& frame, bool* fresh, OnRow&& on_row) {
    return take_rows<false>(frame, fresh, on_row);
  }

  // Whether the copy is of a frame of this shape (else the next take is fresh).
  bool holds(const GrFrame& frame) const {
    return rows_.size() == size_t(frame.width) * frame.bytes_per_pixel * frame.height &&
           row_bytes_ == size_t(frame.width) * frame.bytes_per_pixel;
  }

  // Forgets the copy: the next take gives the whole frame.
  void clear() { rows_.clear(); }

  // Row y of the copy.
  const uint8_t* row(int y) const { return rows_.data() + size_t(y) * row_bytes_; }

 private:
  template <bool Copy, class OnRow>
  Rows take_rows(const GrFrame& frame, bool* fresh, OnRow&& on_row) {
    row_bytes_ = size_t(frame.width) * frame.bytes_per_pixel;
    *fresh = rows_.size() != row_bytes_ * frame.height;
    if (*fresh) rows_.resize(row_bytes_ * frame.height);
    int first = frame.height, last = -1;
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* row = frame.data + size_t(y) * frame.pitch;
      uint8_t* copy = rows_.data() + size_t(y) * row_bytes_;
      // Compared a block at a time: the blocks before the first that differs are the
      // copy's already, and only the rest of the row is copied.
      size_t at = 0;
      if (!*fresh) {
        while (at < row_bytes_) {
          const size_t block = std::min(kBlock, row_bytes_ - at);
          if (std::memcmp(row + at, copy + at, block) != 0) break;
          at += block;
        }
        if (at == row_bytes_) continue;
      }
      if (Copy || *fresh) {
        std::memcpy(copy + at, row + at, row_bytes_ - at);
        if (Copy) on_row(y, at, row, copy);
      } else {
        on_row(y, at, row, copy);
      }
      first = std::min(first, y);
      last = y;
    }
    return last < 0 ? Rows{} : Rows{first, last - first + 1};
  }

  static constexpr size_t kBlock = 256;  // bytes compared a call
  std::vector<uint8_t> rows_;
  size_t row_bytes_ = 0;
};

}  // namespace bevel::kit
