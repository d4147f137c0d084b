// Requests to the bridge scheme: headers and body as a page can send them.
#include <fuzzer/FuzzedDataProvider.h>

#include "bridge/wire/bounded_json.h"
#include "bridge/wire/call_limits.h"
#include "bridge/wire/scheme_request_reader.h"
#include "fuzz/fuzz_input.h"

using namespace marovel;

namespace {

const char* const kHeaderNames[] = {"Content-Type", "Shell-Invoke-Key", "Origin", "Shell-Callback",
                                    "Shell-Error",  "content-type",     "X-Other"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  SchemeRequest request;
  request.method = input.PickValueInArray({"POST", "OPTIONS", "GET", "post"});
  request.url = "ipc://localhost/" + input.ConsumeRandomLengthString(64);
  const int headers = input.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < headers; ++i) {
    request.headers.emplace_back(input.PickValueInArray(kHeaderNames),
                                 input.ConsumeRandomLengthString(64));
  }
  request.body = input.ConsumeRemainingBytesAsString();
  (void)schemeRequestKind(request);
  auto call = readSchemeRequest(request);
  if (call) {
    if (const auto* json = std::get_if<nlohmann::json>(&call->body)) {
      // What the reader lets through is within the limits, so nothing downstream recurses deep.
      MAROVEL_FUZZ_CHECK(scanJson(json->dump()).depth <= kMaxCallJsonDepth);
    }
    (void)invokeReply(InvokeFailure{call->cmd});
  } else {
    (void)unreadableRequestReply(call.error().message);
  }
  return 0;
}
