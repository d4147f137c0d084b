#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace marovel {

// Whom an event is addressed to, or whom a listener listens as. Serialised with the kind's
// name under "kind" and, for the kinds that name something, its label under "label".
struct EventTarget {
  enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };

  Kind kind = Kind::Any;
  std::string label;  // AnyLabel, Window, Webview and WebviewWindow only

  static EventTarget any() { return {Kind::Any, {}}; }
  static EventTarget app() { return {Kind::App, {}}; }
  static EventTarget labelled(Kind kind, std::string label) { return {kind, std::move(label)}; }

  bool hasLabel() const;
  bool operator==(const EventTarget&) const = default;
};

nlohmann::json toJson(const EventTarget& target);

// The longest label a page's target may carry, in bytes. Labels name windows and views, and a
// listener keeps its target for as long as it listens, in the shell and in the page.
inline constexpr std::size_t kMaxEventTargetLabelBytes = 4096;

// Reads a target a page sent: an object whose "kind" names one of the six kinds and, for the
// labelled kinds, whose "label" is a string of at most kMaxEventTargetLabelBytes (a longer one
// is refused before it is copied). Other keys are ignored. The error's message is
// the reason the page reads.
Result<EventTarget> readEventTargetArgument(const nlohmann::json& value);

}  // namespace marovel
