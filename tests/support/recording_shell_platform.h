#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell_platform.h"

namespace marovel::testing {

// Keeps what the core asked of the platform, so tests can look at it afterwards.
class RecordingShellPlatform : public ShellPlatform {
 public:
  struct Evaluation {
    std::string viewLabel;
    std::string script;
  };

  void postToUiThread(std::function<void()> task) override { task(); }
  void evaluateScript(const std::string& viewLabel, std::string script) override {
    evaluations.push_back({viewLabel, std::move(script)});
  }

  std::vector<Evaluation> evaluations;
};

}  // namespace marovel::testing
