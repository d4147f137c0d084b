#pragma once

#include <string>
#include <variant>

#include "bridge/events/event_target.h"

namespace marovel {

// Which listeners a raised event reaches, by the target each listener registered with.
namespace event_filters {
// Every listener: emit to all, and `emit` from a page.
struct ToAll {};
// Listeners for "Any" and those whose target the addressed target covers: `emit_to`, and the
// drag events (addressed to "AnyLabel" with the window's label).
struct ToTarget {
  EventTarget target;
};
// Listeners for "Any", and for "Window" or "WebviewWindow" with this label: the window's own
// events.
struct ToWindow {
  std::string label;
};
}  // namespace event_filters

using EventFilter =
    std::variant<event_filters::ToAll, event_filters::ToTarget, event_filters::ToWindow>;

// What `emit_to` with `target` filters by: a target of kind "Any" reaches every listener.
EventFilter filterForTarget(const EventTarget& target);

bool passes(const EventFilter& filter, const EventTarget& listener);

}  // namespace marovel
