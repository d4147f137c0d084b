#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/application.h"
#include "app/window_planner.h"
#include "base/result.h"
#include "base/scheme_request.h"
#include "base/shell_platform.h"
#include "bridge/grant_table.h"
#include "bridge/module_registry.h"
#include "gtk/browser_view.h"
#include "gtk/main_window.h"
#include "gtk/theme_monitor.h"
#include "window/window_event.h"

namespace marovel::testing {

// The program's own main window and browser view, planned by the shell's own planner from the
// shipped settings and modules and built by the toolkit's own window and view. A test changes
// only what it passes in: the grant table, extra modules, the keys, the page's address. What
// passes through the plan's handlers is recorded for tests to inspect; every wait runs the main
// loop until something happens and fails the test when a deadline passes first. When the page
// goes, the fixture checks that the view and the window were finalised, so glue that keeps
// them alive fails the test.
class BridgePage : public ShellPlatform {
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

  // Loads `body` as the document at the page URL and waits until it has finished loading.
  void load(const std::string& body);

  // Runs `functionBody` as an async function in the page and waits for its settled value,
  // as JSON. A thrown exception or rejection becomes an Error with its message.
  Result<nlohmann::json> run(const std::string& functionBody);

  // Runs the main loop until `done` holds; fails the test when `what` has not happened in time.
  bool waitFor(const std::function<bool()>& done, const std::string& what);

  // The next scheme POST fails in the browser as a blocked request would.
  int failNextSchemePosts = 0;

  std::vector<SchemeRequest> schemeRequests;  // every request to the scheme, preflights too
  std::vector<std::string> postedMessages;
  std::vector<std::string> errorLines;  // what the receiver wrote for standard error
  // What the window reported, file drags over its view included, in order.
  std::vector<WindowEvent> windowEvents;
  // Scheme requests the receiver let go without an answer.
  int droppedSchemeRequests() const;

  ThemeMonitor& themes() { return themes_; }
  Application& application() { return *app_; }
  MainWindow& window() { return *window_; }
  // Null once the page has closed the view.
  WebKitWebView* webView() const { return view_ ? view_->webView() : nullptr; }

  // ShellPlatform
  void postToUiThread(std::function<void()> task) override;
  void evaluateScript(const std::string& viewLabel, std::string script) override;
  bool hasView(const std::string& viewLabel) const override;

 private:
  struct PendingRequest;

  void makeApplication();
  void makeWindowAndView();
  void recordTraffic(WindowPlan& plan);
  void expectFinalised();

  Options options_;
  std::unique_ptr<Application> app_;
  std::unique_ptr<WindowPlanner> planner_;
  ThemeMonitor themes_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<BrowserView> view_;
  std::string lastFinishedUrl_;
  int finishedLoads_ = 0;
  std::shared_ptr<int> droppedSchemeRequests_ = std::make_shared<int>(0);
  gpointer viewWatch_ = nullptr;    // weak: cleared when the web view is finalised
  gpointer windowWatch_ = nullptr;  // weak: cleared when the GTK window is finalised
};

}  // namespace marovel::testing
