#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/result.h"

namespace marovel::e2e {

// How a child ended.
struct ExitStatus {
  enum class Kind { kExited, kSignalled };
  Kind kind = Kind::kExited;
  // The exit code, or the signal number for kSignalled.
  int value = 0;

  bool exitedWith(int code) const { return kind == Kind::kExited && value == code; }
  bool exitedWithFailure() const { return kind == Kind::kExited && value != 0; }
  std::string describe() const;
};

struct SpawnOptions {
  // Arguments after argv[0].
  std::vector<std::string> args;
  // The child's whole environment as "NAME=value" entries; nothing is inherited.
  std::vector<std::string> environment;
  // Descriptors handed to the child: {descriptor here, number in the child}.
  std::vector<std::pair<int, int>> passedDescriptors;
  // Keep a pipe to the child's standard input open until closeStandardInput(), so a child that
  // stops at end of input outlives nothing but us.
  bool keepStandardInputOpen = false;
};

// A process started with posix_spawn in a process group of its own, so that it and every helper
// it starts can be ended together. Standard output and error are captured. Destroying the object
// kills the group if the child still runs; when the child ended by itself, its helpers get the
// usual wait to finish on their own first. The child is always reaped.
class ChildProcess {
 public:
  // `program` is a path or a name looked up in this process's PATH.
  static Result<std::unique_ptr<ChildProcess>> spawn(const std::string& program,
                                                     SpawnOptions options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& program() const { return program_; }

  Result<void> sendSignal(int signal) const;
  void closeStandardInput();

  // True while the child itself has not ended (its helpers are not looked at).
  bool running();
  // Waits until the child ends. When `timeout` passes first, the whole group is killed and the
  // result is an error that says so, with the captured standard error.
  Result<ExitStatus> waitForExit(std::chrono::milliseconds timeout);

  // After the child has ended: waits until every helper it started (its process group) has
  // ended too, so that what they write at exit (a browser profile, say) is complete.
  Result<void> waitForHelpersToEnd(std::chrono::milliseconds timeout);

  std::string standardOutput() const;
  std::string standardError() const;
  // Waits until a complete line of standard output starts with `prefix` and returns it.
  Result<std::string> waitForOutputLine(std::string_view prefix, std::chrono::milliseconds timeout);
  // Waits until the `occurrence`th complete line of standard error that contains `text` has
  // come (1 for the first) and returns it.
  Result<std::string> waitForErrorLine(std::string_view text, int occurrence,
                                       std::chrono::milliseconds timeout);

 private:
  ChildProcess(std::string program, pid_t pid, int pidDescriptor, int standardInput,
               int standardOutput, int standardError);
  void readOutput();
  // Reads whatever the streams hold now, without blocking; outputMutex_ must be held.
  void drainLocked() const;
  void reap(int waitStatus);
  void killGroup() const;
  bool groupHasLiveMembers() const;

  std::string program_;
  pid_t pid_ = -1;
  int pidDescriptor_ = -1;
  int standardInput_ = -1;
  int wakeReader_[2] = {-1, -1};
  std::optional<ExitStatus> exitStatus_;

  // Read by the reader thread as output arrives, and by every accessor before it answers, so
  // that what a child wrote before it ended is always seen.
  mutable std::mutex outputMutex_;
  mutable std::condition_variable outputChanged_;
  mutable int streams_[2] = {-1, -1};
  mutable std::string output_;
  mutable std::string errors_;
  mutable bool outputClosed_ = false;
  std::thread reader_;
};

// The live processes whose parent is `parent` and whose command name (as the kernel keeps it,
// cut at 15 characters) is `command`.
std::vector<pid_t> childrenOf(pid_t parent, std::string_view command);

// Runs a short-lived tool to its end and fails unless it exits with status 0.
Result<std::string> runTool(const std::string& program, std::vector<std::string> args,
                            std::vector<std::string> environment,
                            std::chrono::milliseconds timeout);

// This process's environment with `overrides` ("NAME=value") replacing or adding entries.
std::vector<std::string> inheritedEnvironment(const std::vector<std::string>& overrides);

}  // namespace marovel::e2e
