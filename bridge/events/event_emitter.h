#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "bridge/events/event_filter.h"
#include "bridge/events/event_id_counter.h"
#include "bridge/events/event_registry.h"
#include "bridge/events/event_target.h"
#include "bridge/events/shell_event_handlers.h"
#include "bridge/events/view_deliveries.h"

namespace marovel {

// The views as events reach them.
struct EventViews {
  // UI thread. Whether the view exists and shows pages; events pass views that do not.
  std::function<bool(const std::string& viewLabel)> isLive;
  // Hands a script to the view for evaluation; fails when the view cannot take it.
  std::function<Result<void>(const std::string& viewLabel, std::string script)> handOver;
  // Runs a task on a later turn of the UI thread's loop, where raises are gathered into one
  // delivery per view. Empty: every raise is handed over at once, as a script of its own.
  std::function<void(std::function<void()> task)> later;
};

// Events to and from pages: the page listeners of every view, the shell's own handlers, the
// one id counter they share, and raising an event to all of them. Listening and raising run on
// the UI thread, where the views live; the registry and the counter may be read from any.
class EventEmitter {
 public:
  explicit EventEmitter(EventViews views, std::uint32_t firstEventId = 0);

  // `listen` from a page of view `viewLabel`: takes the next id, records the listener in the
  // page and then in the registry. Returns the id.
  Result<std::uint32_t> listenInPage(const std::string& viewLabel, const std::string& event,
                                     const EventTarget& target, std::uint32_t handlerId);
  // `unlisten`: removes the listener `id` of `event` from every view. The page drops its own
  // callback.
  void unlisten(const std::string& event, std::uint32_t id);

  // A shell-side handler, called for every raise of `event` that `target` passes.
  std::uint32_t listenInShell(const std::string& event, const EventTarget& target,
                              ShellEventHandler handler);
  void unlistenInShell(std::uint32_t id);

  // Delivers the event to every live view with listeners for it (even when none of them passes
  // the filter), then to the shell-side handlers. Page deliveries wait for the next turn of the
  // loop, gathered per view with the raises before them (see ViewDeliveries). A view that
  // cannot take the delivery (one with too much waiting) stops the raise with its failure; the
  // shell-side handlers are then not called.
  Result<void> emit(const std::string& event, const nlohmann::json& payload,
                    const EventFilter& filter);
  Result<void> emitToAll(const std::string& event, const nlohmann::json& payload);
  Result<void> emitTo(const EventTarget& target, const std::string& event,
                      const nlohmann::json& payload);
  Result<void> emitToWindow(const std::string& windowLabel, const std::string& event,
                            const nlohmann::json& payload);

  // Whether a page listens for `event` as the window `windowLabel` ("Window" or
  // "WebviewWindow" with that label).
  bool pageListensAsWindow(const std::string& event, const std::string& windowLabel) const;
  // Emits `event` as `emit` does and says whether a page holds it back for window
  // `windowLabel`: one that listens as that window ("Window" or "WebviewWindow" with that label)
  // and was handed the delivery. A listener whose view could not take it holds nothing back, so
  // a window never waits on a page that was not told.
  bool emitHeldBackByWindowListener(const std::string& event, const nlohmann::json& payload,
                                    const EventFilter& filter, const std::string& windowLabel);
  // The view's document is gone (replaced, or the view destroyed): its listeners go with it,
  // and so do the deliveries still waiting for it.
  void forgetView(const std::string& viewLabel);
  // The bytes of deliveries waiting for the view's next turn.
  std::size_t queuedDeliveryBytes(const std::string& viewLabel) const;

  const EventListenerRegistry& registry() const { return registry_; }

 private:
  EventViews views_;
  EventIdCounter ids_;
  EventListenerRegistry registry_;
  ViewDeliveries deliveries_;
  ShellEventHandlers handlers_;
};

}  // namespace marovel
