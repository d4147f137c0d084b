/*
 * Decides whether a raised event reaches a listener by comparing the event's filter with the
 * target the listener registered with. The answers that need no label come first, then kind and
 * label are matched together.
 */
#include "bridge/events/event_filter.h"

#include <initializer_list>

namespace marovel {
namespace {

using Kind = EventTarget::Kind;

bool isOneOf(const EventTarget& listener, std::initializer_list<Kind> kinds,
             const std::string& label) {
  for (const Kind kind : kinds) {
    if (listener.kind == kind) return listener.label == label;
  }
  return false;
}

// Whether an event addressed to `addressed` is meant for a listener registered as `listener`.
bool covers(const EventTarget& addressed, const EventTarget& listener) {
  const std::string& label = addressed.label;
  switch (addressed.kind) {
    case Kind::Any:
      return true;
    case Kind::App:
      return listener.kind == Kind::App;
    // The widest labelled case: an event for AnyLabel `main` also reaches Window, Webview and
    // WebviewWindow listeners labelled `main`.
    case Kind::AnyLabel:
      return isOneOf(listener, {Kind::AnyLabel, Kind::Window, Kind::Webview, Kind::WebviewWindow},
                     label);
    // Window and WebviewWindow are kept apart here: an event for Window `main` does not reach a
    // WebviewWindow listener labelled `main`.
    case Kind::Window:
      return isOneOf(listener, {Kind::AnyLabel, Kind::Window}, label);
    case Kind::Webview:
      return isOneOf(listener, {Kind::AnyLabel, Kind::Webview}, label);
    case Kind::WebviewWindow:
      return isOneOf(listener, {Kind::AnyLabel, Kind::WebviewWindow}, label);
  }
  return false;
}

}  // namespace

EventFilter filterForTarget(const EventTarget& target) {
  if (target.kind == Kind::Any) return event_filters::ToAll{};
  return event_filters::ToTarget{target};
}

bool passes(const EventFilter& filter, const EventTarget& listener) {
  if (std::holds_alternative<event_filters::ToAll>(filter)) return true;
  // Has to come before covers, which does not match listeners of kind Any when the event is
  // addressed to a narrower kind.
  if (listener.kind == Kind::Any) return true;
  if (const auto* toTarget = std::get_if<event_filters::ToTarget>(&filter)) {
    return covers(toTarget->target, listener);
  }
  const auto& window = std::get<event_filters::ToWindow>(filter);
  // AnyLabel listeners are left out, unlike with a ToTarget filter addressed to a Window.
  return isOneOf(listener, {Kind::Window, Kind::WebviewWindow}, window.label);
}

}  // namespace marovel
