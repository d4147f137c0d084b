// Event names and targets as a page passes them to listen, unlisten, emit and emit_to.
#include "bridge/events/event_name.h"
#include "bridge/events/event_target.h"
#include "bridge/wire/bounded_json.h"
#include "fuzz/fuzz_input.h"

using namespace marovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = parseBoundedJson(fuzz::asText(data, size));
  if (!parsed) return 0;
  auto name = readEventNameArgument(*parsed);
  if (name) MAROVEL_FUZZ_CHECK(isValidEventName(*name));
  auto target = readEventTargetArgument(*parsed);
  if (target) {
    // A target written out reads back as the same target.
    auto again = readEventTargetArgument(toJson(*target));
    MAROVEL_FUZZ_CHECK(again.ok() && toJson(*again) == toJson(*target));
  }
  return 0;
}
