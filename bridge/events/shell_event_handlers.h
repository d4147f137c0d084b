#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/events/event_filter.h"
#include "bridge/events/event_target.h"

namespace marovel {

// What a shell-side handler is called with: the event, the handler's own event id and the
// payload's JSON text.
struct ShellEvent {
  std::string name;
  std::uint32_t id = 0;
  std::string payloadJson;
};

using ShellEventHandler = std::function<void(const ShellEvent& event)>;

// The shell's own in-process listeners. Handlers run on the thread that raised the event. A
// raise that comes while handlers run (one of them raising, or another thread) does not call
// into them again at once: its calls wait in a queue and are made, in order, by the thread
// already running handlers once those return. A handler may add and remove handlers.
class ShellEventHandlers {
 public:
  void add(std::uint32_t id, std::string event, EventTarget target, ShellEventHandler handler);
  void remove(std::uint32_t id);

  // Calls every handler for `event` whose target `filter` lets through, in id order. The
  // payload is shared, not copied, until a handler is found for it: a raise no handler takes
  // costs nothing in proportion to its payload.
  void call(const std::string& event, const EventFilter& filter,
            std::shared_ptr<const std::string> payloadJson);

 private:
  struct Entry {
    std::string event;
    EventTarget target;
    std::shared_ptr<const ShellEventHandler> handler;
  };
  struct Raise {
    std::string event;
    EventFilter filter;
    std::shared_ptr<const std::string> payloadJson;
  };
  struct Call {
    std::shared_ptr<const ShellEventHandler> handler;
    ShellEvent event;
  };

  // mutex_ must be held.
  std::vector<Call> matchingLocked(const Raise& raise) const;

  std::mutex mutex_;
  std::map<std::uint32_t, Entry> handlers_;
  std::deque<Raise> queued_;
  bool running_ = false;
};

}  // namespace marovel
