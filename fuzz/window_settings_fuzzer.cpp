// Window options as a page passes them when it asks for a window.
#include "bridge/wire/bounded_json.h"
#include "fuzz/fuzz_input.h"
#include "settings/window_settings_json.h"

using namespace marovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = parseBoundedJson(fuzz::asText(data, size));
  if (!parsed) return 0;
  (void)readWindowSettings(*parsed);
  return 0;
}
