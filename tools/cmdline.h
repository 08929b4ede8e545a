// Numbers and code ranges on the font tools' command lines: whole words only, so
// "2x" or "12pt" is refused rather than read as a number.
#pragma once

#include <cstdlib>
#include <string>

namespace fnt {

inline bool parse_int(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::atoi(text.c_str());
  return value >= low && value <= high;
}

// "A-B" with 0 <= A <= B <= 65535.
inline bool parse_range(const std::string& text, int& first, int& last) {
  auto dash = text.find('-');
  return dash != std::string::npos && parse_int(text.substr(0, dash), 0, 0xFFFF, first) &&
         parse_int(text.substr(dash + 1), 0, 0xFFFF, last) && first <= last;
}

}  // namespace fnt
