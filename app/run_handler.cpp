#include "app/run_handler.h"

#include "app/fatal_stop.h"
#include "app/settings/application_settings.h"

namespace marovel {

void ShellRunHandler::loopStarted() {
  app_.markSetupRan();
  for (const auto& window : app_.settings().windows) {
    if (!window.create) continue;
    if (auto created = desktop_.createWindow(window, app_); !created) {
      fatalStop(std::string(kSetupFailedText) + created.error().message);
    }
  }
  // The packaged-asset table is embedded and empty, and the application's own setup step does
  // nothing: neither has work to do here.
}

void ShellRunHandler::windowEvent(const std::string& label, const WindowEvent& event) {
  if (listener_) listener_(label, event);
  if (std::holds_alternative<window_events::CloseRequested>(event)) {
    if (!app_.closeHeldBack(label)) desktop_.destroyWindow(label);
  } else if (std::holds_alternative<window_events::Destroyed>(event)) {
    if (desktop_.windowCount() == 0) desktop_.requestExit(0);
  }
}

bool ShellRunHandler::exitRequested(std::optional<int>) { return false; }

void ShellRunHandler::loopEnding() {
  for (const auto& module : app_.modules().modules()) {
    if (module.onExit) module.onExit();
  }
  desktop_.hideAllWindows();
}

}  // namespace marovel
