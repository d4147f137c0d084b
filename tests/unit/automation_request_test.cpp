/*
 * Decides in tables who may drive the application from outside: which inspector addresses count as
 * loopback, and when a run counts as automated. Those two tests pass everything in as arguments.
 * The last two set real environment variables, call closeRemoteInspection and read the outcome
 * back with std::getenv, so they share the process environment and must clear what they set before
 * later tests run.
 */
#include "app/automation_request.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/process_environment.h"
#include "app/remote_inspection.h"

namespace marovel {
namespace {

TEST(InspectorAddress, OnlyLoopbackLiteralsWithAPortAreAccepted) {
  struct Case {
    const char* address;
    bool accepted;
  };
  const Case cases[] = {
      {"127.0.0.1:9222", true},
      {"127.1.2.3:1", true},
      {"127.255.255.255:65535", true},
      {"[::1]:4444", true},
      {"0.0.0.0:9222", false},
      {"192.168.1.10:9222", false},
      {"128.0.0.1:9222", false},
      {"localhost:9222", false},  // a name resolves to whatever the system says
      {"[::]:9222", false},
      {"[::ffff:127.0.0.1]:9222", false},
      {"127.0.0.1", false},
      {"127.0.0.1:", false},
      {"127.0.0.1:0", false},
      {"127.0.0.1:65536", false},
      {"127.0.0.1:09222", false},
      {"127.0.0.1:+92", false},
      {"127.0.0.1:92 ", false},
      {"127.0.0.01:9222", false},
      {"127.0.0.256:9222", false},
      {"127.0.0:9222", false},
      {"127.0.0.1.1:9222", false},
      {"127..0.1:9222", false},
      {" 127.0.0.1:9222", false},
      {"::1:9222", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isLoopbackInspectorAddress(c.address), c.accepted) << c.address;
  }
}

TEST(AutomationDecision, OnlyABuildWithItAskedOnLoopbackIsDriven) {
  struct Case {
    bool builtIn;
    std::vector<std::string> arguments;
    std::optional<std::string_view> server;
    bool enabled;
    const char* refusal;  // empty: none
  };
  // The argument has to match exactly and the first element is skipped. A refusal appears only
  // when a build that has automation was asked for it and the address is unset or not loopback;
  // the other disabled rows stay silent.
  const Case cases[] = {
      {true, {"marovel-pelto", "--automation"}, "127.0.0.1:9222", true, ""},
      {true, {"marovel-pelto", "--other", "--automation"}, "[::1]:9222", true, ""},
      // The shipped build ignores the argument as it ignores every other.
      {false, {"marovel-pelto", "--automation"}, "127.0.0.1:9222", false, ""},
      {true, {"marovel-pelto"}, "127.0.0.1:9222", false, ""},
      {true, {"--automation"}, "127.0.0.1:9222", false, ""},  // the program's own name
      {true, {"marovel-pelto", "--automation=1"}, "127.0.0.1:9222", false, ""},
      {true,
       {"marovel-pelto", "--automation"},
       std::nullopt,
       false,
       "Marovel Pelto was asked to be automated, but WEBKIT_INSPECTOR_SERVER is not set; it "
       "starts as usual"},
      {true,
       {"marovel-pelto", "--automation"},
       "0.0.0.0:9222",
       false,
       "Marovel Pelto refuses to be automated on \"0.0.0.0:9222\": only a loopback address may "
       "drive it; it starts as usual"},
  };
  for (const auto& c : cases) {
    const auto decision = decideAutomation(c.builtIn, c.arguments, c.server);
    EXPECT_EQ(decision.enabled, c.enabled) << c.server.value_or("(unset)");
    // An absent refusal is read as "", the way the rows write it.
    EXPECT_EQ(decision.refusal.value_or(""), c.refusal) << c.server.value_or("(unset)");
  }
}

TEST(AutomationDecision, ADrivenRunKeepsTheServerAddressAndNothingElseOfTheInspector) {
  setEnvironmentVariable("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:9222");
  setEnvironmentVariable("WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:9223");
  const auto removed = closeRemoteInspection(true);
  EXPECT_STREQ(std::getenv("WEBKIT_INSPECTOR_SERVER"), "127.0.0.1:9222");
  EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_HTTP_SERVER"), nullptr);
  EXPECT_EQ(removed, std::vector<std::string>{"WEBKIT_INSPECTOR_HTTP_SERVER"});
  // With false the server address goes too, which also leaves the environment clear for the next
  // test.
  closeRemoteInspection(false);
  EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_SERVER"), nullptr);
}

TEST(AutomationDecision, WebView2IsGivenNoBrowserArgumentsFromTheEnvironment) {
  setEnvironmentVariable("webview2_additional_browser_arguments", "--remote-debugging-port=9222");
  setEnvironmentVariable("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "1");
  const auto removed = closeRemoteInspection(true);
  EXPECT_EQ(std::getenv("webview2_additional_browser_arguments"), nullptr);
  EXPECT_EQ(std::getenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"), nullptr);
  // The removed name is reported as it was spelled in the environment, not in upper case.
  EXPECT_EQ(removed, std::vector<std::string>{"webview2_additional_browser_arguments"})
      << "the name in any case, as Windows reads it";
  // Where the runtime is looked for stays the loader's, as its documentation describes.
  EXPECT_STREQ(std::getenv("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"), "1");
  // closeRemoteInspection leaves this one in place, so the test has to remove it itself.
  removeEnvironmentVariable("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE");
}

}  // namespace
}  // namespace marovel
