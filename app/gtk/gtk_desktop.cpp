/*
 * Runs the GTK main loop, builds windows with their web views and connects the pages to the
 * bridge. createEventLoop must come first, since it opens the display and makes the theme monitor
 * and runtime probe that createWindow uses. Page messages and ipc requests go from a view to the
 * shared bridge, and results return to the page through its callback channel. windows_ ties these
 * paths together by label; an entry leaves it when its window reports Destroyed.
 */
#include "app/gtk/gtk_desktop.h"

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/application.h"
#include "app/gtk/ui_thread.h"
#include "bridge/bridge_receiver.h"
#include "bridge/channel.h"
#include "bridge/channel_data_queue.h"
#include "bridge/permission_data.h"
#include "bridge/script_assembly.h"
#include "resources/local_origin.h"
#include "resources/packaged_assets.h"
#include "window/browser_view_options.h"
#include "window/gtk/missing_runtime_dialog.h"
#include "window/language_tags.h"

namespace marovel {
namespace {

constexpr const char* kApplicationId = "com.marovelpelto.desktop";

bool isExecutable(const std::string& folder, const char* name) {
  const std::string path = folder + "/" + name;
  // A searchable directory also passes the executable test, so the regular-file test rules it out.
  return g_file_test(path.c_str(), G_FILE_TEST_IS_EXECUTABLE) != FALSE &&
         g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) != FALSE;
}

UserEnvironment userEnvironment() {
  UserEnvironment environment;
  if (const char* dataDir = g_get_user_data_dir(); dataDir != nullptr && *dataDir != '\0') {
    environment.userDataDirectory = std::filesystem::path(dataDir);
  }
  std::vector<std::string> locales;
  // GLib lists the locales most preferred first and ends the array with null; that order is handed
  // on to the tag conversion.
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
    locales.emplace_back(*name);
  }
  environment.languageTags = languageTagsFromLocaleNames(locales);
  return environment;
}

Result<void> createProfileFolder(const std::filesystem::path& folder) {
  // A folder that already exists counts as success and keeps its mode; 0700 applies only to
  // folders made here.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return Error{"failed to create the profile folder " + folder.string() + ": " +
                 std::strerror(errno)};
  }
  return success();
}

// GLib calls this from the main loop, not from the signal context, so it may use GTK. Keeping the
// source installed lets a later signal ask again when the run handler has refused this exit.
gboolean onQuitSignal(gpointer desktop) {
  static_cast<GtkDesktop*>(desktop)->requestExit(0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

GtkDesktop::GtkDesktop(const BuildVariant& variant) : variant_(variant) {}

GtkDesktop::~GtkDesktop() = default;

std::string GtkDesktop::helperFolder() const {
  if (variant_.testHooks) {
    if (const char* folder = g_getenv("MAROVEL_TEST_WEBKIT_HELPER_DIR")) return folder;
  }
  return std::string(variant_.webkitHelperFolder);
}

Result<void> GtkDesktop::createEventLoop() {
  // Desktops match windows to the .desktop file and its icon by WM_CLASS.
  g_set_prgname(kApplicationId);
  // Unlike gtk_init, this returns false when no display opens instead of ending the process, so
  // the caller can report the reason.
  if (!gtk_init_check(nullptr, nullptr)) {
    return Error{"cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY names a usable one"};
  }
  // Set after initialisation, which would otherwise capitalise the class from the program name.
  gdk_set_program_class(kApplicationId);
  gtk_window_set_default_icon_name(kApplicationId);
  themes_ = std::make_unique<ThemeMonitor>();
  const std::string folder = helperFolder();
  // Both helpers must be present. The result is kept for the whole run, so a runtime installed
  // later is not noticed until the next start.
  runtimeAvailable_ =
      isExecutable(folder, "WebKitWebProcess") && isExecutable(folder, "WebKitNetworkProcess");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, onQuitSignal, this);
  return success();
}

int GtkDesktop::runEventLoop(RunHandler& handler) {
  handler_ = &handler;
  // Posted before gtk_main so that the handler is called from inside the running loop, where
  // gtk_main_quit has a loop to end.
  runOnUiThread([this] { handler_->loopStarted(); });
  gtk_main();
  handler.loopEnding();
  return exitStatus_;
}

void GtkDesktop::requestExit(int status) {
  if (quitting_) return;
  // A refusal leaves quitting_ false, so the exit can be asked for again. Once one is accepted its
  // status stands: after an accepted 0, a later request with 3 returns at the check above.
  if (handler_ != nullptr && handler_->exitRequested(status)) return;
  quitting_ = true;
  exitStatus_ = status;
  gtk_main_quit();
}

Result<void> GtkDesktop::createWindow(const WindowSettings& window, Application& app) {
  // A second window under the same label would replace the entry below and free a window still in
  // use.
  if (windows_.count(window.label) != 0) {
    return Error{"a webview with label `" + window.label + "` already exists"};
  }
  auto options = resolveBrowserViewOptions(window, app.settings(), userEnvironment());
  if (!options) return options.error();
  if (options->profileFolder) {
    if (auto made = createProfileFolder(*options->profileFolder); !made) return made;
  }

  // The event sink and the view hooks outlive this call, so they capture a copy of the label
  // rather than a reference into `window`.
  const std::string label = window.label;
  auto mainWindow = MainWindow::create(
      window, app.settings().defaultWindowIcon, *themes_,
      [this, label](const WindowEvent& event) { reportWindowEvent(label, event); });
  if (!mainWindow) return mainWindow.error();
  MainWindow& shown = *mainWindow.value();
  windows_[label].window = std::move(mainWindow).value();

  // Tested after the window has entered windows_, so the window stays registered when the runtime
  // is missing, while the caller still gets an error.
  if (!runtimeAvailable_) {
    showMissingRuntimeDialog();
    return Error{kMissingRuntimeError};
  }

  // The first window with a usable runtime builds the bridge; later windows share it, together
  // with the https choice made then.
  if (!bridge_) makeBridge(app, options->useHttpsScheme);
  BrowserViewSetup setup{options.value(),
                         windowIpcScript(),
                         assembleViewScripts(app.invokeScript(), viewScriptOptions(app, *options)),
                         {}};
  // `assets` points into the application's settings, so the application must outlive the queued
  // lookups; the origin is copied into each task. The responder is called on a worker thread.
  setup.schemes[std::string(kLocalOriginScheme)] = [this, assets = &app.settings().assets,
                                                    origin = setup.options.pageOrigin](
                                                       const std::string&, SchemeRequest request,
                                                       SchemeResponder respond) {
    // Assets are looked up (and would be decompressed) off the UI thread.
    workers_.submit([assets, origin, request = std::move(request), respond = std::move(respond)] {
      respond(serveLocalOrigin(*assets, request, kLocalOriginScheme, origin));
    });
  };
  setup.schemes["ipc"] = [bridge = bridge_.get()](const std::string& viewLabel,
                                                  SchemeRequest request, SchemeResponder respond) {
    bridge->handleSchemeRequest(viewLabel, std::move(request), std::move(respond));
  };

  BrowserViewHooks hooks;
  // The label is bound when the view is made, not read from the message, so the bridge learns the
  // sender from the window and not from what the page says.
  hooks.postedMessage = [bridge = bridge_.get(), label](std::string text, std::string url) {
    bridge->handlePostedMessage(label, text, url);
  };
  hooks.dragEvent = [this, label](const WindowEvent& event) { reportWindowEvent(label, event); };
  hooks.allowNavigation = [](const std::string&) { return true; };
  auto view = BrowserView::create(shown, setup, std::move(hooks));
  if (!view) return view.error();
  windows_[label].view = std::move(view).value();
  return success();
}

void GtkDesktop::makeBridge(Application& app, bool useHttpsScheme) {
  // The gate is made before the bridge, which is handed a reference to it. Without permission data
  // it starts from an empty grant table.
  gate_ = std::make_unique<PermissionGate>(
      app.settings().permissionData ? app.settings().permissionData->grants : GrantTable{});
  OriginContext origins{
      app.settings().frontendAddress, std::string(kLocalOriginScheme), useHttpsScheme, {}};
  ChannelTarget channels{this, app.sharedState().get<ChannelDataQueue>(), {}};
  bridge_ = std::make_unique<BridgeReceiver>(BridgeReceiverParts{
      *this, app.modules(), *gate_, app.invokeKey(), std::move(origins),
      [this](const std::string& viewLabel) -> std::optional<std::string> {
        // Each window holds one view under its own label.
        auto it = windows_.find(viewLabel);
        // An entry can lack a view: while createWindow is still at work, after the runtime was
        // found missing, or once destroyWindow has reset it. Such a label counts as unknown to the
        // bridge.
        if (it == windows_.end() || !it->second.view || !it->second.view->webView()) {
          return std::nullopt;
        }
        return viewLabel;
      },
      [channels](const std::string& viewLabel, std::uint32_t callbackId, InvokeResponse result) {
        // The captured target has an empty view label and serves as a pattern; each result fills
        // in its own copy, so answers to different views do not mix.
        ChannelTarget target = channels;
        target.viewLabel = viewLabel;
        if (auto* json = std::get_if<InvokeSuccessJson>(&result)) {
          sendOnCallbackChannel(target, callbackId, ChannelJson{std::move(json->jsonText)});
        } else if (auto* bytes = std::get_if<InvokeSuccessBytes>(&result)) {
          sendOnCallbackChannel(target, callbackId, RawBytes{std::move(bytes->bytes)});
        }
      }});
}

ViewScriptOptions GtkDesktop::viewScriptOptions(const Application& app,
                                                const BrowserViewOptions& options) const {
  ViewScriptOptions scripts;
  // Window and view share one label because each window holds a single view, and lookups in
  // windows_ by view label depend on that.
  scripts.windowLabel = options.label;
  scripts.viewLabel = options.label;
  scripts.freezePrototype = app.settings().security.freezeObjectPrototype;
  scripts.useHttpsScheme = options.useHttpsScheme;
  for (const auto& module : app.modules().modules()) {
    if (module.pageScript) scripts.moduleScripts.push_back(*module.pageScript);
  }
  return scripts;
}

void GtkDesktop::reportWindowEvent(const std::string& label, const WindowEvent& event) {
  if (std::holds_alternative<window_events::Destroyed>(event)) {
    auto it = windows_.find(label);
    if (it != windows_.end()) {
      // The window is still inside its own destroy handler: free it once that returns.
      released_.push_back(std::move(it->second));
      windows_.erase(it);
      runOnUiThread([this] { released_.clear(); });
    }
  }
  // Called after the entry has been removed, so on Destroyed the handler already sees the lower
  // windowCount: 0 for the last window.
  if (handler_ != nullptr) handler_->windowEvent(label, event);
}

void GtkDesktop::destroyWindow(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // The view goes first, while the window it sits in still exists.
  it->second.view.reset();
  // This can report Destroyed before it returns, which erases the entry and invalidates `it`;
  // nothing may use `it` afterwards. The MainWindow itself survives the call in released_.
  it->second.window->destroy();
}

void GtkDesktop::hideAllWindows() {
  for (auto& [label, entry] : windows_) entry.window->hide();
}

void GtkDesktop::postToUiThread(std::function<void()> task) { runOnUiThread(std::move(task)); }

void GtkDesktop::evaluateScript(const std::string& viewLabel, std::string script) {
  // The window is looked up when the task runs, not when it is posted, since it may have closed in
  // between; the script is then dropped silently.
  runOnUiThread([this, viewLabel, script = std::move(script)] {
    auto it = windows_.find(viewLabel);
    if (it != windows_.end() && it->second.view) it->second.view->evaluateScript(script);
  });
}

}  // namespace marovel
