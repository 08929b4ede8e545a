// Coordinates computed in 64 bits, handed to the kit in its 32-bit form.
#pragma once

#include <climits>
#include <cstdint>

inline int to_coord(int64_t v) {
  return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}
