// Requests to the bridge scheme, headers and body as a page can send them, through the same
// receiver the program hands the scheme's requests to.
#include <fuzzer/FuzzedDataProvider.h>

#include "bridge/bridge_receiver.h"
#include "bridge/page_scripts/script_assembly.h"
#include "fuzz/fuzz_input.h"

using namespace marovel;

namespace {

// The key the seeds carry, so that a seed's call gets past the key to its body.
constexpr char kKey[] = "Hd5$xQ0v[7rM.Zw!k2Lp";

const char* const kHeaderNames[] = {"Content-Type", "Shell-Invoke-Key", "Origin", "Shell-Callback",
                                    "Shell-Error",  "content-type",     "X-Other"};

class SilentPlatform : public ShellPlatform {
 public:
  void postToUiThread(std::function<void()> task) override { task(); }
  void evaluateScript(const std::string&, std::string) override {}
  std::string_view pageScriptOsName() const override { return kPageScriptOsName; }
  bool hasView(const std::string&) const override { return true; }
};

const BridgeReceiver& receiver() {
  static SilentPlatform platform;
  static const ModuleRegistry registry;
  static const PermissionGate gate{GrantTable{}};
  static const BridgeReceiver instance(BridgeReceiverParts{
      platform,
      registry,
      gate,
      kKey,
      OriginContext{parseAbsoluteUrl("https://desk.example.com/login").value(), "marovel", {}},
      [](const std::string& view) -> std::optional<std::string> { return view; },
      {},
      [](const std::string&) {},
      {},
      {}});
  return instance;
}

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
  int replies = 0;
  receiver().handleSchemeRequest("main", std::move(request), [&](SchemeResponse) { ++replies; });
  // Every request is finished exactly once, or the engine would hold it for ever.
  MAROVEL_FUZZ_CHECK(replies == 1);
  return 0;
}
