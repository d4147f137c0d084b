#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/shell_platform.h"
#include "bridge/page_scripts/script_assembly.h"

namespace marovel::testing {

// Keeps what the core asked of the platform, so tests can look at it afterwards. Posted tasks
// wait, as they would for the UI thread's next turn, until the test drains them.
class RecordingShellPlatform : public ShellPlatform {
 public:
  struct Evaluation {
    std::string viewLabel;
    std::string script;
  };

  void postToUiThread(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
  }
  void evaluateScript(const std::string& viewLabel, std::string script) override {
    std::lock_guard lock(mutex_);
    evaluations.push_back({viewLabel, std::move(script)});
  }
  std::string_view pageScriptOsName() const override { return osName; }
  bool hasView(const std::string& viewLabel) const override { return views.count(viewLabel) != 0; }

  std::string osName{kPageScriptOsName};

  // Runs the posted tasks in order, those they post included; returns how many ran.
  std::size_t drain() {
    std::size_t ran = 0;
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex_);
        if (posted_.empty()) return ran;
        task = std::move(posted_.front());
        posted_.pop_front();
      }
      task();
      ++ran;
    }
  }

  std::size_t pendingTasks() const {
    std::lock_guard lock(mutex_);
    return posted_.size();
  }

  // The scripts evaluated so far, in order.
  std::vector<std::string> scripts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& evaluation : evaluations) out.push_back(evaluation.script);
    return out;
  }

  std::set<std::string> views{"main"};
  std::vector<Evaluation> evaluations;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace marovel::testing
