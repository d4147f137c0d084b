#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/module_registry.h"
#include "app/result.h"
#include "app/shell_platform.h"
#include "bridge/bridge_receiver.h"
#include "bridge/grant_table.h"
#include "bridge/permission_gate.h"
#include "window/gtk/browser_view.h"
#include "window/gtk/main_window.h"
#include "window/gtk/theme_monitor.h"
#include "window/scheme_request.h"
#include "window/window_event.h"

namespace marovel::testing {

// The program's own main window and browser view, made as the shell makes them: the shipped
// window settings, the view options resolved from them, window.ipc and the bridge scripts at
// document start, the "ipc" scheme and the posted-message hook wired to a BridgeReceiver.
// Everything it records is there for tests to inspect; every wait runs the main loop until
// something happens and fails the test when a deadline passes first.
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
  MainWindow& window() { return *window_; }
  // Null once the page has closed the view.
  WebKitWebView* webView() const { return view_ ? view_->webView() : nullptr; }

  // ShellPlatform
  void postToUiThread(std::function<void()> task) override;
  void evaluateScript(const std::string& viewLabel, std::string script) override;

 private:
  struct PendingRequest;

  void makeReceiver();
  void makeWindowAndView();
  BrowserViewSetup viewSetup(const BrowserViewOptions& options);
  void onSchemeRequest(const std::string& viewLabel, SchemeRequest request,
                       SchemeResponder respond);

  Options options_;
  ModuleRegistry registry_;
  std::unique_ptr<PermissionGate> gate_;
  std::unique_ptr<BridgeReceiver> receiver_;
  ThemeMonitor themes_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<BrowserView> view_;
  std::string lastFinishedUrl_;
  int finishedLoads_ = 0;
  std::shared_ptr<int> droppedSchemeRequests_ = std::make_shared<int>(0);
};

}  // namespace marovel::testing
