#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"
#include "bridge/events/event_filter.h"
#include "bridge/events/event_target.h"

namespace marovel {

// One page listener as the shell keeps it.
struct EventListener {
  std::uint32_t id = 0;
  EventTarget target;
  bool operator==(const EventListener&) const = default;
};

// A view with an entry for a raised event, and the ids of its listeners that the filter let
// through (possibly none), in the order they were registered.
struct EventDelivery {
  std::string viewLabel;
  std::vector<std::uint32_t> ids;
  bool operator==(const EventDelivery&) const = default;
};

// The page listeners of every view: view label, then event name, then listeners. An event
// name's entry goes when its last listener does. Any thread; one lock guards it all.
class EventListenerRegistry {
 public:
  // A page may hold this many listeners at once; more would only cost the shell memory.
  static constexpr std::size_t kMaxListenersPerView = 10000;

  Result<void> add(const std::string& viewLabel, const std::string& event, EventListener listener);
  // Removes the listeners with `id` under `event`, in every view. An unknown id changes nothing.
  void remove(const std::string& event, std::uint32_t id);
  // Forgets every listener of the view: its document is gone, and with it the callbacks the
  // listeners stood for.
  void forgetView(const std::string& viewLabel);

  // Views in label order.
  std::vector<EventDelivery> deliveries(const std::string& event, const EventFilter& filter) const;
  // Whether any view listens for `event` as the window `windowLabel`: with target "Window" or
  // "WebviewWindow" and that label.
  bool listensAsWindow(const std::string& event, const std::string& windowLabel) const;
  // The listeners of one view for one event, in registration order.
  std::vector<EventListener> listenersOf(const std::string& viewLabel,
                                         const std::string& event) const;
  bool empty() const;

 private:
  using ViewListeners = std::map<std::string, std::vector<EventListener>>;

  mutable std::mutex mutex_;
  std::map<std::string, ViewListeners> views_;
};

}  // namespace marovel
