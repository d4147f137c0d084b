/*
 * Keeps page listeners in nested maps, with a vector in registration order under each event name.
 * Each method holds the one mutex for its whole body, and that mutex is not recursive, so none of
 * them may call another. Queries return copies, so a caller works on a snapshot that later changes
 * do not touch.
 */
#include "bridge/events/event_registry.h"

#include <algorithm>

namespace marovel {

Result<void> EventListenerRegistry::add(const std::string& viewLabel, const std::string& event,
                                        EventListener listener) {
  std::lock_guard lock(mutex_);
  ViewListeners& view = views_[viewLabel];
  std::size_t held = 0;
  // The limit counts the view's listeners across all its event names: 6000 under one and 4000
  // under another make 10000, and the next is refused.
  for (const auto& [name, listeners] : view) held += listeners.size();
  if (held >= kMaxListenersPerView) {
    if (view.empty()) views_.erase(viewLabel);
    return Error{"a page may hold at most " + std::to_string(kMaxListenersPerView) +
                 " event listeners"};
  }
  // Ids are not compared here: the same id added twice is kept twice, counts twice towards the
  // limit, and goes in one remove.
  view[event].push_back(std::move(listener));
  return success();
}

void EventListenerRegistry::remove(const std::string& event, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  for (auto view = views_.begin(); view != views_.end();) {
    auto entry = view->second.find(event);
    if (entry != view->second.end()) {
      std::erase_if(entry->second, [id](const EventListener& l) { return l.id == id; });
      if (entry->second.empty()) view->second.erase(entry);
    }
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns. Dropping a
    // view left without events matters because empty() looks only at whether views_ has entries.
    view = view->second.empty() ? views_.erase(view) : std::next(view);
  }
}

void EventListenerRegistry::forgetView(const std::string& viewLabel) {
  std::lock_guard lock(mutex_);
  views_.erase(viewLabel);
}

std::vector<EventDelivery> EventListenerRegistry::deliveries(const std::string& event,
                                                             const EventFilter& filter) const {
  std::lock_guard lock(mutex_);
  std::vector<EventDelivery> found;
  for (const auto& [viewLabel, listeners] : views_) {
    auto entry = listeners.find(event);
    if (entry == listeners.end()) continue;
    EventDelivery delivery{viewLabel, {}};
    for (const auto& listener : entry->second) {
      if (passes(filter, listener.target)) delivery.ids.push_back(listener.id);
    }
    found.push_back(std::move(delivery));
  }
  return found;
}

bool EventListenerRegistry::listensAsWindow(const std::string& event,
                                            const std::string& windowLabel) const {
  using Kind = EventTarget::Kind;
  std::lock_guard lock(mutex_);
  for (const auto& [viewLabel, listeners] : views_) {
    auto entry = listeners.find(event);
    if (entry == listeners.end()) continue;
    // The label alone is not enough: an AnyLabel or Webview target that carries the window's label
    // does not count.
    const bool asWindow =
        std::any_of(entry->second.begin(), entry->second.end(), [&](const EventListener& l) {
          return (l.target.kind == Kind::Window || l.target.kind == Kind::WebviewWindow) &&
                 l.target.label == windowLabel;
        });
    if (asWindow) return true;
  }
  return false;
}

std::vector<EventListener> EventListenerRegistry::listenersOf(const std::string& viewLabel,
                                                              const std::string& event) const {
  std::lock_guard lock(mutex_);
  auto view = views_.find(viewLabel);
  if (view == views_.end()) return {};
  auto entry = view->second.find(event);
  return entry == view->second.end() ? std::vector<EventListener>{} : entry->second;
}

bool EventListenerRegistry::empty() const {
  std::lock_guard lock(mutex_);
  return views_.empty();
}

}  // namespace marovel
