#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/e2e/app_test.h"
#include "tests/support/loopback_http.h"

namespace marovel::e2e {
namespace {

using ::testing::HasSubstr;

TEST(Startup, WithoutADisplayWritesFailedToStartAndExitsWithFailure) {
  auto home = TestHome::create();
  ASSERT_OK(home);
  // Neither DISPLAY nor WAYLAND_DISPLAY: there is nowhere to open a window.
  auto app = startProgram((*home)->environment(std::nullopt));
  ASSERT_OK(app);
  auto status = (*app)->waitForExit(kDefaultWait);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWithFailure()) << status->describe();
  // 101 belongs to a settings thread that delivered nothing; a failed start is a fail-fast stop.
  EXPECT_NE(status->value, 101);
  EXPECT_THAT((*app)->standardError(), HasSubstr("Marovel Pelto failed to start"));
  EXPECT_FALSE(std::filesystem::exists((*home)->profileDir()));
}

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

class RemoteInspection : public AppTest {};

TEST_F(RemoteInspection, TheEnvironmentCannotOpenAnInspectorPort) {
  const int inspector = unusedLoopbackPort();
  const int inspectorPage = unusedLoopbackPort();
  AppLaunch options;
  // The shipped program, with only the service's address changed.
  options.program = MAROVEL_E2E_SHIPPED_PROGRAM;
  options.extraEnvironment = {
      "WEBKIT_INSPECTOR_SERVER=127.0.0.1:" + std::to_string(inspector),
      "WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:" + std::to_string(inspectorPage)};
  auto app = launch(std::move(options));
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window) << diagnostics(**app);
  // The page shows as always; by then the engine has made its web context and would listen.
  ASSERT_OK(service().waitForReport("login")) << diagnostics(**app);
  EXPECT_FALSE(somethingListensOn(inspector)) << "port " << inspector;
  EXPECT_FALSE(somethingListensOn(inspectorPage)) << "port " << inspectorPage;
  auto status = closeAndWait(**app, *window);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe();
}

}  // namespace
}  // namespace marovel::e2e
