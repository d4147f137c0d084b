/*
 * Starts child programs with posix_spawn, captures what they write and ends them together with the
 * helpers in their process group. A spawn builds the pipes and hands their near ends to a
 * ChildProcess, whose reader thread moves output into two strings while callers wait for lines or
 * for the exit. The strings and stream descriptors are shared between that thread and the callers
 * and are touched under one mutex, whereas the exit status has no lock and belongs to the calling
 * side. The child can be reaped only once, so its status is stored and later questions are
 * answered from it. Two /proc scans find live group members and children by name.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/deadline.h"

extern char** environ;

namespace marovel::e2e {
namespace {

// Re-checks a child without a pidfd (old kernels) at this pace.
constexpr std::chrono::milliseconds kExitPollSlice{20};

// The error number is a parameter because posix_spawnp returns its error, while the other calls
// here leave it in errno.
std::string systemError(std::string_view what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Owns both ends of a pipe; -1 marks an end that is closed or handed over, so the destructor skips
// it.
class Pipe {
 public:
  Result<void> open() {
    // Close-on-exec keeps these originals out of the child, which gets only the dup2 copies. If it
    // inherited the write end of its own input pipe, it would never see end of input.
    if (pipe2(ends_, O_CLOEXEC) != 0) return Error{systemError("pipe2", errno)};
    return success();
  }
  ~Pipe() {
    closeEnd(0);
    closeEnd(1);
  }
  int readEnd() const { return ends_[0]; }
  int writeEnd() const { return ends_[1]; }
  int releaseRead() { return std::exchange(ends_[0], -1); }
  int releaseWrite() { return std::exchange(ends_[1], -1); }
  void closeEnd(int which) {
    if (ends_[which] >= 0) close(ends_[which]);
    ends_[which] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
};

// posix_spawn's attribute and file-action objects, released on every path.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// The pointers refer into `texts`, which must stay alive and unchanged until the spawn has
// returned. The closing null is the end mark that argv and the environment need; an empty list
// gives just that null.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Through syscall(2): glibc 2.36's <sys/pidfd.h> lacks the C linkage C++ callers need.
int openPidDescriptor(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// The waits here ask only for ended children, so a status that is not a signal death is a normal
// exit. For example, a child calling exit(3) gives {kExited, 3}, and one ended by SIGKILL gives
// {kSignalled, 9}.
ExitStatus statusFrom(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return {ExitStatus::Kind::kSignalled, WTERMSIG(waitStatus)};
  return {ExitStatus::Kind::kExited, WEXITSTATUS(waitStatus)};
}

}  // namespace

std::string ExitStatus::describe() const {
  if (kind == Kind::kSignalled) return "killed by signal " + std::to_string(value);
  return "exit status " + std::to_string(value);
}

// An early return leaves nothing open, because the pipes and the spawn setup release themselves.
// Once the child runs, ownership of the remaining pipe ends passes to the new object.
Result<std::unique_ptr<ChildProcess>> ChildProcess::spawn(const std::string& program,
                                                          SpawnOptions options) {
  Pipe input, output, errors;
  for (Pipe* pipe : {&input, &output, &errors}) {
    if (auto opened = pipe->open(); !opened) return opened.error();
  }

  SpawnSetup setup;
  // A group of its own lets us end the child together with the helpers it starts.
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  // Ignored signals and the signal mask survive an exec, so all signals are reset to their default
  // action and the mask is emptied. Otherwise the child would depend on how this process treats
  // signals.
  sigset_t signals;
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&setup.attributes, &signals);
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&setup.attributes, &signals);
  // Each attribute set above takes effect only when its flag is given here.
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (options.keepStandardInputOpen) {
    posix_spawn_file_actions_adddup2(&setup.actions, input.readEnd(), 0);
  } else {
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&setup.actions, output.writeEnd(), 1);
  posix_spawn_file_actions_adddup2(&setup.actions, errors.writeEnd(), 2);
  // File actions run in the order they were added, so these copies are made after the three
  // standard streams are in place.
  for (const auto& [here, there] : options.passedDescriptors) {
    posix_spawn_file_actions_adddup2(&setup.actions, here, there);
  }

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  auto argvPointers = pointersTo(argv);
  auto environmentPointers = pointersTo(options.environment);
  pid_t pid = -1;
  int failure = posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes,
                             argvPointers.data(), environmentPointers.data());
  if (failure != 0) return Error{systemError("cannot start " + program, failure)};

  // This is -1 where the kernel has no pidfd_open; waitForExit then checks at short intervals
  // instead.
  int pidDescriptor = openPidDescriptor(pid);
  // The child holds its own copies by now. An output write end left open here would keep the
  // reader from ever seeing end of file.
  input.closeEnd(0);
  output.closeEnd(1);
  errors.closeEnd(1);
  int standardInput = options.keepStandardInputOpen ? input.releaseWrite() : -1;
  return std::unique_ptr<ChildProcess>(new ChildProcess(
      program, pid, pidDescriptor, standardInput, output.releaseRead(), errors.releaseRead()));
}

ChildProcess::ChildProcess(std::string program, pid_t pid, int pidDescriptor, int standardInput,
                           int standardOutput, int standardError)
    : program_(std::move(program)),
      pid_(pid),
      pidDescriptor_(pidDescriptor),
      standardInput_(standardInput),
      streams_{standardOutput, standardError} {
  // drainLocked reads until nothing is left while holding the mutex; a blocking read there would
  // stall each caller that wants the output.
  for (int stream : streams_) fcntl(stream, F_SETFL, fcntl(stream, F_GETFL) | O_NONBLOCK);
  if (pipe2(wakeReader_, O_CLOEXEC) != 0) wakeReader_[0] = wakeReader_[1] = -1;
  reader_ = std::thread([this] { readOutput(); });
}

// The order matters: end the child and its group, wake the reader, join it, and only then close
// the descriptors it polls.
ChildProcess::~ChildProcess() {
  closeStandardInput();
  if (running()) {
    killGroup();
    int waitStatus = 0;
    if (waitpid(pid_, &waitStatus, 0) == pid_) reap(waitStatus);
  } else {
    (void)waitForHelpersToEnd(kDefaultWait);
  }
  // Helpers that are still there would hold the output pipes open; they belong to the group.
  killGroup();
  // Wakes the reader even if a process outside the group still holds an output pipe open, so the
  // join can finish. The `!` consumes the result, which a plain cast to void may not silence.
  if (wakeReader_[1] >= 0) (void)!write(wakeReader_[1], "x", 1);
  if (reader_.joinable()) reader_.join();
  for (int descriptor :
       {wakeReader_[0], wakeReader_[1], pidDescriptor_, streams_[0], streams_[1]}) {
    if (descriptor >= 0) close(descriptor);
  }
}

// Const because the accessors call it; the streams and buffers it changes are mutable. Both the
// reader thread and callers drain, and whoever comes first takes the data, so the other just finds
// nothing to read.
void ChildProcess::drainLocked() const {
  bool changed = false;
  for (int stream = 0; stream < 2; ++stream) {
    while (streams_[stream] >= 0) {
      char buffer[4096];
      ssize_t count = read(streams_[stream], buffer, sizeof buffer);
      if (count > 0) {
        (stream == 0 ? output_ : errors_).append(buffer, static_cast<std::size_t>(count));
        changed = true;
        continue;
      }
      // EAGAIN means the pipe is empty for now, and after EINTR the rest waits for the next drain.
      // A count of 0 or another error falls through and closes the stream for good.
      if (count < 0 && (errno == EAGAIN || errno == EINTR)) break;
      close(streams_[stream]);
      streams_[stream] = -1;
      changed = true;
    }
  }
  outputClosed_ = streams_[0] < 0 && streams_[1] < 0;
  // Closing a stream counts as a change too, so that waiters wake and notice that no more lines
  // can come.
  if (changed) outputChanged_.notify_all();
}

// Polls without the mutex, so callers can use the output while the child is silent. It ends when
// both streams have closed or the wake pipe has a byte. A closed stream is -1, which poll ignores,
// so the other is still watched.
void ChildProcess::readOutput() {
  while (true) {
    pollfd watched[3];
    {
      std::lock_guard lock(outputMutex_);
      if (outputClosed_) return;
      watched[0] = {streams_[0], POLLIN, 0};
      watched[1] = {streams_[1], POLLIN, 0};
    }
    watched[2] = {wakeReader_[0], POLLIN, 0};
    if (poll(watched, 3, -1) < 0 && errno != EINTR) return;
    if (watched[2].revents != 0) return;
    std::lock_guard lock(outputMutex_);
    drainLocked();
  }
}

// Signals the child alone, not its group. A reaped child is refused because the kernel may give
// its pid to another process; one that has ended but is not yet reaped still holds the pid.
Result<void> ChildProcess::sendSignal(int signal) const {
  if (exitStatus_) return Error{program_ + " has already ended"};
  if (kill(pid_, signal) != 0) return Error{systemError("kill " + program_, errno)};
  return success();
}

void ChildProcess::closeStandardInput() {
  if (standardInput_ >= 0) close(standardInput_);
  standardInput_ = -1;
}

// Reaps the child as soon as it is found to have ended, which is why this is not const. Later
// calls answer from exitStatus_ without another waitpid.
bool ChildProcess::running() {
  if (exitStatus_) return false;
  int waitStatus = 0;
  if (waitpid(pid_, &waitStatus, WNOHANG) == pid_) {
    reap(waitStatus);
    return false;
  }
  return true;
}

// The child is checked before the deadline, so one that has just ended is reported with its status
// even when time is up. On a timeout the blocking waitpid follows SIGKILL, so the child is reaped
// before the error returns.
Result<ExitStatus> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  Deadline deadline(timeout);
  while (running()) {
    if (deadline.passed()) {
      killGroup();
      int waitStatus = 0;
      if (waitpid(pid_, &waitStatus, 0) == pid_) reap(waitStatus);
      return Error{program_ + " was still running after " + std::to_string(timeout.count()) +
                   " ms and was killed; its standard error:\n" + standardError()};
    }
    if (pidDescriptor_ >= 0) {
      // A pid descriptor becomes readable when the process ends, so this wakes at once; running()
      // then does the reaping.
      pollfd exited{pidDescriptor_, POLLIN, 0};
      poll(&exited, 1, deadline.pollSlice(deadline.remaining()));
    } else {
      poll(nullptr, 0, deadline.pollSlice(kExitPollSlice));
    }
  }
  return *exitStatus_;
}

void ChildProcess::reap(int waitStatus) { exitStatus_ = statusFrom(waitStatus); }

void ChildProcess::killGroup() const {
  // A negative pid addresses the process group, whose id equals the child's pid. The guard matters
  // because kill(0, ...) would hit this process's own group.
  if (pid_ > 0) kill(-pid_, SIGKILL);
}

// Zombies count as ended: nobody may be left to reap a helper whose parent was the child.
bool ChildProcess::groupHasLiveMembers() const {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Entries that are not processes, and processes that vanish during the scan, yield no line and
    // are skipped.
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid pgrp ...; comm may hold spaces and parentheses.
    auto afterName = line.rfind(')');
    if (afterName == std::string::npos) continue;
    // From "42 (a) b) S 7 42" this leaves " S 7 42": state S, parent 7, group 42.
    std::istringstream fields(line.substr(afterName + 1));
    char state = 0;
    pid_t parent = 0, group = 0;
    if (fields >> state >> parent >> group && group == pid_ && state != 'Z' && state != 'X') {
      return true;
    }
  }
  return false;
}

// The child is a member of its own group, so while it still runs this cannot succeed.
Result<void> ChildProcess::waitForHelpersToEnd(std::chrono::milliseconds timeout) {
  Deadline deadline(timeout);
  while (groupHasLiveMembers()) {
    if (deadline.passed()) return Error{"helpers of " + program_ + " were still running"};
    poll(nullptr, 0, deadline.pollSlice(kExitPollSlice));
  }
  return success();
}

std::string ChildProcess::standardOutput() const {
  std::lock_guard lock(outputMutex_);
  drainLocked();
  return output_;
}

std::string ChildProcess::standardError() const {
  std::lock_guard lock(outputMutex_);
  drainLocked();
  return errors_;
}

// Each call scans from the start of the captured output, so a line printed earlier still matches,
// and repeating the call returns the same line.
Result<std::string> ChildProcess::waitForOutputLine(std::string_view prefix,
                                                    std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(outputMutex_);
  std::size_t scanned = 0;
  while (true) {
    drainLocked();
    for (auto end = output_.find('\n', scanned); end != std::string::npos;
         end = output_.find('\n', scanned)) {
      std::string line = output_.substr(scanned, end - scanned);
      // With "ab\nready 1\n" the first pass takes "ab" and moves to 3, the second takes "ready 1"
      // and moves to 11. Text after the last newline stays unscanned until its line is complete.
      scanned = end + 1;
      if (line.starts_with(prefix)) return line;
    }
    // Tested after the scan, so lines that arrive together with the end of output are still found.
    if (outputClosed_) break;
    // `until` is a fixed moment, so wakeups for lines that do not match cannot stretch the
    // timeout.
    if (outputChanged_.wait_until(lock, until) == std::cv_status::timeout) break;
  }
  return Error{program_ + " printed no line starting with '" + std::string(prefix) +
               "'; its standard error:\n" + errors_};
}

Result<std::string> ChildProcess::waitForErrorLine(std::string_view text, int occurrence,
                                                   std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(outputMutex_);
  std::size_t scanned = 0;
  int seen = 0;
  while (true) {
    drainLocked();
    for (auto end = errors_.find('\n', scanned); end != std::string::npos;
         end = errors_.find('\n', scanned)) {
      std::string line = errors_.substr(scanned, end - scanned);
      scanned = end + 1;
      // Counts lines, not matches: a line holding the text twice adds one. With occurrence 2 the
      // first matching line is passed over and the second returned.
      if (line.find(text) != std::string::npos && ++seen == occurrence) return line;
    }
    if (outputClosed_) break;
    if (outputChanged_.wait_until(lock, until) == std::cv_status::timeout) break;
  }
  return Error{program_ + " wrote no line " + std::to_string(occurrence) + " containing '" +
               std::string(text) + "'; its standard error:\n" + errors_};
}

std::vector<pid_t> childrenOf(pid_t parent, std::string_view command) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...; comm may hold spaces and parentheses.
    const auto nameStart = line.find('(');
    const auto nameEnd = line.rfind(')');
    if (nameStart == std::string::npos || nameEnd == std::string::npos) continue;
    std::istringstream fields(line.substr(nameEnd + 1));
    char state = 0;
    pid_t ppid = 0;
    if (!(fields >> state >> ppid) || ppid != parent || state == 'Z' || state == 'X') continue;
    // In "123 (web (x)) S 45" the outer parentheses are at 4 and 12, which gives the name "web
    // (x)"; the comparison is exact.
    if (line.substr(nameStart + 1, nameEnd - nameStart - 1) != command) continue;
    children.push_back(static_cast<pid_t>(std::stol(line.substr(0, nameStart))));
  }
  return children;
}

// The tool reads /dev/null as its input. Its standard error appears only in a failure message and
// is dropped on success.
Result<std::string> runTool(const std::string& program, std::vector<std::string> args,
                            std::vector<std::string> environment,
                            std::chrono::milliseconds timeout) {
  SpawnOptions options;
  options.args = std::move(args);
  options.environment = std::move(environment);
  auto child = ChildProcess::spawn(program, std::move(options));
  if (!child) return child.error();
  auto status = (*child)->waitForExit(timeout);
  if (!status) return status.error();
  if (!status->exitedWith(0)) {
    return Error{program + " ended with " + status->describe() + ": " + (*child)->standardError()};
  }
  return (*child)->standardOutput();
}

// Entries are keyed by name and the overrides are added last, so "LANG=C" followed by the override
// "LANG=de" leaves just "LANG=de". The result is sorted by name.
std::vector<std::string> inheritedEnvironment(const std::vector<std::string>& overrides) {
  std::map<std::string, std::string> entries;
  auto add = [&entries](std::string_view entry) {
    // Splits at the first '=', so a value may contain more of them; an entry without one is left
    // out.
    auto equals = entry.find('=');
    if (equals == std::string_view::npos) return;
    entries[std::string(entry.substr(0, equals))] = std::string(entry);
  };
  for (char** entry = environ; *entry != nullptr; ++entry) add(*entry);
  for (const auto& entry : overrides) add(entry);
  std::vector<std::string> result;
  for (auto& [name, entry] : entries) result.push_back(std::move(entry));
  return result;
}

}  // namespace marovel::e2e
