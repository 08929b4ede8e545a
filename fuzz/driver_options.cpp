// BEVEL_DRIVER: the setting's parser on any bytes.
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The view carries its own length, so zero bytes inside the input reach the parser and no
  // terminator is needed.
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bevel::kit::DriverOptions options;
  std::string error;
  if (!bevel::kit::parse_driver_options(text, &options, &error)) {
    FUZZ_CHECK(!error.empty(), "a refusal without a reason");
    return 0;
  }
  // An empty name passes without a lookup; any other must be one find_driver knows.
  FUZZ_CHECK(options.name.empty() || bevel::kit::find_driver(options.name) != nullptr, "driver name");
  FUZZ_CHECK(options.width >= 0 && options.width <= 8192 && options.height >= 0 && options.height <= 8192, "size");
  // Both are zero or neither is: 0 x 0 and 640 x 480 pass, 640 x 0 aborts.
  FUZZ_CHECK((options.width == 0) == (options.height == 0), "width without height");
  FUZZ_CHECK(options.colors == 0 || options.colors == 2 || options.colors == 16 || options.colors == 256 ||
                 options.colors == 32768,
             "colour count");
  FUZZ_CHECK(options.scale >= 1 && options.scale <= 16, "scale");
  FUZZ_CHECK(options.adapter >= -1 && options.adapter <= 255, "adapter");
  return 0;
}
