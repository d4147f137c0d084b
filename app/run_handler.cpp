#include "app/run_handler.h"

#include "app/fatal_stop.h"
#include "bridge/modules/window_requests.h"
#include "settings/application_settings.h"

namespace marovel {

ShellRunHandler::ShellRunHandler(Application& app, DesktopBackend& desktop, ShellServices& services,
                                 ErrorLineSink errorLine)
    : app_(app),
      desktop_(desktop),
      services_(services),
      errorLine_(errorLine),
      planner_(WindowPlannerParts{
          app, desktop.platform(), services,
          [this](const std::string& label, const WindowEvent& event) { windowEvent(label, event); },
          std::move(errorLine), [this](const std::string& label) { pageClosedItself(label); }}) {
  services_.windowRequests->attach(
      {[this](const std::string& label) { requestClose(label); },
       [this](const std::string& label) { desktop_.destroyWindow(label); }});
}

ShellRunHandler::~ShellRunHandler() { services_.windowRequests->detach(); }

void ShellRunHandler::loopStarted() {
  app_.markSetupRan();
  for (const auto& window : app_.settings().windows) {
    if (!window.create) continue;
    if (auto opened = openWindow(window); !opened) {
      fatalStop(std::string(kSetupFailedText) + opened.error().message);
    }
  }
  // The packaged-asset table is embedded and empty, and the application's own setup step does
  // nothing: neither has work to do here.
}

Result<void> ShellRunHandler::openWindow(const WindowSettings& window) {
  auto plan = planner_.plan(window, desktop_.userEnvironment());
  if (!plan) return plan.error();
  if (auto created = desktop_.createWindow(std::move(plan).value()); !created) return created;
  openWindows_.insert_or_assign(window.label, window);
  raise(windowCreatedEvent(window.label));
  raise(webviewCreatedEvent(window.label));
  return success();
}

void ShellRunHandler::windowEvent(const std::string& label, const WindowEvent& event) {
  if (std::holds_alternative<window_events::CloseRequested>(event)) {
    requestClose(label);
    return;
  }
  const bool destroyed = std::holds_alternative<window_events::Destroyed>(event);
  if (destroyed) openWindows_.erase(label);
  if (auto raised = raisedEventFor(label, event)) raise(*raised);
  if (destroyed && desktop_.windowCount() == 0) desktop_.requestExit(0);
}

void ShellRunHandler::requestClose(const std::string& label) {
  // A page that listens for the close as this window, and is told of it, keeps the window open.
  const auto raised = raisedEventFor(label, window_events::CloseRequested{});
  const bool heldBack = raised && services_.events->emitHeldBackByWindowListener(
                                      raised->name, raised->payload, raised->filter, label);
  if (!heldBack) desktop_.closeWindow(label);
}

void ShellRunHandler::pageClosedItself(const std::string& label) {
  // The closed view is still inside its own signal handler; its successor comes after.
  desktop_.platform().postToUiThread([handler = std::weak_ptr<ShellRunHandler*>(self_), label] {
    if (auto alive = handler.lock()) (*alive)->replaceClosedView(label);
  });
}

void ShellRunHandler::replaceClosedView(const std::string& label) {
  auto window = openWindows_.find(label);
  if (window == openWindows_.end()) return;  // gone in the meantime
  auto plan = planner_.planAfterPageClosed(window->second, desktop_.userEnvironment());
  if (!plan) {
    errorLine_("The page closed itself, and no new view could be planned: " + plan.error().message);
    return;
  }
  if (auto replaced = desktop_.replaceView(std::move(plan).value()); !replaced) {
    errorLine_("The page closed itself, and no new view could be made: " +
               replaced.error().message);
  }
}

void ShellRunHandler::raise(const RaisedEvent& event) {
  // The shell raises these for whoever listens; a view that cannot take one has nothing the
  // shell could do about it.
  (void)services_.events->emit(event.name, event.payload, event.filter);
}

bool ShellRunHandler::exitRequested(std::optional<int>) { return false; }

void ShellRunHandler::loopEnding() {
  for (const auto& module : app_.modules().modules()) {
    if (module.onExit) module.onExit();
  }
  desktop_.hideAllWindows();
}

}  // namespace marovel
