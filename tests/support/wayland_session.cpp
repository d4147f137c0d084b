#include "tests/support/wayland_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "gtk/unique_fd.h"

namespace marovel::e2e {
namespace {

constexpr const char* kSocketName = "marovel-wayland";
constexpr std::chrono::milliseconds kRecheckSlice{50};

// A datagram socket at `path` on which weston's systemd-notify module says when it is ready.
Result<UniqueFd> bindReadinessSocket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) return Error{"too long: " + path.string()};
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket) return Error{"cannot make a socket: " + std::string(std::strerror(errno))};
  if (bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return Error{"cannot bind " + path.string() + ": " + std::strerror(errno)};
  }
  return socket;
}

// The module sends READY=1 once weston listens on its socket and has loaded its shell; clients
// that connect from then on are served when its loop runs. poll(2) keeps the wait bounded.
Result<void> waitForReady(int socket, ChildProcess& compositor) {
  Deadline deadline(kDefaultWait);
  while (!deadline.passed() && compositor.running()) {
    pollfd ready{socket, POLLIN, 0};
    if (poll(&ready, 1, deadline.pollSlice(std::chrono::milliseconds{100})) <= 0) continue;
    char buffer[256];
    ssize_t count = recv(socket, buffer, sizeof buffer, 0);
    if (count > 0 && std::string_view(buffer, static_cast<std::size_t>(count)).find("READY=1") !=
                         std::string_view::npos) {
      return success();
    }
  }
  return Error{"weston did not report that it was ready: " + compositor.standardError()};
}

// Reads the views weston's "scene-graph" debug stream lists, each on a line such as
//   View 0 (role xdg_toplevel, PID 42, surface ID 7, top-level window 'Title' of app.id, 0x5d):
// where the desktop shell leaves out the title or the app id a window has not set.
std::vector<WaylandToplevel> parseToplevels(const std::string& sceneGraph) {
  constexpr std::string_view kRole = "role xdg_toplevel, PID ";
  constexpr std::string_view kWindow = "top-level window";
  std::vector<WaylandToplevel> found;
  std::istringstream lines(sceneGraph);
  for (std::string line; std::getline(lines, line);) {
    const auto role = line.find(kRole);
    const auto window = line.find(kWindow);
    const auto end = line.rfind(", 0x");
    if (role == std::string::npos || window == std::string::npos || end == std::string::npos ||
        end < window || !line.ends_with("):")) {
      continue;
    }
    WaylandToplevel toplevel;
    toplevel.pid = static_cast<pid_t>(std::atoi(line.c_str() + role + kRole.size()));
    // " 'title'", " of app.id", both or neither; a title may hold quotes and " of " itself.
    std::string_view rest = std::string_view(line).substr(window + kWindow.size());
    rest = rest.substr(0, end - window - kWindow.size());
    if (rest.starts_with(" '")) {
      const auto close = rest.rfind('\'');
      if (close < 2) continue;
      toplevel.title = std::string(rest.substr(2, close - 2));
      rest.remove_prefix(close + 1);
    }
    if (rest.starts_with(" of ")) toplevel.appId = std::string(rest.substr(4));
    found.push_back(std::move(toplevel));
  }
  return found;
}

std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const WaylandToplevel& toplevel) {
  return out << "'" << toplevel.title << "' of " << toplevel.appId << " (PID " << toplevel.pid
             << ")";
}

Result<std::unique_ptr<WaylandSession>> WaylandSession::start(WaylandSessionOptions options) {
  std::unique_ptr<WaylandSession> session(new WaylandSession());
  std::error_code error;
  // Short, because the compositor's socket is made under it and socket paths are limited.
  std::string pattern =
      (std::filesystem::temp_directory_path(error) / "marovel-wl-XXXXXX").string();
  if (error || mkdtemp(pattern.data()) == nullptr) return Error{"cannot make a session folder"};
  session->folder_ = pattern;
  const auto runtime = session->folder_ / "runtime";
  std::filesystem::create_directories(runtime, error);
  // Only its user may enter it, as with a login session's; weston warns about any other.
  if (error || chmod(runtime.c_str(), 0700) != 0) return Error{"cannot make " + runtime.string()};
  if (auto started = session->startCompositor(options.screen); !started) return started.error();
  return session;
}

WaylandSession::~WaylandSession() {
  if (compositor_) {
    (void)compositor_->sendSignal(SIGTERM);
    (void)compositor_->waitForExit(kDefaultWait);
  }
  compositor_.reset();
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

Result<void> WaylandSession::startCompositor(Size screen) {
  const auto readinessPath = folder_ / "ready.socket";
  auto readiness = bindReadinessSocket(readinessPath);
  if (!readiness) return readiness.error();
  SpawnOptions options;
  // setpriv asks the kernel to end weston when this process dies, so a test killed at its
  // timeout leaves no compositor behind; its shell's clients and the program follow it. The
  // desktop shell would blank and lock an idle screen, and nobody types here: no idle time.
  options.args = {
      "--pdeathsig",
      "TERM",
      "--",
      "weston",
      "--backend=headless-backend.so",
      "--use-pixman",
      "--width=" + std::to_string(screen.width),
      "--height=" + std::to_string(screen.height),
      std::string("--socket=") + kSocketName,
      "--idle-time=0",
      "--no-config",
      "--debug",
      "--modules=systemd-notify.so",
      "--log=" + (folder_ / "weston.log").string(),
  };
  // Its own home too, so nothing of weston's reaches the tester's real one.
  options.environment =
      inheritedEnvironment({"XDG_RUNTIME_DIR=" + (folder_ / "runtime").string(),
                            "NOTIFY_SOCKET=" + readinessPath.string(), "HOME=" + folder_.string(),
                            "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                            "XDG_CACHE_HOME=" + (folder_ / "cache").string()});
  auto compositor = ChildProcess::spawn("setpriv", std::move(options));
  if (!compositor) return compositor.error();
  compositor_ = std::move(*compositor);
  if (auto ready = waitForReady(readiness->get(), *compositor_); !ready) {
    return Error{ready.error().message + "\n" + log()};
  }
  return success();
}

std::filesystem::path WaylandSession::socketPath() const {
  return folder_ / "runtime" / kSocketName;
}

std::vector<std::string> WaylandSession::clientEnvironment() const {
  return {"GDK_BACKEND=wayland", "WAYLAND_DISPLAY=" + socketPath().string()};
}

std::vector<std::string> WaylandSession::toolEnvironment() const {
  return inheritedEnvironment({"XDG_RUNTIME_DIR=" + (folder_ / "runtime").string(),
                               "WAYLAND_DISPLAY=" + socketPath().string()});
}

Result<std::vector<WaylandToplevel>> WaylandSession::toplevels() {
  auto sceneGraph = runTool("weston-debug", {"scene-graph"}, toolEnvironment(), kDefaultWait);
  if (!sceneGraph) return sceneGraph.error();
  return parseToplevels(*sceneGraph);
}

Result<ArgbImage> WaylandSession::captureScreen() {
  const auto shots = folder_ / "shots";
  std::error_code error;
  std::filesystem::remove_all(shots, error);
  std::filesystem::create_directories(shots, error);
  if (error) return Error{"cannot make " + shots.string()};
  // weston-screenshooter writes its picture where it runs, under a name of the time.
  auto taken = runTool("env", {"-C", shots.string(), "weston-screenshooter"}, toolEnvironment(),
                       kDefaultWait);
  if (!taken) return taken.error();
  for (const auto& entry : std::filesystem::directory_iterator(shots, error)) {
    if (entry.path().extension() == ".png") return readPngAsArgb(entry.path());
  }
  return Error{"weston-screenshooter left no picture: " + *taken};
}

bool WaylandSession::waitUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds timeout) {
  Deadline deadline(timeout);
  while (true) {
    if (condition()) return true;
    if (deadline.passed() || !compositor_->running()) return false;
    // weston tells no outside client when its scene changes, so the next look comes a little
    // later.
    poll(nullptr, 0, deadline.pollSlice(kRecheckSlice));
  }
}

std::string WaylandSession::log() const {
  return "--- weston log:\n" + fileText(folder_ / "weston.log") + "\n--- weston standard error:\n" +
         (compositor_ ? compositor_->standardError() : "");
}

}  // namespace marovel::e2e
