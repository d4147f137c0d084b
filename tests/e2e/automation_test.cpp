#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/app_test.h"
#include "tests/support/loopback_http.h"

namespace marovel::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

bool somethingListensOn(int port) {
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected =
      connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(client);
  return connected;
}

struct InspectorCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  // The inspector server's host; the port is picked free for each run.
  const char* serverHost;
  // A line the program writes to standard error; empty: none is looked for.
  const char* line;
};

// The names of the engine's inspector variables found in process `pid`'s environment.
std::vector<std::string> inspectorVariablesOf(pid_t pid) {
  std::ifstream environ("/proc/" + std::to_string(pid) + "/environ");
  std::vector<std::string> found;
  for (std::string entry; std::getline(environ, entry, '\0');) {
    if (entry.rfind("WEBKIT_INSPECTOR", 0) == 0) found.push_back(entry.substr(0, entry.find('=')));
  }
  return found;
}

void PrintTo(const InspectorCase& c, std::ostream* out) { *out << c.name; }

class RemoteInspection : public AppTest, public ::testing::WithParamInterface<InspectorCase> {};

// Whatever the environment says, no inspector port opens and the page shows as always: in the
// shipped build even when asked for automation, in a build with automation when not asked for
// it, and when the address it would listen on is not a loopback one.
TEST_P(RemoteInspection, TheEnvironmentCannotOpenAnInspectorPort) {
  const InspectorCase& c = GetParam();
  const int inspector = unusedLoopbackPort();
  const int inspectorPage = unusedLoopbackPort();
  AppLaunch options;
  options.program = c.program;
  options.args = c.args;
  options.extraEnvironment = {
      std::string("WEBKIT_INSPECTOR_SERVER=") + c.serverHost + ":" + std::to_string(inspector),
      "WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:" + std::to_string(inspectorPage)};
  auto app = launch(std::move(options));
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window) << diagnostics(**app);
  // The page shows as always; by then the engine has made its web context and would listen.
  ASSERT_OK(service().waitForReport("login")) << diagnostics(**app);
  EXPECT_FALSE(somethingListensOn(inspector)) << "port " << inspector;
  EXPECT_FALSE(somethingListensOn(inspectorPage)) << "port " << inspectorPage;
  // Nor does any process the engine started see where it would listen.
  const auto webProcesses = childrenOf((*app)->pid(), "WebKitWebProces");
  const auto networkProcesses = childrenOf((*app)->pid(), "WebKitNetworkPr");
  EXPECT_FALSE(webProcesses.empty());
  for (const auto& group : {webProcesses, networkProcesses}) {
    for (pid_t process : group) {
      EXPECT_THAT(inspectorVariablesOf(process), IsEmpty()) << "process " << process;
    }
  }
  auto status = closeAndWait(**app, *window);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe();
  if (*c.line != '\0') {
    EXPECT_THAT((*app)->standardError(), HasSubstr(c.line));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Builds, RemoteInspection,
    ::testing::Values(
        // The shipped program, with only the service's address changed.
        InspectorCase{"Shipped", MAROVEL_E2E_SHIPPED_PROGRAM, {"--automation"}, "127.0.0.1", ""},
        InspectorCase{"AutomationBuildNotAsked", MAROVEL_E2E_PROGRAM, {}, "127.0.0.1", ""},
        InspectorCase{"AutomationBuildOnEveryInterface",
                      MAROVEL_E2E_PROGRAM,
                      {"--automation"},
                      "0.0.0.0",
                      MAROVEL_E2E_AUTOMATION ? "Marovel Pelto refuses to be automated on" : ""}),
    [](const ::testing::TestParamInfo<InspectorCase>& run) { return std::string(run.param.name); });

class WebDriverSession : public AppTest {};

// A standard WebDriver client drives the program a release is built from: it signs in on the
// service's page, reads the session's cookie, meets the bridge's refusal like any page, takes a
// screenshot and quits, and the program ends with status 0 leaving nothing behind.
TEST_F(WebDriverSession, AClientSignsInMeetsTheBridgeAndQuits) {
  if (!MAROVEL_E2E_AUTOMATION) GTEST_SKIP() << "built without MAROVEL_AUTOMATION";
  auto environment = home().environment(display());
  auto client = startProgram(std::move(environment),
                             {MAROVEL_E2E_WEBDRIVER_SCRIPT, MAROVEL_E2E_AUTOMATION_PROGRAM,
                              service().url("/login"), outputFolder().string()},
                             "/usr/bin/python3");
  ASSERT_OK(client);
  auto status = (*client)->waitForExit(std::chrono::seconds(50));
  ASSERT_OK(status) << (*client)->standardOutput() << (*client)->standardError();
  const std::string log = (*client)->standardOutput();
  std::ofstream(outputFolder() / "session.log") << log << (*client)->standardError();
  EXPECT_TRUE(status->exitedWith(0)) << status->describe() << "\n"
                                     << log << (*client)->standardError();
  EXPECT_THAT(log, HasSubstr("session: browserName=marovel-pelto"));
  EXPECT_THAT(log, HasSubstr("invoke plugin:window|set_title: rejected: Command "
                             "plugin:window|set_title not allowed by ACL"));
  EXPECT_THAT(log, HasSubstr("program exit status: 0"));
  EXPECT_THAT(log, HasSubstr("processes left: 0"));
  // The stand-in saw the signed-in page run in the program's view.
  EXPECT_OK(service().waitForReport("welcome"));
  EXPECT_TRUE(std::filesystem::exists(outputFolder() / "webdriver-screenshot.png"));
}

}  // namespace
}  // namespace marovel::e2e
