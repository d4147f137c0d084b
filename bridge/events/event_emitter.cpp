/*
 * Connects page listeners and shell-side handlers with the events raised for them. Both kinds of
 * listener take ids from one counter; page listeners are recorded in the registry, shell handlers
 * in their own table. A raise turns its payload into JSON text, asks the registry which views to
 * deliver to, queues the raise for each live one and then calls the shell handlers.
 */
#include "bridge/events/event_emitter.h"

#include <algorithm>
#include <memory>

#include "bridge/events/event_scripts.h"
#include "bridge/wire/json_text.h"

namespace marovel {

// `deliveries_` is built from the member `views_`, as the parameter has been moved from by then.
// This needs `views_` to stay declared before it.
EventEmitter::EventEmitter(EventViews views, std::uint32_t firstEventId)
    : views_(std::move(views)),
      ids_(firstEventId),
      deliveries_(DeliveryRoute{views_.handOver, views_.later}) {}

Result<std::uint32_t> EventEmitter::listenInPage(const std::string& viewLabel,
                                                 const std::string& event,
                                                 const EventTarget& target,
                                                 std::uint32_t handlerId) {
  const std::uint32_t id = ids_.take();
  // Recorded first so that a page over its limit gets no listener record it would wait on.
  if (auto added = registry_.add(viewLabel, event, EventListener{id, target}); !added) {
    return added.error();
  }
  // What was raised before this listener existed reaches the page before its record does, as
  // it would have had every raise been handed over at once.
  deliveries_.flushNow(viewLabel);
  if (auto handed = views_.handOver(viewLabel, subscriptionScript(event, id, target, handlerId));
      !handed) {
    // The page never got its record, so the registry entry is taken back; otherwise raises would
    // go on naming a listener the page does not know. The id stays used up.
    registry_.remove(event, id);
    return handed.error();
  }
  return id;
}

void EventEmitter::unlisten(const std::string& event, std::uint32_t id) {
  registry_.remove(event, id);
}

std::uint32_t EventEmitter::listenInShell(const std::string& event, const EventTarget& target,
                                          ShellEventHandler handler) {
  const std::uint32_t id = ids_.take();
  handlers_.add(id, event, target, std::move(handler));
  return id;
}

void EventEmitter::unlistenInShell(std::uint32_t id) { handlers_.remove(id); }

Result<void> EventEmitter::emit(const std::string& event, const nlohmann::json& payload,
                                const EventFilter& filter) {
  // One shared string serves every view and the shell handlers, so the payload is serialized once
  // however many listen.
  const auto payloadJson = std::make_shared<const std::string>(jsonText(payload));
  for (auto& delivery : registry_.deliveries(event, filter)) {
    if (!views_.isLive(delivery.viewLabel)) continue;
    auto queued = deliveries_.queue(delivery.viewLabel,
                                    BatchedRaise{event, payloadJson, std::move(delivery.ids)});
    // Views earlier in the loop keep the raise already queued for them; nothing is undone.
    if (!queued) return queued;
  }
  handlers_.call(event, filter, payloadJson);
  return success();
}

Result<void> EventEmitter::emitToAll(const std::string& event, const nlohmann::json& payload) {
  return emit(event, payload, event_filters::ToAll{});
}

Result<void> EventEmitter::emitTo(const EventTarget& target, const std::string& event,
                                  const nlohmann::json& payload) {
  return emit(event, payload, filterForTarget(target));
}

Result<void> EventEmitter::emitToWindow(const std::string& windowLabel, const std::string& event,
                                        const nlohmann::json& payload) {
  return emit(event, payload, event_filters::ToWindow{windowLabel});
}

bool EventEmitter::pageListensAsWindow(const std::string& event,
                                       const std::string& windowLabel) const {
  return registry_.listensAsWindow(event, windowLabel);
}

// Differs from emit in that a view refusing its delivery is skipped, so the remaining views and
// the shell handlers still get the event.
bool EventEmitter::emitHeldBackByWindowListener(const std::string& event,
                                                const nlohmann::json& payload,
                                                const EventFilter& filter,
                                                const std::string& windowLabel) {
  using Kind = EventTarget::Kind;
  const auto payloadJson = std::make_shared<const std::string>(jsonText(payload));
  bool heldBack = false;
  for (const auto& delivery : registry_.deliveries(event, filter)) {
    if (!views_.isLive(delivery.viewLabel)) continue;
    // The ids are not moved out as in emit, because the check below reads them again.
    if (!deliveries_.queue(delivery.viewLabel, BatchedRaise{event, payloadJson, delivery.ids})) {
      continue;
    }
    for (const auto& listener : registry_.listenersOf(delivery.viewLabel, event)) {
      // A view may be handed a raise that some of its listeners do not pass, so listening as the
      // window is not enough: the listener's id must also be in this delivery. A Webview listener
      // with the same label does not count.
      const bool asWindow =
          (listener.target.kind == Kind::Window || listener.target.kind == Kind::WebviewWindow) &&
          listener.target.label == windowLabel;
      if (asWindow &&
          std::find(delivery.ids.begin(), delivery.ids.end(), listener.id) != delivery.ids.end()) {
        // The loop goes on after a match, since the other views still need their deliveries.
        heldBack = true;
      }
    }
  }
  handlers_.call(event, filter, payloadJson);
  return heldBack;
}

void EventEmitter::forgetView(const std::string& viewLabel) {
  // Clearing the registry stops later raises from finding the old listeners; clearing the queue
  // keeps raises meant for the old document from reaching the one that replaces it.
  registry_.forgetView(viewLabel);
  deliveries_.forgetView(viewLabel);
}

std::size_t EventEmitter::queuedDeliveryBytes(const std::string& viewLabel) const {
  return deliveries_.queuedBytes(viewLabel);
}

}  // namespace marovel
