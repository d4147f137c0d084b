#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/application.h"
#include "app/desktop_backend.h"
#include "app/run_handler.h"
#include "base/result.h"
#include "base/scheme_request.h"
#include "base/shell_platform.h"
#include "bridge/gate/grant_table.h"
#include "bridge/modules/module_registry.h"
#include "bridge/page_scripts/script_assembly.h"
#include "gtk/browser_view.h"
#include "gtk/main_window.h"
#include "gtk/system_random.h"
#include "gtk/theme_monitor.h"
#include "gtk/window_table.h"
#include "window/window_event.h"

namespace marovel::testing {

// The program's own main window and browser view, opened by the shell's own run handler from
// the shipped settings and modules and built by the toolkit's own window and view. A test
// changes only what it passes in: the grant table, extra modules, the keys, the page's address.
// What passes through the plan's handlers is recorded for tests to inspect; every wait runs the
// main loop until something happens and fails the test when a deadline passes first. When the
// page goes, the fixture checks that every view and window was finalised, so glue that keeps
// them alive fails the test. Further windows can be opened beside "main" the same way.
class BridgePage : public ShellPlatform, public DesktopBackend {
 public:
  struct Options {
    std::string pageUrl = "http://127.0.0.1:47700/login";
    std::string frontendAddress = "http://127.0.0.1:47700/login";
    std::string receiverKey = "Hd5$xQ0v[7rM.Zw!k2Lp";
    std::string scriptKey = "Hd5$xQ0v[7rM.Zw!k2Lp";  // the key the page's scripts carry
    GrantTable grants;
    std::vector<Module> extraModules;
  };

  explicit BridgePage(Options options);
  ~BridgePage() override;
  BridgePage(const BridgePage&) = delete;
  BridgePage& operator=(const BridgePage&) = delete;

  // Loads `body` as the document at the page URL in the view of window `label` and waits until
  // it has finished loading.
  void load(const std::string& body, const std::string& label = "main");

  // Runs `functionBody` as an async function in the page of window `label` and waits for its
  // settled value, as JSON. A thrown exception or rejection becomes an Error with its message.
  Result<nlohmann::json> run(const std::string& functionBody, const std::string& label = "main");

  // Runs the main loop until `done` holds; fails the test when `what` has not happened in time.
  bool waitFor(const std::function<bool()>& done, const std::string& what);

  // Opens another window with its view, as the run handler opens the configured ones, showing
  // a blank page; waits until that page has loaded.
  void openWindow(const std::string& label);
  // Reports `event` for window `label` as its toolkit window would.
  void reportWindowEvent(const std::string& label, const WindowEvent& event);

  // The next scheme POST fails in the browser as a blocked request would.
  int failNextSchemePosts = 0;

  std::vector<SchemeRequest> schemeRequests;  // every request to the scheme, preflights too
  std::vector<std::string> postedMessages;
  std::vector<std::string> errorLines;  // what the receiver wrote for standard error
  // What the main window reported, file drags over its view included, in order.
  std::vector<WindowEvent> windowEvents;
  // Every script the shell handed to a view: {view label, script}.
  std::vector<std::pair<std::string, std::string>> evaluatedScripts;
  std::vector<int> exitRequests;
  // Scheme requests the receiver let go without an answer.
  int droppedSchemeRequests() const;

  ThemeMonitor& themes() { return themes_; }
  Application& application() { return *app_; }
  ShellServices& services() { return services_; }
  ShellRunHandler& runHandler() { return *handler_; }
  MainWindow& window(const std::string& label = "main") { return *windows_.window(label); }
  // Null once the page has closed the view, or the window is gone.
  WebKitWebView* webView(const std::string& label = "main") const;

  // ShellPlatform
  void postToUiThread(std::function<void()> task) override;
  void evaluateScript(const std::string& viewLabel, std::string script) override;
  std::string_view pageScriptOsName() const override { return kPageScriptOsName; }
  bool hasView(const std::string& viewLabel) const override;

  // DesktopBackend: windows come and go through the run handler.
  // The fixture is its own desk: nothing else is claimed.
  Result<InstanceClaim> claimInstance() override { return InstanceClaim::First; }
  Result<void> fillWithSystemRandom(std::span<std::uint8_t> bytes) override {
    return fillFromKernelRandom(bytes);
  }
  Result<void> createEventLoop() override { return success(); }
  int runEventLoop(RunHandler&) override { return 0; }
  ShellPlatform& platform() override { return *this; }
  UserEnvironment userEnvironment() const override { return {}; }
  Result<void> createWindow(WindowPlan plan) override;
  void destroyWindow(const std::string& label) override;
  void closeWindow(const std::string& label) override;
  Result<void> replaceView(WindowPlan plan) override;
  std::size_t windowCount() const override { return windows_.size(); }
  void hideAllWindows() override {}
  void requestExit(int status) override { exitRequests.push_back(status); }

 private:
  struct PendingRequest;

  void makeApplication();
  void recordTraffic(WindowPlan& plan);
  void watchFinalisation(const std::string& label);
  void countFinishedLoads(const std::string& label);
  void expectFinalised();
  int finishedLoads(const std::string& label) const;

  Options options_;
  std::unique_ptr<Application> app_;
  ShellServices services_;
  std::unique_ptr<ShellRunHandler> handler_;
  ThemeMonitor themes_;
  // The toolkit's own table: the fixture only watches what goes through it.
  WindowTable windows_{[this](const std::string& label, const WindowEvent& event) {
    if (label == "main") windowEvents.push_back(event);
  }};
  std::map<std::string, int> finishedLoads_;
  std::shared_ptr<int> droppedSchemeRequests_ = std::make_shared<int>(0);
  // Weak pointers, each cleared when its web view or GTK window is finalised.
  std::vector<std::unique_ptr<gpointer>> watches_;
};

}  // namespace marovel::testing
