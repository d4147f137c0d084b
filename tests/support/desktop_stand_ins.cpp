/*
 * Gives a test a desktop of its own out of files and child processes. One half writes scripts,
 * desktop entries and MIME defaults into the test's home, so that whatever a program is asked to
 * open ends up as a line in a log, which can be read back. The other half runs a D-Bus daemon with
 * a notification service on it. That bus has to be started before its waits and calls are used,
 * because they read the service's output or reach it through gdbus at the stored address.
 */
#include "tests/support/desktop_stand_ins.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/deadline.h"

namespace marovel::e2e {

// Further calls for the same home add to it: each name has its own script and entry, while the
// defaults list is shared. The log path stands between single quotes in the script, so it must not
// contain one.
void registerDesktopProgram(const TestHome& home, const std::string& name,
                            const std::vector<std::string>& types,
                            const std::filesystem::path& log) {
  const auto script = home.root() / name;
  // The temporary stream closes at the end of this statement, so the script is on disk before its
  // permissions are set.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(home.dataHome() / "applications");
  std::string mimeTypes;
  for (const auto& type : types) mimeTypes += type + ";";
  std::ofstream(home.dataHome() / "applications" / (name + ".desktop"))
      << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=\"" << script.string()
      << "\" %u\nMimeType=" << mimeTypes << "\nNoDisplay=true\n";
  std::filesystem::create_directories(home.configHome());
  const auto list = home.configHome() / "mimeapps.list";
  // Checked before the stream opens, because opening for append creates the file. The group header
  // is then written once, and later registrations add their lines under it.
  const bool fresh = !std::filesystem::exists(list);
  std::ofstream defaults(list, std::ios::app);
  if (fresh) defaults << "[Default Applications]\n";
  for (const auto& type : types) defaults << type << "=" << name << ".desktop\n";
}

std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The service can join the bus only once the daemon listens, so each process must report on its
// output before the next step.
Result<void> NotificationBus::start(const std::filesystem::path& folder) {
  // Set before either process starts, since startTool puts it into their environment.
  address_ = "unix:path=" + (folder / "session-bus").string();
  auto daemon = startTool("dbus-daemon",
                          {"--session", "--nofork", "--address=" + address_, "--print-address=1"});
  if (!daemon) return daemon.error();
  daemon_ = std::move(daemon).value();
  if (auto line = daemon_->waitForOutputLine("unix:", kDefaultWait); !line) return line.error();
  const char* source = std::getenv("MAROVEL_SOURCE_DIR");
  auto server = startTool("/usr/bin/python3", {std::string(source != nullptr ? source : ".") +
                                               "/tests/support/notification_server.py"});
  if (!server) return server.error();
  server_ = std::move(server).value();
  if (auto ready = server_->waitForOutputLine(R"({"call": "ready"})", kDefaultWait); !ready) {
    return Error{ready.error().message + "\n" + server_->standardError()};
  }
  return success();
}

// Rereads the whole output each time and consumes nothing, so the order is that of the reports.
// Lines are matched by their exact start, spacing included, which passes over the ready line.
std::vector<nlohmann::json> NotificationBus::notifies() const {
  std::vector<nlohmann::json> calls;
  std::istringstream output(server_->standardOutput());
  for (std::string line; std::getline(output, line);) {
    if (line.starts_with(R"({"call": "Notify")")) calls.push_back(nlohmann::json::parse(line));
  }
  return calls;
}

Result<nlohmann::json> NotificationBus::waitForNotify(int nth) {
  const Deadline deadline(kDefaultWait);
  // The calls are counted before the deadline and the process are checked, so a Notify already
  // reported is returned even if the service has since stopped.
  while (true) {
    // Waiting for any line at all wakes on the service's next report.
    if (auto calls = notifies(); static_cast<int>(calls.size()) >= nth) {
      return calls[static_cast<std::size_t>(nth - 1)];
    }
    if (deadline.passed() || !server_->running()) break;
    (void)server_->waitForOutputLine(
        "\x01", std::chrono::milliseconds(deadline.pollSlice(std::chrono::milliseconds(100))));
  }
  return Error{"the notification service was asked for no Notify number " + std::to_string(nth) +
               "\n" + server_->standardError()};
}

Result<void> NotificationBus::sync() {
  auto ran = runTool("gdbus",
                     {"call", "--session", "--dest", "org.freedesktop.Notifications",
                      "--object-path", "/org/freedesktop/Notifications", "--method",
                      "org.freedesktop.Notifications.GetServerInformation"},
                     inheritedEnvironment({"DBUS_SESSION_BUS_ADDRESS=" + address_}), kDefaultWait);
  if (!ran) return ran.error();
  return success();
}

Result<void> NotificationBus::click(std::uint32_t id, const std::string& action) {
  auto ran = runTool("gdbus",
                     {"call", "--session", "--dest", "org.freedesktop.Notifications",
                      "--object-path", "/org/freedesktop/Notifications", "--method",
                      "test.NotificationServer.Click", std::to_string(id), action},
                     inheritedEnvironment({"DBUS_SESSION_BUS_ADDRESS=" + address_}), kDefaultWait);
  if (!ran) return ran.error();
  return success();
}

Result<std::unique_ptr<ChildProcess>> NotificationBus::startTool(const std::string& program,
                                                                 std::vector<std::string> args) {
  SpawnOptions options;
  options.args = std::move(args);
  options.environment = inheritedEnvironment({"DBUS_SESSION_BUS_ADDRESS=" + address_});
  return ChildProcess::spawn(program, std::move(options));
}

}  // namespace marovel::e2e
