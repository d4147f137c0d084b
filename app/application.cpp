#include "app/application.h"

namespace marovel {

Application::Application(ApplicationSettings settings, std::string invokeKey,
                         std::string invokeScript)
    : settings_(std::move(settings)),
      invokeKey_(std::move(invokeKey)),
      invokeScript_(std::move(invokeScript)) {}

void Application::recordMainThread() {
  std::lock_guard lock(mainThreadMutex_);
  mainThread_ = std::this_thread::get_id();
}

bool Application::isMainThread() const {
  std::lock_guard lock(mainThreadMutex_);
  return mainThread_ == std::this_thread::get_id();
}

void Application::setCloseHoldBack(std::function<bool(const std::string&)> check) {
  closeHoldBack_ = std::move(check);
}

bool Application::closeHeldBack(const std::string& label) const {
  return closeHoldBack_ && closeHoldBack_(label);
}

}  // namespace marovel
