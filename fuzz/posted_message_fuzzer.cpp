// Texts a page posts to the shell's message handler.
#include "bridge/wire/bounded_json.h"
#include "bridge/wire/posted_message_reader.h"
#include "fuzz/fuzz_input.h"

using namespace marovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const JsonScan scan = scanJson(text, kPostedInvokeKeyField);
  auto call = readPostedMessage(text, "https://desk.example.com/login");
  if (call) {
    // The key the shell checks before reading is the key the reader then finds.
    MAROVEL_FUZZ_CHECK(!scan.error && scan.topLevelObject);
    MAROVEL_FUZZ_CHECK(scan.field && *scan.field == call->request.invokeKey);
  }
  if (scan.error) MAROVEL_FUZZ_CHECK(!call.ok());
  return 0;
}
