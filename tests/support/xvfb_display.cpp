#include "tests/support/xvfb_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace marovel::testing {
namespace {

// Reads the display number Xvfb writes once it accepts connections; end of file means it died.
Result<std::string> readDisplayNumber(int fd) {
  std::string number;
  char c = 0;
  while (true) {
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Error{"Xvfb ended before it reported its display"};
    if (c == '\n') break;
    number += c;
  }
  if (number.empty()) return Error{"Xvfb reported an empty display number"};
  return number;
}

// Runs in the forked child: Xvfb keeps none of the test's output streams open (a reader of
// them would wait for it) and is ended by the kernel when the test process dies, even when a
// timeout kills the test before its destructors run.
[[noreturn]] void execXvfb(int writeFd) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  const int devNull = open("/dev/null", O_RDWR);
  if (devNull >= 0) {
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
  }
  std::string fd = std::to_string(writeFd);
  execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
         "tcp", "-noreset", static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

Result<std::unique_ptr<XvfbDisplay>> XvfbDisplay::start() {
  int fds[2];
  if (pipe(fds) != 0) return Error{std::string("pipe: ") + std::strerror(errno)};
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return Error{std::string("fork: ") + std::strerror(errno)};
  }
  if (pid == 0) {
    close(fds[0]);
    execXvfb(fds[1]);
  }
  close(fds[1]);
  auto number = readDisplayNumber(fds[0]);
  close(fds[0]);
  if (!number) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return number.error();
  }
  return std::make_unique<XvfbDisplay>(pid, ":" + *number);
}

XvfbDisplay::~XvfbDisplay() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace marovel::testing
