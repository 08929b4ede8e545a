#include <cstdio>

#include "bevel/window.h"

namespace {

// Wipes the first 32 cells only: a longer earlier line keeps its tail.
constexpr const char* blanking = "                                ";

void show(const String& line) {
  GrTextXY(0, 0, line.c_str(), GrWhite(), GrBlack());
}

}  // namespace

void mess_i(String message, int number) {
  GrTextXY(0, 0, blanking, GrWhite(), GrBlack());
  char digits[32];
  std::snprintf(digits, sizeof digits, "%d", number);
  message += " ";
  message += digits;
  show(message);
  getkey();
}

void mess_s(String message, const char* text) {
  message += " ";
  message += text;
  GrTextXY(0, 0, blanking, GrWhite(), GrBlack());
  show(message);
  getkey();
}
