/*
 * Turns page calls for the event commands into calls on one shared EventEmitter. The run handler
 * picks a function by command name; that function reads its arguments from the body, stops at the
 * first one it cannot read, and returns JSON or an error. Only then does answer() speak to the
 * responder, so the command functions never reply themselves and each path through the handler
 * ends in one reply.
 */
#include "bridge/modules/event_module.h"

#include <utility>

#include "bridge/events/event_name.h"
#include "bridge/wire/command_arguments.h"

namespace marovel {
namespace {

const ArgumentReader<std::string> kEventName = &readEventNameArgument;
const ArgumentReader<EventTarget> kEventTarget = &readEventTargetArgument;

// An error goes out as its message text alone. A success goes out as dumped JSON, so a listener id
// of 7 becomes `7` and a null result becomes `null`.
void answer(const CommandCall& call, const Result<nlohmann::json>& result) {
  if (!result) {
    call.responder.fail(result.error().message);
    return;
  }
  call.responder.respond(InvokeSuccessJson{result->dump()});
}

Result<nlohmann::json> listen(EventEmitter& events, const CommandCall& call) {
  const CommandArguments arguments(call.command, call.body);
  auto event = arguments.required("event", kEventName);
  if (!event) return event.error();
  auto target = arguments.required("target", kEventTarget);
  if (!target) return target.error();
  auto handler = arguments.required<std::uint32_t>("handler");
  if (!handler) return handler.error();
  // The view label comes from the call, not from the body, so arguments cannot register the
  // handler under a different view.
  auto id = events.listenInPage(call.viewLabel, *event, *target, *handler);
  if (!id) return id.error();
  return nlohmann::json(*id);
}

Result<nlohmann::json> unlisten(EventEmitter& events, const CommandCall& call) {
  const CommandArguments arguments(call.command, call.body);
  auto event = arguments.required("event", kEventName);
  if (!event) return event.error();
  auto id = arguments.required<std::uint32_t>("eventId");
  if (!id) return id.error();
  // Nothing is read back from the emitter, so the reply is null whether or not the id matched a
  // listener.
  events.unlisten(*event, *id);
  return nlohmann::json(nullptr);
}

Result<nlohmann::json> emit(EventEmitter& events, const CommandCall& call) {
  const CommandArguments arguments(call.command, call.body);
  auto event = arguments.required("event", kEventName);
  if (!event) return event.error();
  const nlohmann::json none;
  const nlohmann::json* payload = arguments.anyValue("payload");
  // A missing payload is raised as JSON null. Both arms of the conditional are const lvalues, so
  // choosing between them copies nothing.
  auto raised = events.emitToAll(*event, payload != nullptr ? *payload : none);
  if (!raised) return raised.error();
  return nlohmann::json(nullptr);
}

Result<nlohmann::json> emitTo(EventEmitter& events, const CommandCall& call) {
  const CommandArguments arguments(call.command, call.body);
  // Target is read before event here, so when both are bad the page hears about the target.
  auto target = arguments.required("target", kEventTarget);
  if (!target) return target.error();
  auto event = arguments.required("event", kEventName);
  if (!event) return event.error();
  const nlohmann::json none;
  const nlohmann::json* payload = arguments.anyValue("payload");
  auto raised = events.emitTo(*target, *event, payload != nullptr ? *payload : none);
  if (!raised) return raised.error();
  return nlohmann::json(nullptr);
}

}  // namespace

Module makeEventModule(std::vector<std::string> commands, std::string pageScript,
                       std::shared_ptr<EventEmitter> events) {
  Module module;
  module.name = "event";
  module.commands = std::move(commands);
  module.pageScript = std::move(pageScript);
  // The closure shares ownership of the emitter, which therefore lives at least as long as this
  // handler or a copy of it.
  module.run = [events = std::move(events)](CommandCall call) {
    if (call.command == "listen") return answer(call, listen(*events, call));
    if (call.command == "unlisten") return answer(call, unlisten(*events, call));
    if (call.command == "emit") return answer(call, emit(*events, call));
    if (call.command == "emit_to") return answer(call, emitTo(*events, call));
    call.responder.fail("command plugin:event|" + call.command + " is not available in this build");
  };
  return module;
}

}  // namespace marovel
