#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/application.h"
#include "app/fatal_stop.h"
#include "app/invoke_key.h"
#include "app/run_handler.h"
#include "app/settings/application_settings.h"
#include "app/settings_thread.h"
#include "bridge/builtin_modules.h"
#include "bridge/channel_data_queue.h"
#include "bridge/channel_module.h"
#include "bridge/module_commands.h"
#include "bridge/permission_data.h"
#include "bridge/permission_gate.h"
#include "bridge/script_assembly.h"

namespace marovel {
namespace {

constexpr std::string_view kOsName = "linux";

[[noreturn]] void startFailed(const Error& error) {
  fatalStop(std::string(kStartFailedText) + ": " + error.message);
}

// The settings thread builds the record; a failure there is fatal on that thread, so the line
// names it.
ApplicationSettings assembleSettings(const BuildVariant& variant) {
  auto produced = produceOnSettingsThread<ApplicationSettings>([&] {
    auto settings = makeApplicationSettings(variant.serviceAddress);
    if (!settings) fatalStop(settings.error().message);
    ApplicationSettings record = std::move(settings).value();
    record.permissionData = makeShippedPermissionData();
    return record;
  });
  if (!produced) fatalStop(produced.error().message);
  if (!produced.value()) settingsLostStop(kSettingsThreadName);
  return std::move(*produced.value());
}

void registerOrFail(Application& app, Module module) {
  if (auto registered =
          app.modules().registerModule(std::move(module), app.settings().moduleSettings);
      !registered) {
    startFailed(registered.error());
  }
}

}  // namespace

void runMainSequence(const BuildVariant& variant, std::vector<std::string> arguments,
                     DesktopBackend& desktop) {
  auto invokeKey = makeInvokeKey();
  if (!invokeKey) startFailed(invokeKey.error());
  std::string invokeScript = renderInvokeScript(invokeKey.value(), kOsName, kChannelFetchCommand);

  Application app(assembleSettings(variant), std::move(invokeKey).value(), std::move(invokeScript));

  if (auto loop = desktop.createEventLoop(); !loop) startFailed(loop.error());

  for (auto& module : makeBuiltinModules([](std::string_view name) { return commandsOf(name); })) {
    registerOrFail(app, std::move(module));
  }

  auto queue = std::make_shared<ChannelDataQueue>();
  app.sharedState().store(std::make_shared<ArgumentList>(ArgumentList{std::move(arguments)}));
  app.sharedState().store(queue);
  registerOrFail(app, makeChannelModule(queue));

  if (auto initialised = app.modules().initialiseAll(app.settings().moduleSettings); !initialised) {
    startFailed(initialised.error());
  }
  app.recordMainThread();

  ShellRunHandler handler(app, desktop);
  const int status = desktop.runEventLoop(handler);
  // Windows, views and workers may still refer to the application: end here, with it alive.
  std::fflush(stdout);
  std::_Exit(status);
}

}  // namespace marovel
