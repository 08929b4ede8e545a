// The adapter's character generator: glyph tables generated from the console fonts
// at build time (see kit/draw/gen/psf2table.cpp).
#include "kit/draw/font_tables.h"
#include "bevel/kit.h"

const uint8_t* GrFontServiceTable(int selector) {
  switch (selector) {
    case 3: return bevel::kit::kFont8x8;
    case 2: return bevel::kit::kFont8x14;
    case 6: return bevel::kit::kFont8x16;
    default: return nullptr;
  }
}
