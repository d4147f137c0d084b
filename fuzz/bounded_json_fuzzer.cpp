// JSON within the call limits: the scan and the parser agree on what is JSON, how deep, and
// which fault a bad text is reported for.
#include "bridge/wire/bounded_json.h"
#include "bridge/wire/call_limits.h"
#include "fuzz/fuzz_input.h"

using namespace marovel;

namespace {

std::size_t depthOf(const nlohmann::json& value) {
  if (!value.is_structured()) return 0;
  std::size_t deepest = 0;
  for (const auto& item : value) deepest = std::max(deepest, depthOf(item));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const JsonScan scan = scanJson(text);
  MAROVEL_FUZZ_CHECK(scan.error.has_value() != nlohmann::json::accept(text));
  auto value = parseBoundedJson(text);
  if (value) {
    // The value is exactly what the library's own parser makes of the text. A repeated key keeps
    // its last value, so a deeper earlier one can drop out: the value is never deeper than the
    // text, but may be shallower.
    MAROVEL_FUZZ_CHECK(*value == nlohmann::json::parse(text));
    MAROVEL_FUZZ_CHECK(depthOf(*value) <= scan.depth);
    MAROVEL_FUZZ_CHECK(scan.depth <= kMaxCallJsonDepth);
  } else if (scan.error) {
    MAROVEL_FUZZ_CHECK(value.error().message == *scan.error);
  } else {
    MAROVEL_FUZZ_CHECK(scan.depth > kMaxCallJsonDepth);
    MAROVEL_FUZZ_CHECK(value.error().message == tooDeepMessage());
  }
  return 0;
}
