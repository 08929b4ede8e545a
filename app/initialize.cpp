#include "app/initialize.h"

#include "bevel/window.h"
#include "toolkit/data_file.h"

int initialize() {
  // Both files are opened before either is tested. Only regular files open: a FIFO
  // or a directory by either name counts as a missing file.
  DataFile colors("COLOR.DAT");
  DataFile scheme("PCOL.DAT");
  const bool usable = colors.is_open() && scheme.is_open();
  if (usable) {
    // The scheme names colours of the table, so the table is read first.
    colors >> color_table;
    scheme >> Wcp;
    GrSetFontPath(".\\");
  }
  return usable ? 1 : 0;
}
