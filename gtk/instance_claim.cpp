#include "gtk/instance_claim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace marovel {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds of lock, ask and take over before giving up: more only when other starts race this one.
constexpr int kClaimRounds = 3;
// A holder that has just taken the lock may not listen yet; its socket is tried again this often.
constexpr std::chrono::milliseconds kConnectRetry{50};

Error systemError(const std::string& what) { return Error{what + ": " + std::strerror(errno)}; }

// Whoever can reach the socket may ask for the window, so the folder must be the user's own and
// closed to everyone else.
Result<void> prepareFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return systemError("cannot create " + folder);
  }
  struct stat status {};
  if (lstat(folder.c_str(), &status) != 0) return systemError("cannot inspect " + folder);
  if (!S_ISDIR(status.st_mode) || status.st_uid != getuid()) {
    return Error{folder + " is not a folder of this user"};
  }
  if ((status.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
    return systemError("cannot close " + folder + " to other users");
  }
  return success();
}

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // instancePaths() keeps the path short enough for sun_path and its terminating zero.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

Result<UniqueFd> openLockFile(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return systemError("cannot open " + path);
  return fd;
}

// A taker replaces the lock file of a holder that does not answer; a lock on the old file
// claims nothing.
bool stillAtPath(int fd, const std::string& path) {
  struct stat held {
  }, named{};
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

Result<UniqueFd> listenAt(const std::string& path) {
  // Whatever is at the path was left by a process that no longer holds the lock.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return systemError("cannot remove " + path);
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return systemError("cannot make a local socket");
  const sockaddr_un address = addressOf(path);
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return systemError("cannot bind " + path);
  }
  if (listen(fd.get(), 8) != 0) return systemError("cannot listen on " + path);
  return fd;
}

int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

bool peerIsThisUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

UniqueFd connectBefore(const std::string& path, Clock::time_point deadline) {
  const sockaddr_un address = addressOf(path);
  for (;;) {
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return {};
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      return fd;
    }
    // Missing or refusing: the holder is not listening yet. Full (EAGAIN): it is not accepting.
    if (errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN && errno != EINTR) return {};
    if (Clock::now() + kConnectRetry >= deadline) return {};
    std::this_thread::sleep_for(kConnectRetry);
  }
}

// Whether the holder of the lock said, before `deadline`, that it presented its window.
bool askToPresent(const std::string& socketPath, std::string_view startupId,
                  Clock::time_point deadline) {
  UniqueFd fd = connectBefore(socketPath, deadline);
  if (!fd || !peerIsThisUser(fd.get())) return false;
  const std::string request = presentRequestText(startupId);
  if (send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    return false;
  }
  std::string reply;
  char buffer[kInstanceMessageLimit + 1];
  while (reply.size() <= kInstanceMessageLimit && reply.find('\n') == std::string::npos) {
    pollfd readable{fd.get(), POLLIN, 0};
    const int ready = poll(&readable, 1, millisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = recv(fd.get(), buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  return isPresentedReply(reply);
}

}  // namespace

Result<InstanceClaimOutcome> claimInstanceLock(const InstancePaths& paths,
                                               std::string_view startupId) {
  if (auto folder = prepareFolder(paths.folder); !folder) return folder.error();
  bool tookOver = false;
  for (int round = 0; round < kClaimRounds; ++round) {
    auto lock = openLockFile(paths.lock);
    if (!lock) return lock.error();
    if (flock(lock->get(), LOCK_EX | LOCK_NB) == 0) {
      if (!stillAtPath(lock->get(), paths.lock)) continue;
      auto listening = listenAt(paths.socket);
      if (!listening) return listening.error();
      return InstanceClaimOutcome{std::make_unique<InstanceLock>(
          std::move(lock).value(), std::move(listening).value(), tookOver)};
    }
    if (errno != EWOULDBLOCK) return systemError("cannot lock " + paths.lock);
    if (askToPresent(paths.socket, startupId, Clock::now() + kInstanceAnswerWait)) {
      return InstanceClaimOutcome{RunningDeskPresented{}};
    }
    // The holder lives but does not answer. It keeps its lock on a file that nobody finds any
    // more, and the next round makes a new one.
    if (unlink(paths.lock.c_str()) != 0 && errno != ENOENT) {
      return systemError("cannot remove " + paths.lock);
    }
    tookOver = true;
  }
  return Error{"the desk kept changing hands while this start claimed it"};
}

}  // namespace marovel
