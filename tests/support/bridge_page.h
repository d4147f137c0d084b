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
#include "window/scheme_request.h"

namespace marovel::testing {

// A real WebKitGTK view in a window, prepared like the shell's own: window.ipc, the bridge
// scripts at document start, the "ipc" scheme and message handler wired to a BridgeReceiver.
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
  // Scheme requests the receiver let go without an answer.
  int droppedSchemeRequests() const;

  // ShellPlatform
  void postToUiThread(std::function<void()> task) override;
  void evaluateScript(const std::string& viewLabel, std::string script) override;

 private:
  struct PendingRequest;

  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  Options options_;
  ModuleRegistry registry_;
  std::unique_ptr<PermissionGate> gate_;
  std::unique_ptr<BridgeReceiver> receiver_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* contentManager_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool loadFinished_ = false;
  std::shared_ptr<int> droppedSchemeRequests_ = std::make_shared<int>(0);
};

}  // namespace marovel::testing
