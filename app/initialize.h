// bevel demo: start-up.
#pragma once

// Reads "COLOR.DAT" into color_table and then "PCOL.DAT" into Wcp, both from the
// current directory, and sets the font path to the current directory. 1 when both
// files could be opened, else 0 with nothing read. Only regular files are opened:
// a FIFO, a device or a directory under either name counts as a missing file.
int initialize();
