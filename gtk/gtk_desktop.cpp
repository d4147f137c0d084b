#include "gtk/gtk_desktop.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/error_line.h"
#include "gtk/child_processes.h"
#include "gtk/missing_runtime_dialog.h"
#include "gtk/system_random.h"
#include "gtk/ui_thread.h"
#include "window/language_tags.h"

namespace marovel {
namespace {

constexpr const char* kApplicationId = "com.marovelpelto.desktop";
// How long the end of the loop waits for the engine to write what the pages stored. Its
// helpers usually end within a second of the views going.
constexpr std::chrono::milliseconds kEngineEndWait{5000};

bool isExecutable(const std::string& folder, const char* name) {
  const std::string path = folder + "/" + name;
  return g_file_test(path.c_str(), G_FILE_TEST_IS_EXECUTABLE) != FALSE &&
         g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) != FALSE;
}

Result<void> createProfileFolder(const std::filesystem::path& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return Error{"failed to create the profile folder " + folder.string() + ": " +
                 std::strerror(errno)};
  }
  return success();
}

gboolean onQuitSignal(gpointer desktop) {
  static_cast<GtkDesktop*>(desktop)->requestExit(0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

GtkDesktop::GtkDesktop(std::string webkitHelperFolder)
    : webkitHelperFolder_(std::move(webkitHelperFolder)) {}

GtkDesktop::~GtkDesktop() = default;

Result<InstanceClaim> GtkDesktop::claimInstance() {
  // GLib falls back to the user's cache folder when the session names no runtime folder.
  auto paths = instancePaths(g_get_user_runtime_dir(), kApplicationId);
  if (!paths) return paths.error();
  const char* startupId = g_getenv("DESKTOP_STARTUP_ID");
  auto claimed = claimInstanceLock(*paths, startupId != nullptr ? startupId : "");
  if (!claimed) return claimed.error();
  if (std::holds_alternative<RunningDeskPresented>(*claimed)) {
    return InstanceClaim::PresentedTheRunningOne;
  }
  instanceLock_ = std::move(std::get<std::unique_ptr<InstanceLock>>(*claimed));
  // Served once the loop runs; a start that comes before waits in the socket's queue.
  instanceServer_ = std::make_unique<InstanceServer>(
      instanceLock_->listeningSocket(),
      [this](const PresentRequest& request) { presentWindows(request); }, writeLineToStandardError);
  return instanceLock_->tookOver() ? InstanceClaim::TookOver : InstanceClaim::First;
}

Result<void> GtkDesktop::fillWithSystemRandom(std::span<std::uint8_t> bytes) {
  return fillFromKernelRandom(bytes);
}

Result<void> GtkDesktop::createEventLoop() {
  // Desktops match windows to the .desktop file and its icon by WM_CLASS.
  g_set_prgname(kApplicationId);
  if (!gtk_init_check(nullptr, nullptr)) {
    return Error{"cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY names a usable one"};
  }
  // Set after initialisation, which would otherwise capitalise the class from the program name.
  gdk_set_program_class(kApplicationId);
  gtk_window_set_default_icon_name(kApplicationId);
  themes_ = std::make_unique<ThemeMonitor>();
  runtimeAvailable_ = isExecutable(webkitHelperFolder_, "WebKitWebProcess") &&
                      isExecutable(webkitHelperFolder_, "WebKitNetworkProcess");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, onQuitSignal, this);
  return success();
}

int GtkDesktop::runEventLoop(RunHandler& handler) {
  handler_ = &handler;
  runOnUiThread([this] { handler_->loopStarted(); });
  gtk_main();
  handler.loopEnding();
  releaseEngine();
  return exitStatus_;
}

// The engine keeps cookies and local storage in its network process, which writes the last of
// them as it ends. It ends once no view and no web context of the process is left, and the
// process ends only after it, so that a session manager that waits for the process also waits
// for the profile to be written. Bounded: a helper that hangs does not hold the end up.
void GtkDesktop::releaseEngine() {
  windows_.releaseAll();
  if (!waitForChildProcessesToEnd(kEngineEndWait)) {
    writeLineToStandardError("The web engine did not end in time; what it had not written is lost");
  }
}

void GtkDesktop::requestExit(int status) {
  if (quitting_) return;
  if (handler_ != nullptr && handler_->exitRequested(status)) return;
  quitting_ = true;
  exitStatus_ = status;
  gtk_main_quit();
}

UserEnvironment GtkDesktop::userEnvironment() const {
  UserEnvironment environment;
  if (const char* dataDir = g_get_user_data_dir(); dataDir != nullptr && *dataDir != '\0') {
    environment.userDataDirectory = std::filesystem::path(dataDir);
  }
  std::vector<std::string> locales;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
    locales.emplace_back(*name);
  }
  environment.languageTags = languageTagsFromLocaleNames(locales);
  return environment;
}

Result<void> GtkDesktop::createWindow(WindowPlan plan) {
  const std::string& label = plan.window.label;
  if (windows_.contains(label)) {
    return Error{"a webview with label `" + label + "` already exists"};
  }
  if (plan.view.profileFolder) {
    if (auto made = createProfileFolder(*plan.view.profileFolder); !made) return made;
  }
  return windows_.open(std::move(plan), *themes_, [this]() -> Result<void> {
    if (runtimeAvailable_) return success();
    showMissingRuntimeDialog();
    return Error{kMissingRuntimeError};
  });
}

void GtkDesktop::destroyWindow(const std::string& label) { windows_.destroy(label); }

void GtkDesktop::closeWindow(const std::string& label) { windows_.close(label); }

Result<void> GtkDesktop::replaceView(WindowPlan plan) {
  return windows_.replaceView(std::move(plan));
}

void GtkDesktop::presentWindows(const PresentRequest& request) {
  windows_.forEach([&request](const std::string&, MainWindow& mainWindow, BrowserView*) {
    GtkWindow* window = mainWindow.gtkWindow();
    if (window == nullptr) return;
    // The launcher's id carries the time of the user's click, which lets the window manager
    // hand over the focus; without one, the server's present time serves.
    if (!request.startupId.empty()) gtk_window_set_startup_id(window, request.startupId.c_str());
    guint32 timestamp = GDK_CURRENT_TIME;
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow)) {
      timestamp = gdk_x11_get_server_time(gdkWindow);
    }
    gtk_window_present_with_time(window, timestamp);
  });
}

void GtkDesktop::hideAllWindows() {
  windows_.forEach([](const std::string&, MainWindow& window, BrowserView*) { window.hide(); });
}

void GtkDesktop::postToUiThread(std::function<void()> task) { runOnUiThread(std::move(task)); }

bool GtkDesktop::hasView(const std::string& viewLabel) const { return windows_.hasView(viewLabel); }

void GtkDesktop::evaluateScript(const std::string& viewLabel, std::string script) {
  windows_.evaluateScript(viewLabel, std::move(script));
}

}  // namespace marovel
