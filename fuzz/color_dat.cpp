// COLOR.DAT: the colour table reader on any bytes.
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "bevel/window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Color_Table table;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  in >> table;
  // The smaller bound applies, and even empty input must leave two entries, since WHITE and BLACK
  // are looked up below.
  const int limit = Graphic::MaxC < Color_Table::capacity ? Graphic::MaxC : Color_Table::capacity;
  FUZZ_CHECK(table.count >= 2 && table.count <= limit, "entry count");
  FUZZ_CHECK(table.c("WHITE") == GrWhite() && table.c("BLACK") == GrBlack(), "built-in names");
  for (int i = 0; i < table.count; ++i) {
    // A lookup gives -1 for a name the table lacks, so an entry holding -1 would look absent.
    FUZZ_CHECK(table.entries[i].color != -1, "stored colour -1");
    FUZZ_CHECK(table.entries[i].name.length() <= 255, "a name beyond the longest word");
  }
  return 0;
}
