#include "tests/e2e/app_test.h"

#include <algorithm>
#include <optional>

namespace marovel::e2e {

void AppTest::SetUp() {
  auto session = XSession::start(sessionOptions());
  ASSERT_OK(session);
  session_ = std::move(*session);
  auto service = StandInService::start();
  ASSERT_OK(service);
  service_ = std::move(*service);
  auto home = TestHome::create();
  ASSERT_OK(home);
  home_ = std::move(*home);
}

Result<std::unique_ptr<ChildProcess>> startProgram(std::vector<std::string> environment,
                                                   std::vector<std::string> args,
                                                   const std::string& program) {
  SpawnOptions options;
  options.args = std::move(args);
  options.environment = std::move(environment);
  return ChildProcess::spawn(program, std::move(options));
}

Result<std::unique_ptr<ChildProcess>> AppTest::launch(AppLaunch options) {
  auto environment = home_->environment(display());
  environment.insert(environment.end(), options.extraEnvironment.begin(),
                     options.extraEnvironment.end());
  return startProgram(std::move(environment), std::move(options.args), options.program);
}

Result<WindowId> AppTest::waitForWindow(ChildProcess& app,
                                        const std::function<bool(WindowId)>& accept) {
  std::optional<WindowId> found;
  bool settled = x().waitUntil([&] {
    for (auto candidate : x().toplevelsOf(app.pid())) {
      if (accept(candidate)) {
        found = candidate;
        return true;
      }
    }
    return !app.running();
  });
  if (!found) {
    std::string why = settled ? "the program ended before it showed the window"
                              : "the program did not show the window in time";
    return Error{why + "\n" + diagnostics(app)};
  }
  if (auto managed = x().waitUntilManaged(*found); !managed) return managed.error();
  return *found;
}

Result<WindowId> AppTest::mainWindow(ChildProcess& app) {
  return waitForWindow(app, [this](WindowId candidate) {
    auto types = x().windowTypes(candidate);
    return std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG") == types.end();
  });
}

Result<WindowId> AppTest::windowTitled(ChildProcess& app, std::string_view title) {
  return waitForWindow(app, [&](WindowId candidate) { return x().title(candidate) == title; });
}

Result<ExitStatus> AppTest::closeAndWait(ChildProcess& app, WindowId window) {
  if (auto sent = x().sendDeleteWindow(window); !sent) return sent.error();
  return app.waitForExit(kDefaultWait);
}

std::string AppTest::diagnostics(const ChildProcess& app) const {
  return "--- program standard error:\n" + app.standardError() + "--- stand-in log:\n" +
         service_->log();
}

}  // namespace marovel::e2e
