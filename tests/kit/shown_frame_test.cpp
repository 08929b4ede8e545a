// The drivers' copy of the frame as last shown: every change is taken into the copy,
// wherever in a row it falls (the comparison goes a block of bytes at a time and copies
// from the first block that differs), and the band of changed rows is the one given.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "kit/drivers/common/shown_frame.h"

namespace {

using bevel::kit::Rows;
using bevel::kit::ShownFrame;

TEST(ShownFrame, TakesEveryChangeAndGivesTheBandOfChangedRows) {
  constexpr int kWidth = 600, kHeight = 6, kPitch = 611;  // rows of several blocks, the last one short
  std::vector<uint8_t> pixels(size_t(kPitch) * kHeight);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  const GrFrame frame{pixels.data(), kWidth, kHeight, kPitch, 1};
  ShownFrame shown;

  bool fresh = false;
  Rows rows = shown.take(frame, &fresh);
  EXPECT_TRUE(fresh);
  EXPECT_EQ(std::make_pair(rows.first, rows.count), std::make_pair(0, kHeight));
  rows = shown.take(frame, &fresh);
  EXPECT_FALSE(fresh);
  EXPECT_TRUE(rows.empty());

  struct Change {
    std::vector<std::pair<int, int>> at;  // (row, byte)
    int first, count;
  };
  const Change changes[] = {
      {{{1, 0}}, 1, 1},                // the first byte of a row
      {{{2, 255}}, 2, 1},              // the last byte of a block
      {{{2, 256}}, 2, 1},              // the first of the next
      {{{3, 257}, {4, 599}}, 3, 2},    // in a block, and the row's last byte
      {{{5, 511}, {5, 512}}, 5, 1},    // both sides of a block's end
      {{{0, 599}, {5, 0}}, 0, 6},      // the band between two rows
      {{{4, 100}, {4, 300}}, 4, 1},    // two blocks of one row
  };
  for (const Change& c : changes) {
    for (const auto& [y, x] : c.at) pixels[size_t(y) * kPitch + x] ^= 0x5A;
    rows = shown.take(frame, &fresh);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(std::make_pair(rows.first, rows.count), std::make_pair(c.first, c.count))
        << "change at row " << c.at[0].first << ", byte " << c.at[0].second;
    for (int y = 0; y < kHeight; ++y) {
      ASSERT_EQ(std::memcmp(shown.row(y), pixels.data() + size_t(y) * kPitch, kWidth), 0)
          << "row " << y << " after the change at row " << c.at[0].first << ", byte " << c.at[0].second;
    }
  }
}

}  // namespace
