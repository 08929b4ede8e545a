#include "app/initialize.h"

#include <fstream>

#include "bevel/window.h"

int initialize() {
  // Both files are opened before either is tested.
  std::ifstream colors("COLOR.DAT", std::ios::in | std::ios::binary);
  std::ifstream scheme("PCOL.DAT", std::ios::in | std::ios::binary);
  const bool usable = colors.good() && scheme.good();
  if (usable) {
    // The scheme names colours of the table, so the table is read first.
    colors >> color_table;
    scheme >> Wcp;
    GrSetFontPath(".\\");
  }
  scheme.close();
  colors.close();
  return usable ? 1 : 0;
}
