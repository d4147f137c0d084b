#include "app/run_handler.h"

#include "app/fatal_stop.h"
#include "settings/application_settings.h"

namespace marovel {

ShellRunHandler::ShellRunHandler(Application& app, DesktopBackend& desktop)
    : app_(app),
      desktop_(desktop),
      planner_(WindowPlannerParts{
          app, desktop.platform(),
          [this](const std::string& label, const WindowEvent& event) { windowEvent(label, event); },
          writeLineToStandardError}) {}

void ShellRunHandler::loopStarted() {
  app_.markSetupRan();
  for (const auto& window : app_.settings().windows) {
    if (!window.create) continue;
    auto plan = planner_.plan(window, desktop_.userEnvironment());
    Result<void> created =
        plan ? desktop_.createWindow(std::move(plan).value()) : Result<void>(plan.error());
    if (!created) fatalStop(std::string(kSetupFailedText) + created.error().message);
  }
  // The packaged-asset table is embedded and empty, and the application's own setup step does
  // nothing: neither has work to do here.
}

void ShellRunHandler::windowEvent(const std::string& label, const WindowEvent& event) {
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
