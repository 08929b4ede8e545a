// The starting value of the widgets' text options.
#pragma once

#include "bevel/text.h"

// A widget measures and draws with its option even when no font search has filled
// it yet (the search failed). It then holds the default font (a null font pointer),
// magnification 1, colours 0, direction and alignment 0, byte text.
inline TextOption unfilled_text_option() {
  return TextOption{nullptr, 1, 1, 0, 0, GR_TEXT_RIGHT, GR_ALIGN_LEFT, GR_ALIGN_TOP, GR_BYTE_TEXT,
                    nullptr, nullptr};
}
