/*
 * Turns a window's settings into a plan: resolved view options, page scripts and the callbacks the
 * view will call. The callbacks do not own what they use; they refer to the bridge receiver held
 * by the planner and to the application's workers, assets and services, so these must stay alive
 * as long as a plan is in use. The first successful resolution of options also creates the
 * permission gate and the receiver, which later plans reuse. Load recovery, by contrast, is made
 * anew for each plan.
 */
#include "app/window_planner.h"

#include <functional>
#include <utility>

#include "bridge/channels/channel.h"
#include "bridge/channels/channel_data_queue.h"
#include "bridge/gate/permission_data.h"
#include "bridge/page_scripts/script_assembly.h"
#include "bridge/wire/bridge_names.h"
#include "resources/local_origin.h"
#include "resources/packaged_assets.h"
#include "window/shell_pages.h"

namespace marovel {
namespace {

// The returned function shares ownership of the queue but only refers to the platform. JSON and
// byte results are moved out and sent on the callback's channel; a response of another kind sends
// nothing.
ViewChannelSend channelSender(ShellPlatform& platform, std::shared_ptr<ChannelDataQueue> queue) {
  return [&platform, queue = std::move(queue)](const std::string& viewLabel,
                                               std::uint32_t callbackId, InvokeResponse result) {
    ChannelTarget target{&platform, queue, viewLabel};
    if (auto* json = std::get_if<InvokeSuccessJson>(&result)) {
      sendOnCallbackChannel(target, callbackId, ChannelJson{std::move(json->jsonText)});
    } else if (auto* bytes = std::get_if<InvokeSuccessBytes>(&result)) {
      sendOnCallbackChannel(target, callbackId, RawBytes{std::move(bytes->bytes)});
    }
  };
}

}  // namespace

WindowPlanner::WindowPlanner(WindowPlannerParts parts) : parts_(std::move(parts)) {}

// Members are destroyed in reverse order of declaration, so the receiver goes before the gate it
// was given.
WindowPlanner::~WindowPlanner() = default;

Result<WindowPlan> WindowPlanner::plan(const WindowSettings& window,
                                       const UserEnvironment& environment) {
  const ApplicationSettings& settings = parts_.app.settings();
  // Resolved before anything else, so a window whose options fail leaves the bridge unmade.
  auto options = resolveBrowserViewOptions(window, settings, environment);
  if (!options) return options.error();

  WindowPlan plan;
  plan.window = window;
  plan.defaultIcon = settings.defaultWindowIcon;
  plan.ipcDefinitionScript = windowIpcScript(parts_.platform.pageScriptOsName());
  plan.scripts = assembleViewScripts(parts_.app.invokeScript(), scriptOptions(*options));
  plan.schemes.emplace(kLocalOriginScheme, localOriginHandler(options->pageOrigin));
  // The receiver sits on the heap and is never replaced, so the references bound into this plan
  // stay good when further windows are planned.
  BridgeReceiver& receiver = bridge();
  plan.schemes.emplace(kBridgeScheme,
                       std::bind_front(&BridgeReceiver::handleSchemeRequest, std::cref(receiver)));
  plan.messageHandlerName = std::string(kBridgeMessageHandler);
  plan.messageHandlerWorld = std::string(kBridgeScriptWorld);
  plan.relayScript = ipcRelayScript();
  plan.postedMessage = std::bind_front(&BridgeReceiver::handlePostedMessage, std::cref(receiver));
  // The one route by which a document's end reaches the shell: its key-mismatch count, the
  // channel data it left unfetched, and its listeners, one of which could otherwise hold the
  // window open for ever.
  plan.documentEnded = [&receiver, &services = parts_.services](const std::string& viewLabel) {
    receiver.documentChanged(viewLabel);
    services.channels->dropView(viewLabel);
    services.events->forgetView(viewLabel);
  };
  plan.events = parts_.events;
  plan.pageClosed = parts_.pageClosed;
  plan.scriptlessPages = {std::string(kShellPagePattern)};
  // One recovery object serves both the page handler and the plan, so what happens through either
  // is seen by the other. The handler takes its copy of the pointer before the plan receives the
  // original by move.
  auto recovery = std::make_shared<LoadRecovery>(LoadRecoveryParts{
      .startAddress = options->startAddress.text,
      .serviceAddress = settings.frontendAddress ? settings.frontendAddress->text : "",
      .log = parts_.errorLine});
  plan.shellPages = [recovery](const std::string&, SchemeRequest request, SchemeResponder respond) {
    respond(recovery->serveShellPage(request));
  };
  plan.recovery = std::move(recovery);
  // Comes last because the scripts, the origin handler and the recovery above all read from the
  // options.
  plan.view = std::move(options).value();
  return plan;
}

// Only the start address differs from an ordinary plan. It is swapped after the recovery was
// built, so the recovery still knows the window's real address.
Result<WindowPlan> WindowPlanner::planAfterPageClosed(const WindowSettings& window,
                                                      const UserEnvironment& environment) {
  // The local variable hides the method of the same name, hence the explicit `this`.
  auto plan = this->plan(window, environment);
  if (!plan) return plan;
  auto screen = parseAbsoluteUrl(plan->recovery->pageClosedItself());
  if (!screen) return screen.error();
  plan->view.startAddress = std::move(screen).value();
  return plan;
}

BridgeReceiver& WindowPlanner::bridge() {
  if (bridge_) return *bridge_;
  Application& app = parts_.app;
  const auto& permissions = app.settings().permissionData;
  // Settings without permission data give the gate an empty grant table instead of a null
  // dereference.
  gate_ = std::make_unique<PermissionGate>(permissions ? permissions->grants : GrantTable{});
  OriginContext origins{app.settings().frontendAddress, std::string(kLocalOriginScheme), {}};
  ShellPlatform& platform = parts_.platform;
  bridge_ = std::make_unique<BridgeReceiver>(
      BridgeReceiverParts{platform, app.modules(), *gate_, app.invokeKey(), std::move(origins),
                          [&platform](const std::string& viewLabel) -> std::optional<std::string> {
                            // Each window holds one view, under the window's own label.
                            if (!platform.hasView(viewLabel)) return std::nullopt;
                            return viewLabel;
                          },
                          channelSender(platform, parts_.services.channels), parts_.errorLine,
                          [events = parts_.services.events](const std::string& viewLabel) {
                            return events ? events->queuedDeliveryBytes(viewLabel) : 0;
                          },
                          app.workers().submitter()});
  return *bridge_;
}

ViewScriptOptions WindowPlanner::scriptOptions(const BrowserViewOptions& options) const {
  ViewScriptOptions scripts;
  // Window and view share one label: options labelled "main" give "main" for both, matching the
  // lookup the bridge uses.
  scripts.windowLabel = options.label;
  scripts.viewLabel = options.label;
  scripts.freezePrototype = parts_.app.settings().security.freezeObjectPrototype;
  scripts.useHttpsScheme = options.useHttpsScheme;
  scripts.osName = std::string(parts_.platform.pageScriptOsName());
  for (const auto& module : parts_.app.modules().modules()) {
    // Scripts keep the order of the module list; modules without one are skipped.
    if (module.pageScript) scripts.moduleScripts.push_back(*module.pageScript);
  }
  return scripts;
}

// The handler may be called many times, so each task gets its own copy of the page origin, while
// the request and responder are moved in. The assets are reached by pointer into the application's
// settings.
SchemeHandler WindowPlanner::localOriginHandler(std::string pageOrigin) const {
  return [&workers = parts_.app.workers(), assets = &parts_.app.settings().assets,
          pageOrigin = std::move(pageOrigin)](const std::string&, SchemeRequest request,
                                              SchemeResponder respond) {
    // Assets are looked up (and would be decompressed) off the UI thread.
    workers.submit(
        [assets, pageOrigin, request = std::move(request), respond = std::move(respond)] {
          // Runs on a worker thread, which a SchemeResponder allows.
          respond(serveLocalOrigin(*assets, request, kLocalOriginScheme, pageOrigin));
        });
  };
}

}  // namespace marovel
