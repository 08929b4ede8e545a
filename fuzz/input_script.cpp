// BEVEL_INPUT scripts: the memory driver's script parser on any bytes.
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kit/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<bevel::kit::ScriptEvent> events;
  bevel::kit::ScriptError error;
  const bool ok = bevel::kit::parse_input_script(text, &events, &error);
  // Starts at 1 because the text after the last newline counts as a line: "a\nb" has 2, and empty
  // input has 1.
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (!ok) {
    FUZZ_CHECK(!error.what.empty(), "an error without a reason");
    FUZZ_CHECK(error.line >= 1 && static_cast<size_t>(error.line) <= lines, "error line");
  }
  int last_line = 0;
  // This loop runs after a refusal too, so whatever events the parser leaves behind must keep the
  // same rules.
  for (const auto& e : events) {
    // Strictly rising, so a line yields at most one event; starting from 0 makes the first line
    // number at least 1.
    FUZZ_CHECK(e.line > last_line && static_cast<size_t>(e.line) <= lines, "event line");
    last_line = e.line;
    FUZZ_CHECK(e.ms >= 0, "negative wait");
    if (e.kind == bevel::kit::ScriptEvent::Kind::key) FUZZ_CHECK(e.key >= 0 && e.key <= 0x1FF, "key code");
    if (e.kind == bevel::kit::ScriptEvent::Kind::press || e.kind == bevel::kit::ScriptEvent::Kind::release)
      FUZZ_CHECK(e.button == M_LEFT || e.button == M_RIGHT || e.button == M_MIDDLE, "button");
  }
  return 0;
}
