#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/rgba_image.h"
#include "base/scheme_request.h"
#include "bridge/page_scripts/init_script.h"
#include "settings/window_settings.h"
#include "window/browser_view_options.h"
#include "window/load_recovery.h"
#include "window/window_event.h"

namespace marovel {

// UI thread. A text message that the top-level document of view `viewLabel` posted to the
// bridge's message handler, with that document's URL.
using PostedMessageHandler = std::function<void(const std::string& viewLabel, std::string_view text,
                                                std::string_view documentUrl)>;

// UI thread. The document view `viewLabel` showed is gone: another one committed in its place,
// or the view was destroyed. Whatever the shell kept for that document goes with it.
using DocumentEndedHandler = std::function<void(const std::string& viewLabel)>;

// UI thread. The page in view `viewLabel` closed the view itself; its window stays, empty, and
// the view object is still inside its own signal handler.
using PageClosedHandler = std::function<void(const std::string& viewLabel)>;

// UI thread. Everything that happens to window `label`, file drags over its view included.
using WindowEventSink = std::function<void(const std::string& label, const WindowEvent& event)>;

// Everything one window and its browser view are built from, decided by the portable shell.
// The toolkit turns it into widgets and hands the view's traffic to the handlers it names; it
// adds no behaviour of its own.
struct WindowPlan {
  WindowSettings window;
  std::optional<RgbaImage> defaultIcon;
  BrowserViewOptions view;
  // Defines `window.ipc`; runs before every other script, in every frame.
  std::string ipcDefinitionScript;
  // The bridge scripts, in the order they must run.
  std::vector<InitScript> scripts;
  // Address patterns where neither the definition above nor any bridge script runs: the shell's
  // own pages, which must never hold the invoke key.
  std::vector<std::string> scriptlessPages;
  // By scheme name; each is registered once and told the label of the requesting view.
  std::map<std::string, SchemeHandler, std::less<>> schemes;
  // The bridge's message handler, under the name the relay posts to, registered only in its
  // own script world; the relay runs there, in the top-level document only.
  std::string messageHandlerName;
  std::string messageHandlerWorld;
  std::string relayScript;
  PostedMessageHandler postedMessage;
  DocumentEndedHandler documentEnded;
  PageClosedHandler pageClosed;
  WindowEventSink events;
  // Decides what the view shows when a load fails or its page process ends, and when it tries
  // the address again; the toolkit reports to it and does what it answers.
  std::shared_ptr<LoadRecovery> recovery;
  // Serves the shell's own pages (kShellPageScheme), such as the failed-load screen.
  SchemeHandler shellPages;
};

}  // namespace marovel
