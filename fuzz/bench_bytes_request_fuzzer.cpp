// The arguments of the benchmark copy's bytes command, as a page's call body carries them.
#include "bridge/wire/bounded_json.h"
#include "fuzz/fuzz_input.h"
#include "hooks/bench_bytes_command.h"

using namespace marovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = parseBoundedJson(fuzz::asText(data, size));
  if (!parsed) return 0;
  const InvokeBody body{std::move(*parsed)};
  const auto request = readBenchBytesRequest(body);
  if (request) MAROVEL_FUZZ_CHECK(request->size <= kMaxBenchBytes);
  return 0;
}
