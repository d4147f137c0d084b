// Command arguments as a page's call body carries them.
#include "bridge/channels/channel.h"
#include "bridge/wire/bounded_json.h"
#include "bridge/wire/command_arguments.h"
#include "fuzz/fuzz_input.h"

using namespace marovel;

// Reads the same body as several argument types in turn. The results are dropped, because a
// missing or mistyped argument is an ordinary outcome here; what counts as a finding is a crash, a
// sanitizer report or an exception that escapes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = parseBoundedJson(fuzz::asText(data, size));
  if (!parsed) return 0;
  const InvokeBody body{std::move(*parsed)};
  const CommandArguments arguments("emit", body);
  (void)arguments.required<std::string>("event");
  (void)arguments.optional<std::uint32_t>("eventId");
  (void)arguments.optional<std::int64_t>("offset");
  (void)arguments.optional<double>("scale");
  (void)arguments.optional<bool>("focus");
  (void)arguments.optional<nlohmann::json>("payload");
  (void)arguments.optional<std::uint32_t>("handler", readChannelArgument);
  return 0;
}
