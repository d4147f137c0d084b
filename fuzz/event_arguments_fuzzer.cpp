// Event names and targets as a page passes them to listen, unlisten, emit and emit_to: read on
// their own, and as the body of a `listen` call that reaches the page as a subscription script.
#include <algorithm>
#include <memory>
#include <string>

#include "bridge/events/event_emitter.h"
#include "bridge/events/event_name.h"
#include "bridge/events/event_target.h"
#include "bridge/modules/event_module.h"
#include "bridge/wire/bounded_json.h"
#include "fuzz/fuzz_input.h"

using namespace marovel;

namespace {

// What a subscription script may cost beyond its template: the name and the label, each at its
// limit and with every byte escaped as JSON's longest form (\u00XX), and two numbers.
constexpr std::size_t kLongestSubscriptionScript =
    4096 + 6 * (kMaxEventNameBytes + kMaxEventTargetLabelBytes) + 64;

void listenWithBody(const nlohmann::json& body) {
  std::size_t longestScript = 0;
  auto events = std::make_shared<EventEmitter>(
      EventViews{[](const std::string&) { return true; },
                 [&longestScript](const std::string&, std::string script) -> Result<void> {
                   longestScript = std::max(longestScript, script.size());
                   return success();
                 },
                 {}});
  const Module module = makeEventModule({"listen"}, "", events);
  module.run(
      CommandCall{"listen", body, {}, "main", "main", InvokeResponder([](InvokeResponse) {})});
  MAROVEL_FUZZ_CHECK(longestScript <= kLongestSubscriptionScript);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = parseBoundedJson(fuzz::asText(data, size));
  if (!parsed) return 0;
  auto name = readEventNameArgument(*parsed);
  if (name) MAROVEL_FUZZ_CHECK(isValidEventName(*name) && name->size() <= kMaxEventNameBytes);
  auto target = readEventTargetArgument(*parsed);
  if (target) {
    MAROVEL_FUZZ_CHECK(target->label.size() <= kMaxEventTargetLabelBytes);
    // A target written out reads back as the same target.
    auto again = readEventTargetArgument(toJson(*target));
    MAROVEL_FUZZ_CHECK(again.ok() && toJson(*again) == toJson(*target));
  }
  if (parsed->is_object()) listenWithBody(*parsed);
  return 0;
}
