// The shell's own work per bridge call, without the engine: the scheme handler the program's
// planner makes, fed a request as WebKitGTK hands it over, and each reader on that path. Prints
// figures only; nothing here asserts a time.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "app/shell_modules.h"
#include "app/window_planner.h"
#include "base/url.h"
#include "bridge/gate/page_origin.h"
#include "bridge/wire/bounded_json.h"
#include "bridge/wire/bridge_names.h"
#include "bridge/wire/invoke_key_check.h"
#include "bridge/wire/posted_message_reader.h"
#include "bridge/wire/scheme_request_reader.h"
#include "settings/application_settings.h"
#include "tests/support/recording_shell_platform.h"

namespace marovel {
namespace {

constexpr char kKey[] = "zox0Osw.eV@P@RLL0kR}";
constexpr char kService[] = "https://desk.marovelpelto.com/login";
constexpr char kOrigin[] = "https://desk.marovelpelto.com";

// The headers WebKitGTK 2.50 gives the bridge for the page script's call (captured from the
// program, with the run's key and ids replaced), in the order it gives them.
SchemeRequest capturedCall(const std::string& key = kKey) {
  return SchemeRequest{"POST",
                       "ipc://localhost/plugin%3Awindow%7Cset_title",
                       {{"Content-Type", "application/json"},
                        {"Origin", kOrigin},
                        {"Referer", "https://desk.marovelpelto.com/login?next=%2Fdesk%2Fvoyages"},
                        {"Accept", "*/*"},
                        {"User-Agent", "Mozilla/5.0 MarovelPeltoDesktop/0.1.0"},
                        {"Shell-Callback", "2967653706"},
                        {"Shell-Error", "312901274"},
                        {"Shell-Invoke-Key", key}},
                       R"({"title":"x"})"};
}

std::string capturedPostedCall() {
  return R"({"cmd":"plugin:window|set_title","callback":2967653706,"error":312901274,)"
         R"("payload":{"title":"x"},"options":{"customProtocolIpcBlocked":false},)"
         R"("__SHELL_INVOKE_KEY__":"zox0Osw.eV@P@RLL0kR}"})";
}

// The program's application and planner, as start-up makes them, over a platform that keeps
// what the bridge asks of it.
class PlannedBridge {
 public:
  PlannedBridge() {
    auto settings = makeApplicationSettings(kService);
    if (!settings) throw std::runtime_error(settings.error().message);
    app_ = std::make_unique<Application>(std::move(settings).value(), kKey, "invoke();");
    auto services = registerShellModules(*app_, platform_);
    if (!services) throw std::runtime_error(services.error().message);
    services_ = std::move(services).value();
    planner_ = std::make_unique<WindowPlanner>(WindowPlannerParts{
        *app_, platform_, services_, [](const std::string&, const WindowEvent&) {},
        [](const std::string&) {}});
    auto plan = planner_->plan(app_->settings().windows.front(), UserEnvironment{});
    if (!plan) throw std::runtime_error(plan.error().message);
    plan_ = std::move(plan).value();
  }

  const SchemeHandler& bridgeScheme() const { return plan_.schemes.at(std::string(kBridgeScheme)); }
  const PostedMessageHandler& postedMessages() const { return plan_.postedMessage; }
  testing::RecordingShellPlatform& platform() { return platform_; }

 private:
  testing::RecordingShellPlatform platform_;
  std::unique_ptr<Application> app_;
  ShellServices services_;
  std::unique_ptr<WindowPlanner> planner_;
  WindowPlan plan_;
};

PlannedBridge& bridge() {
  static PlannedBridge planned;
  return planned;
}

// A refused call from the service's own page, from the request record to the reply record.
void RefusedSchemeCall(benchmark::State& state) {
  const SchemeHandler& handler = bridge().bridgeScheme();
  int status = 0;
  for (auto _ : state) {
    handler("main", capturedCall(), [&status](SchemeResponse reply) { status = reply.status; });
    bridge().platform().drain();
  }
  if (status != 200) state.SkipWithError("the refusal did not come back");
}
BENCHMARK(RefusedSchemeCall);

// The same with a wrong key: what a page guessing keys costs.
void WrongKeySchemeCall(benchmark::State& state) {
  const SchemeHandler& handler = bridge().bridgeScheme();
  for (auto _ : state) {
    handler("main", capturedCall("not the key"),
            [](SchemeResponse reply) { benchmark::DoNotOptimize(reply.failedLoad); });
  }
}
BENCHMARK(WrongKeySchemeCall);

// Building the request record alone, so the two figures above can be read without it.
void CapturedRequestRecord(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(capturedCall());
}
BENCHMARK(CapturedRequestRecord);

void RefusedPostedCall(benchmark::State& state) {
  const PostedMessageHandler& handler = bridge().postedMessages();
  const std::string text = capturedPostedCall();
  for (auto _ : state) {
    handler("main", text, "https://desk.marovelpelto.com/login");
    bridge().platform().drain();
    bridge().platform().evaluations.clear();
  }
}
BENCHMARK(RefusedPostedCall);

// The readers on the way in.
void ReadSchemeCallHeaders(benchmark::State& state) {
  const SchemeRequest request = capturedCall();
  for (auto _ : state) benchmark::DoNotOptimize(readSchemeCallHeaders(request));
}
BENCHMARK(ReadSchemeCallHeaders);

void ReadSchemeCallBody(benchmark::State& state) {
  const SchemeRequest request = capturedCall();
  const auto call = readSchemeCallHeaders(request);
  for (auto _ : state) benchmark::DoNotOptimize(readSchemeCallBody(*call, request.body));
}
BENCHMARK(ReadSchemeCallBody);

void ReadPostedMessage(benchmark::State& state) {
  const std::string text = capturedPostedCall();
  for (auto _ : state) {
    benchmark::DoNotOptimize(readPostedMessage(text, "https://desk.marovelpelto.com/login"));
  }
}
BENCHMARK(ReadPostedMessage);

void CheckInvokeKey(benchmark::State& state) {
  const std::string received = kKey;
  for (auto _ : state) benchmark::DoNotOptimize(invokeKeysMatch(kKey, received));
}
BENCHMARK(CheckInvokeKey);

void ParseOrigin(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parseAbsoluteUrl(kOrigin));
}
BENCHMARK(ParseOrigin);

void ClassifyOrigin(benchmark::State& state) {
  OriginContext context;
  context.frontendAddress = *parseAbsoluteUrl(kService);
  context.localOriginScheme = "shell";
  for (auto _ : state) benchmark::DoNotOptimize(classifyOrigin(kOrigin, context));
}
BENCHMARK(ClassifyOrigin);

void ParseCallArguments(benchmark::State& state) {
  const std::string text = R"({"title":"Voyage estimate: Santos to Rotterdam, 75k dwt"})";
  for (auto _ : state) benchmark::DoNotOptimize(parseBoundedJson(text));
}
BENCHMARK(ParseCallArguments);

}  // namespace
}  // namespace marovel

BENCHMARK_MAIN();
