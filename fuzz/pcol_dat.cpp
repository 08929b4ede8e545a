// PCOL.DAT: the window colour scheme reader on any bytes, against a small colour
// table read first.
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "bevel/window.h"

namespace {

constexpr const char* kColors =
    "Color_Table {\n"
    "  255 0 0 RED\n  0 128 0 GREEN\n  0 0 255 BLUE\n  192 192 192 LIGHTGRAY\n  0 0 0 END\n}\n";

void read_colour_table_once() {
  static bool done = false;
  if (done) return;
  done = true;
  std::istringstream in(kColors);
  in >> color_table;
  FUZZ_CHECK(color_table.count == 7, "seed colour table");
}

// Every field is 0 (never set), -1 (a name the table lacks) or a colour of the table.
bool known(int value) {
  if (value == 0 || value == -1) return true;
  for (int i = 0; i < color_table.count; ++i)
    if (color_table.entries[i].color == value) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  read_colour_table_once();
  Win_Colors scheme{};
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  in >> scheme;
  const int* field = &scheme.background;
  for (size_t i = 0; i < sizeof scheme / sizeof(int); ++i) FUZZ_CHECK(known(field[i]), "scheme colour");
  return 0;
}
