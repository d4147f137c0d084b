// The bridge's own quoting of a text gives exactly the library serializer's output, for any
// bytes: valid UTF-8, broken sequences, control characters, quotes and backslashes.
#include <string>

#include "bridge/wire/json_text.h"
#include "fuzz/fuzz_input.h"

using namespace marovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::asText(data, size);
  const nlohmann::json text = std::string(input);
  MAROVEL_FUZZ_CHECK(jsonText(text) ==
                     text.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return 0;
}
