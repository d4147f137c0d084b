#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/worker_pool.h"
#include "bridge/modules/module_registry.h"
#include "settings/application_settings.h"

namespace marovel {

// The application object: made once at start-up and owned by the run handler until the process
// ends. The application itself adds nothing to the shell: no commands, no hooks, no schemes.
class Application {
 public:
  Application(ApplicationSettings settings, std::string invokeKey, std::string invokeScript,
              std::vector<std::string> arguments = {});

  const ApplicationSettings& settings() const { return settings_; }
  ModuleRegistry& modules() { return modules_; }
  const ModuleRegistry& modules() const { return modules_; }
  // The process's argument list: kept, never interpreted.
  const std::vector<std::string>& arguments() const { return arguments_; }
  // Runs work off the UI thread: module commands and the local origin's lookups.
  WorkerPool& workers() { return workers_; }
  const std::string& invokeKey() const { return invokeKey_; }
  const std::string& invokeScript() const { return invokeScript_; }

  void recordMainThread();
  bool isMainThread() const;

  void markSetupRan() { setupRan_ = true; }
  bool setupRan() const { return setupRan_; }

 private:
  ApplicationSettings settings_;
  ModuleRegistry modules_;
  std::vector<std::string> arguments_;
  std::string invokeKey_;
  std::string invokeScript_;
  WorkerPool workers_;  // starts its threads with the first task
  mutable std::mutex mainThreadMutex_;
  std::optional<std::thread::id> mainThread_;
  std::atomic<bool> setupRan_{false};
};

}  // namespace marovel
