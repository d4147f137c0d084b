#include "tests/support/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "tests/support/deadline.h"

namespace marovel::e2e {
namespace {

// The descriptor number on which Xvfb writes its display number once it accepts clients.
constexpr int kDisplayDescriptor = 3;

constexpr const char* kOpenboxConfiguration = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name></theme>
  <desktops><number>1</number></desktops>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// Reads the display number Xvfb writes once it is ready; poll(2) keeps the wait bounded.
Result<std::string> readDisplayNumber(int descriptor, ChildProcess& server) {
  Deadline deadline(kDefaultWait);
  std::string text;
  while (text.find('\n') == std::string::npos) {
    if (deadline.passed() || !server.running()) {
      return Error{"Xvfb did not report a display: " + server.standardError()};
    }
    pollfd ready{descriptor, POLLIN, 0};
    if (poll(&ready, 1, deadline.pollSlice(std::chrono::milliseconds{100})) <= 0) continue;
    char buffer[32];
    ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count <= 0) return Error{"Xvfb closed its display descriptor: " + server.standardError()};
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return ":" + text.substr(0, text.find('\n'));
}

}  // namespace

Result<std::unique_ptr<XSession>> XSession::start(XSessionOptions options) {
  std::unique_ptr<XSession> session(new XSession());
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "marovel-x-XXXXXX").string();
  if (error || mkdtemp(pattern.data()) == nullptr) return Error{"cannot make a session folder"};
  session->folder_ = pattern;

  if (auto started = session->startServer(options.screen); !started) return started.error();
  auto queries = XQueries::connect(session->display_);
  if (!queries) return queries.error();
  session->queries_ = std::move(*queries);
  if (options.windowManager == WindowManager::kOpenbox) {
    if (auto started = session->startWindowManager(); !started) return started.error();
  }
  if (const char* previous = std::getenv("DISPLAY")) session->previousDisplay_ = previous;
  setenv("DISPLAY", session->display_.c_str(), 1);
  session->displaySet_ = true;
  return session;
}

XSession::~XSession() {
  queries_.reset();
  windowManager_.reset();
  if (server_) {
    (void)server_->sendSignal(SIGTERM);
    (void)server_->waitForExit(kDefaultWait);
  }
  server_.reset();
  if (displaySet_ && previousDisplay_) {
    setenv("DISPLAY", previousDisplay_->c_str(), 1);
  } else if (displaySet_) {
    unsetenv("DISPLAY");
  }
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

Result<void> XSession::killServer() {
  // Our own connection goes first, so that nothing of the test's waits on the dead server.
  queries_.reset();
  if (auto sent = server_->sendSignal(SIGKILL); !sent) return sent.error();
  auto ended = server_->waitForExit(kDefaultWait);
  if (!ended) return ended.error();
  return success();
}

Result<void> XSession::startServer(Size screen) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return Error{"pipe2 failed"};
  SpawnOptions options;
  // setpriv asks the kernel to end Xvfb when this process dies, so a test killed at its timeout,
  // before any destructor runs, leaves no server behind (openbox and the program follow it).
  options.args = {"--pdeathsig",
                  "TERM",
                  "--",
                  "Xvfb",
                  "-displayfd",
                  std::to_string(kDisplayDescriptor),
                  "-screen",
                  "0",
                  std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24",
                  "-nolisten",
                  "tcp"};
  options.environment = inheritedEnvironment({});
  options.passedDescriptors = {{ends[1], kDisplayDescriptor}};
  auto server = ChildProcess::spawn("setpriv", std::move(options));
  close(ends[1]);
  if (!server) {
    close(ends[0]);
    return server.error();
  }
  server_ = std::move(*server);
  auto display = readDisplayNumber(ends[0], *server_);
  close(ends[0]);
  if (!display) return display.error();
  display_ = *display;
  return success();
}

Result<void> XSession::startWindowManager() {
  auto configuration = folder_ / "openbox-rc.xml";
  std::ofstream(configuration) << kOpenboxConfiguration;
  SpawnOptions options;
  options.args = {"--sm-disable", "--config-file", configuration.string()};
  // Its own home, so openbox keeps no state in the tester's real one.
  options.environment = inheritedEnvironment({"DISPLAY=" + display_, "HOME=" + folder_.string(),
                                              "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                                              "XDG_CACHE_HOME=" + (folder_ / "cache").string()});
  auto windowManager = ChildProcess::spawn("openbox", std::move(options));
  if (!windowManager) return windowManager.error();
  windowManager_ = std::move(*windowManager);
  // openbox announces itself with _NET_SUPPORTING_WM_CHECK and the work area once it manages.
  bool ready = queries_->waitUntil(
      [this] { return !windowManager_->running() || queries_->windowManagerReady(); });
  if (!ready || !windowManager_->running()) {
    return Error{"openbox did not start: " + windowManager_->standardError()};
  }
  return success();
}

}  // namespace marovel::e2e
