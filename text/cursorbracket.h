// The mouse cursor bracket held over one drawing call: the pointer is hidden where
// it would be overdrawn and kept still until the bracket ends.
#pragma once

#include "bevel/detail/kit.h"

// Always inlined: with the pointer off, the usual case, it is one call of the check.
class CursorBracket {
 public:
  [[gnu::always_inline]] CursorBracket(int x1, int y1, int x2, int y2)
      : token_(_GrMouseCheck() ? _GrMouseBlock(GrCurrentContext(), x1, y1, x2, y2) : 0) {}
  [[gnu::always_inline]] ~CursorBracket() {
    if (token_ != 0) _GrMouseUnBlock(token_);
  }
  CursorBracket(const CursorBracket&) = delete;
  CursorBracket& operator=(const CursorBracket&) = delete;

 private:
  int token_;
};
