// What pages of the real program get back from the bridge: the refusals of the permission gate
// by page origin and transport, unreadable scheme requests from child frames, and calls with a
// wrong invoke key, which nothing answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/app_test.h"
#include "tests/support/loopback_http.h"

namespace marovel::e2e {
namespace {

using nlohmann::json;

constexpr std::string_view kKeyMismatchPrefix = "__SHELL_INVOKE_KEY__ ";

// One page call and the refusal it must end in.
struct RefusedCall {
  std::string cmd;
  json options;  // null: invoke gets no options
  std::string rejection;
};

json callList(const std::vector<RefusedCall>& calls) {
  json list = json::array();
  for (const auto& call : calls) {
    json entry = {{"cmd", call.cmd}};
    if (!call.options.is_null()) entry["options"] = call.options;
    list.push_back(std::move(entry));
  }
  return list;
}

// The stand-in page that runs `calls` one after the other and reports `name`.
std::string invokePage(std::string_view name, const std::vector<RefusedCall>& calls,
                       std::string_view extraQuery = "") {
  return "/invoke?name=" + encodeQueryValue(name) +
         "&calls=" + encodeQueryValue(callList(calls).dump()) + std::string(extraQuery);
}

json channelIdHeader(std::string_view id) {
  return {{"headers", {{"Shell-Channel-Id", std::string(id)}}}};
}

void expectOutcomes(const json& report, const std::vector<RefusedCall>& calls) {
  const json& outcomes = report["data"]["outcomes"];
  ASSERT_EQ(outcomes.size(), calls.size()) << report.dump();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i].cmd + " " + calls[i].options.dump());
    EXPECT_EQ(outcomes[i], (json{{"outcome", "err"}, {"value", calls[i].rejection}}));
  }
}

std::vector<std::string> keyMismatchLines(const std::string& standardError) {
  std::vector<std::string> lines;
  std::istringstream in(standardError);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(kKeyMismatchPrefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// The service's own pages count as the application's: module commands are refused, the
// channel fetch passes the gate and fails on its own, and application commands pass the gate
// and are not found.
const std::vector<RefusedCall>& loginOriginCalls() {
  static const std::vector<RefusedCall> calls = {
      {"plugin:window|set_title", nullptr, "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:event|listen", nullptr, "Command plugin:event|listen not allowed by ACL"},
      {"foo", nullptr, "Command foo not found"},
      {"plugin:window", nullptr, "Command plugin:window not allowed by ACL"},
      {"plugin:window|set_title|more", nullptr,
       "Command plugin:window|set_title|more not allowed by ACL"},
      {"plugin:nowhere|thing", nullptr, "Command plugin:nowhere|thing not allowed by ACL"},
      {"plugin:__SHELL_CHANNEL__|fetch", nullptr, "missing channel id header"},
      {"plugin:__SHELL_CHANNEL__|fetch", channelIdHeader("7"), "data not found"},
      {"plugin:__SHELL_CHANNEL__|fetch", channelIdHeader("seven"), "missing channel id header"},
      {"plugin:__SHELL_CHANNEL__|fetchx", nullptr,
       "Command plugin:__SHELL_CHANNEL__|fetchx not allowed by ACL"},
      {"plugin:__SHELL_CHANNEL__|fetch|", nullptr,
       "Command plugin:__SHELL_CHANNEL__|fetch| not allowed by ACL"},
      // Only the exact lower-case prefix makes a module command.
      {"PLUGIN:window|set_title", nullptr, "Command PLUGIN:window|set_title not found"},
      // The command travels percent-encoded in the request path and arrives intact.
      {"voyage estimate/\u00e5?#%20", nullptr, "Command voyage estimate/\u00e5?#%20 not found"},
      {"", nullptr, "Command  not found"},
  };
  return calls;
}

// Pages of any other origin are remote: application commands are refused too, while the
// channel fetch still passes the gate.
const std::vector<RefusedCall>& otherOriginCalls() {
  static const std::vector<RefusedCall> calls = {
      {"foo", nullptr, "Command foo not allowed by ACL"},
      {"plugin:window|set_title", nullptr, "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:event|listen", nullptr, "Command plugin:event|listen not allowed by ACL"},
      {"plugin:__SHELL_CHANNEL__|fetch", nullptr, "missing channel id header"},
      {"plugin:__SHELL_CHANNEL__|fetch", channelIdHeader("7"), "data not found"},
      {"plugin:__SHELL_CHANNEL__|fetchx", nullptr,
       "Command plugin:__SHELL_CHANNEL__|fetchx not allowed by ACL"},
  };
  return calls;
}

using BridgeRefusalsTest = AppTest;

TEST_F(BridgeRefusalsTest, LoginOriginGetsEachRefusalByTheBridgeScheme) {
  ASSERT_OK(service().steerLoginTo(invokePage("login-origin", loginOriginCalls())));
  auto app = launch();
  ASSERT_OK(app);
  ASSERT_OK(mainWindow(**app));
  auto report = service().waitForReport("login-origin");
  ASSERT_OK(report) << diagnostics(**app);

  EXPECT_EQ((*report)["data"]["origin"], service().url(""));
  expectOutcomes(*report, loginOriginCalls());
  // Settled calls leave nothing behind in the callback table.
  EXPECT_EQ((*report)["data"]["callbacksAtEnd"], 0);
  EXPECT_THAT(keyMismatchLines((*app)->standardError()), ::testing::IsEmpty());
}

TEST_F(BridgeRefusalsTest, AnotherOriginIsRefusedApplicationCommandsButReachesTheChannelFetch) {
  ASSERT_OK(service().steerLoginTo("/go?to=" + encodeQueryValue(service().otherOriginUrl(invokePage(
                                                   "other-origin", otherOriginCalls())))));
  auto app = launch();
  ASSERT_OK(app);
  ASSERT_OK(mainWindow(**app));
  auto report = service().waitForReport("other-origin");
  ASSERT_OK(report) << diagnostics(**app);

  EXPECT_EQ((*report)["data"]["origin"], "http://localhost:" + std::to_string(service().port()));
  expectOutcomes(*report, otherOriginCalls());
  EXPECT_THAT(keyMismatchLines((*app)->standardError()), ::testing::IsEmpty());
}

// A content-security rule that keeps pages off the bridge scheme makes the bridge post its
// calls instead; the shell judges posted calls by the posting document's address and answers
// them the same.
TEST_F(BridgeRefusalsTest, PostedCallsGetTheSameRefusalsWhenThePageCannotReachTheScheme) {
  const std::string otherOriginPage =
      service().otherOriginUrl(invokePage("posted-other-origin", otherOriginCalls(), "&csp=1"));
  ASSERT_OK(service().steerLoginTo(invokePage("posted-login-origin", loginOriginCalls(),
                                              "&csp=1&next=" + encodeQueryValue(otherOriginPage))));
  auto app = launch();
  ASSERT_OK(app);
  ASSERT_OK(mainWindow(**app));

  struct Group {
    const char* report;
    const std::vector<RefusedCall>& calls;
  };
  for (const Group& group : {Group{"posted-login-origin", loginOriginCalls()},
                             Group{"posted-other-origin", otherOriginCalls()}}) {
    SCOPED_TRACE(group.report);
    auto report = service().waitForReport(group.report);
    ASSERT_OK(report) << diagnostics(**app);
    // Only each document's first call tried the scheme; every later one was posted at once.
    const json& blocked = (*report)["data"]["blocked"];
    ASSERT_EQ(blocked.size(), 1U) << blocked.dump();
    EXPECT_THAT(blocked[0].get<std::string>(), ::testing::StartsWith("ipc:"));
    expectOutcomes(*report, group.calls);
  }
  EXPECT_THAT(keyMismatchLines((*app)->standardError()), ::testing::IsEmpty());
}

// Child frames get no bridge object and cannot post, but may call the bridge scheme directly;
// WebKit then names the frame's own origin, here the "null" of a sandboxed frame.
//
// An absent Origin cannot be produced from a page. Only fetch and XMLHttpRequest can set the
// bridge headers the shell reads before it looks at the Origin, and WebKit sends an Origin with
// every such POST: the page's own, whatever the referrer policy or credentials mode, also from
// a worker; "null" from sandboxed and data: frames. So that reply is left to the request
// reader's own tests.
TEST_F(BridgeRefusalsTest, SandboxedFrameHasNoBridgeAndItsNullOriginIsNotAUrl) {
  ASSERT_OK(service().steerLoginTo("/sandboxed-frame"));
  auto app = launch();
  ASSERT_OK(app);
  ASSERT_OK(mainWindow(**app));
  auto report = service().waitForReport("sandboxed-frame");
  ASSERT_OK(report) << diagnostics(**app);

  EXPECT_EQ((*report)["data"]["frame"],
            (json{{"origin", "null"},
                  {"hasInternals", false},
                  {"isShell", false},
                  {"ipcType", "object"},
                  {"postMessage", "threw: only the top-level document can post to the shell"},
                  {"status", 500},
                  {"contentType", "text/plain"},
                  {"body", "Origin header is not a valid URL"}}));
  // The top document keeps its bridge.
  EXPECT_EQ((*report)["data"]["top"]["hasInternals"], true);
  EXPECT_THAT(keyMismatchLines((*app)->standardError()), ::testing::IsEmpty());
}

TEST_F(BridgeRefusalsTest, CallsWithAWrongInvokeKeyGetNoAnswerAndOneLinePerDocument) {
  ASSERT_OK(service().steerLoginTo("/forged-calls"));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_OK(service().waitForReport("forged-sent")) << diagnostics(**app);

  // The shell writes its line as it drops the first call, before it would have answered one.
  ASSERT_TRUE(x().waitUntil([&] { return !keyMismatchLines((*app)->standardError()).empty(); }))
      << diagnostics(**app);
  ASSERT_OK(service().release("forged-dropped"));
  auto report = service().waitForReport("forged");
  ASSERT_OK(report) << diagnostics(**app);

  const json& data = (*report)["data"];
  EXPECT_EQ(data["released"], 200);
  EXPECT_EQ(data["settled"], json::array()) << "the forged posted call was answered";
  // The forged scheme request ends as a failed load: the page learns nothing but that it failed.
  EXPECT_EQ(data["scheme"], (json{{"rejected", "TypeError: Load failed"}}))
      << "the forged scheme request was answered";
  // The bridge still works for the page's own calls.
  EXPECT_EQ(data["real"], (json{{"outcome", "err"}, {"value", "Command foo not found"}}));

  // One line for the document, naming what was received first and never the key itself.
  EXPECT_THAT(keyMismatchLines((*app)->standardError()),
              ::testing::ElementsAre(::testing::AnyOf(
                  "__SHELL_INVOKE_KEY__ expected <redacted> but received wrong",
                  "__SHELL_INVOKE_KEY__ expected <redacted> but received forged-scheme-key")));

  auto status = closeAndWait(**app, *window);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe() << "\n" << diagnostics(**app);
}

TEST_F(BridgeRefusalsTest, AReloadedPageGetsAFreshBridgeThatStillAnswers) {
  const std::vector<RefusedCall> calls = {
      {"foo", nullptr, "Command foo not found"},
      {"plugin:window|set_title", nullptr, "Command plugin:window|set_title not allowed by ACL"},
  };
  ASSERT_OK(service().steerLoginTo(invokePage("reloaded", calls, "&rounds=2")));
  auto app = launch();
  ASSERT_OK(app);
  ASSERT_OK(mainWindow(**app));

  for (const char* round : {"reloaded-1", "reloaded-2"}) {
    SCOPED_TRACE(round);
    auto report = service().waitForReport(round);
    ASSERT_OK(report) << diagnostics(**app);
    EXPECT_EQ((*report)["data"]["callbacksAtStart"], 0);
    expectOutcomes(*report, calls);
    EXPECT_EQ((*report)["data"]["callbacksAtEnd"], 0);
  }
}

}  // namespace
}  // namespace marovel::e2e
