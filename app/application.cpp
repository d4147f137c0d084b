/*
 * Holds the start-up values for the rest of the program and keeps one thread's id behind a mutex,
 * for later questions about the calling thread.
 */
#include "app/application.h"

namespace marovel {

Application::Application(ApplicationSettings settings, std::string invokeKey,
                         std::string invokeScript, std::vector<std::string> arguments)
    : settings_(std::move(settings)),
      arguments_(std::move(arguments)),
      invokeKey_(std::move(invokeKey)),
      invokeScript_(std::move(invokeScript)) {}

void Application::recordMainThread() {
  std::lock_guard lock(mainThreadMutex_);
  mainThread_ = std::this_thread::get_id();
}

bool Application::isMainThread() const {
  std::lock_guard lock(mainThreadMutex_);
  // An empty optional equals no id, so this is false until recordMainThread has run.
  return mainThread_ == std::this_thread::get_id();
}

}  // namespace marovel
