#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "app/result.h"

namespace marovel::testing {

// A private virtual X server for one test process, started with -displayfd so no display number
// is guessed and no other server is disturbed. Stopped (by its own process id) on destruction.
class XvfbDisplay {
 public:
  static Result<std::unique_ptr<XvfbDisplay>> start();
  XvfbDisplay(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // ":N", ready to be put into DISPLAY.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_;
  std::string name_;
};

}  // namespace marovel::testing
