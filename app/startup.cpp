/*
 * Carries the process from the claim of the desk to its exit status. A second start ends before
 * anything is built; otherwise the invoke key and the script rendered from it come first, then the
 * settings, and all three are moved into the application object. Modules are registered against
 * that object and initialised together, and the event loop then runs with a handler that refers to
 * it. A failed claim is only logged, while a failure in a later step ends the process instead of
 * returning to the caller.
 */
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/application.h"
#include "app/automation_request.h"
#include "app/fatal_stop.h"
#include "app/invoke_key.h"
#include "app/remote_inspection.h"
#include "app/run_handler.h"
#include "app/settings_thread.h"
#include "app/shell_modules.h"
#include "app/start_hooks.h"
#include "bridge/gate/permission_data.h"
#include "bridge/page_scripts/script_assembly.h"
#include "bridge/wire/bridge_names.h"
#include "settings/application_settings.h"

namespace marovel {
namespace {

[[noreturn]] void startFailed(const Error& error) {
  fatalStop(std::string(kStartFailedText) + ": " + error.message);
}

// The settings thread builds the record; a failure there is fatal on that thread, so the line
// names it.
ApplicationSettings assembleSettings(const BuildVariant& variant, const StartHooks& hooks) {
  auto produced = produceOnSettingsThread<ApplicationSettings>([&] {
    auto settings = makeApplicationSettings(variant.serviceAddress);
    if (!settings) fatalStop(settings.error().message);
    ApplicationSettings record = std::move(settings).value();
    auto permissions = permissionDataFor(hooks);
    if (!permissions) fatalStop(permissions.error().message);
    record.permissionData = std::move(permissions).value();
    return record;
  });
  if (!produced) fatalStop(produced.error().message);
  // A run that reports no error can still come back without a record; stopping here keeps the
  // dereference below from reading an empty result.
  if (!produced.value()) settingsLostStop(kSettingsThreadName);
  return std::move(*produced.value());
}

// An unset variable gives nullopt, one set to nothing gives an empty view. The view points into
// the process environment and is no copy, so it holds only until that variable is changed.
std::optional<std::string_view> environmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

bool handOverToRunningDesk(DesktopBackend& desktop, const ErrorLineSink& log) {
  auto claim = desktop.claimInstance();
  if (!claim) {
    log("Marovel Pelto runs without its one-desk guard: " + claim.error().message);
    return false;
  }
  switch (*claim) {
    case InstanceClaim::PresentedTheRunningOne:
      log("Marovel Pelto is already running; its window was brought to the front");
      return true;
    case InstanceClaim::TookOver:
      log("The Marovel Pelto that held the desk did not answer; this start took its place");
      return false;
    case InstanceClaim::First:
      break;
  }
  return false;
}

StartedApplication startApplication(const BuildVariant& variant, std::vector<std::string> arguments,
                                    DesktopBackend& desktop, const StartHooks& hooks) {
  // Decided while `arguments` is still whole: the vector is moved into the application further
  // down.
  const AutomationDecision automation = decideAutomation(
      variant.automationBuiltIn, arguments, environmentValue(kInspectorServerVariable));
  if (automation.refusal) writeLineToStandardError(*automation.refusal);
  closeRemoteInspection(automation.enabled);
  auto invokeKey = makeInvokeKey(
      [&desktop](std::span<std::uint8_t> bytes) { return desktop.fillWithSystemRandom(bytes); });
  if (!invokeKey) startFailed(invokeKey.error());
  // Has to come before the application is constructed, since that moves the key out of
  // `invokeKey`.
  std::string invokeScript = renderInvokeScript(
      invokeKey.value(), desktop.platform().pageScriptOsName(), kChannelFetchCommand);

  ApplicationSettings settings = assembleSettings(variant, hooks);
  settings.drivenByAutomation = automation.enabled;
  auto app = std::make_unique<Application>(std::move(settings), std::move(invokeKey).value(),
                                           std::move(invokeScript), std::move(arguments));

  if (auto loop = desktop.createEventLoop(); !loop) startFailed(loop.error());

  auto services = registerShellModules(*app, desktop.platform());
  if (!services) startFailed(services.error());
  // Hook modules are handed the services that the shell's own registration returned, so they
  // cannot go first; they must also be in place before initialiseAll, which runs once for the
  // whole set.
  for (const auto& registerModule : hooks.modules) {
    if (auto registered = registerModule(*app, desktop.platform(), *services); !registered) {
      startFailed(registered.error());
    }
  }
  if (auto initialised = app->modules().initialiseAll(app->settings().moduleSettings);
      !initialised) {
    startFailed(initialised.error());
  }
  app->recordMainThread();
  return StartedApplication{std::move(app), std::move(services).value()};
}

void runMainSequence(const BuildVariant& variant, std::vector<std::string> arguments,
                     DesktopBackend& desktop, const StartHooks& hooks) {
  // A second start touches neither the settings nor the profile.
  if (handOverToRunningDesk(desktop, writeLineToStandardError)) {
    // _Exit flushes no stdio buffers, so text still waiting for standard output would be lost
    // without this.
    std::fflush(stdout);
    std::_Exit(0);
  }
  auto started = startApplication(variant, std::move(arguments), desktop, hooks);
  ShellRunHandler handler(*started.app, desktop, started.services);
  const int status = desktop.runEventLoop(handler);
  // Windows, views and workers may still refer to the application: end here, with it alive.
  std::fflush(stdout);
  std::_Exit(status);
}

}  // namespace marovel
