/*
 * Forwards close and destroy requests to replaceable owner callbacks guarded by a mutex. Each
 * request copies its callback under the lock and calls the copy after unlocking, so a callback can
 * itself attach, detach or make another request without deadlocking.
 */
#include "bridge/modules/window_requests.h"

namespace marovel {

void WindowRequests::attach(Owner owner) {
  std::lock_guard lock(mutex_);
  owner_ = std::move(owner);
}

void WindowRequests::detach() {
  std::lock_guard lock(mutex_);
  owner_ = {};
}

bool WindowRequests::close(const std::string& label) const {
  std::function<void(const std::string&)> close;
  {
    std::lock_guard lock(mutex_);
    close = owner_.close;
  }
  if (!close) return false;
  close(label);
  return true;
}

bool WindowRequests::destroy(const std::string& label) const {
  std::function<void(const std::string&)> destroy;
  {
    std::lock_guard lock(mutex_);
    destroy = owner_.destroy;
  }
  if (!destroy) return false;
  destroy(label);
  return true;
}

}  // namespace marovel
