/*
 * Turns event targets into JSON and back, checking what a page sent on the way in. One table of
 * kinds and names serves writing, parsing and the error text, and hasLabel decides in both
 * directions whether a label takes part. Reading goes from the object to its kind and then to its
 * label, and the first failure ends it with an Error.
 */
#include "bridge/events/event_target.h"

#include <array>
#include <string_view>
#include <utility>

#include "bridge/wire/command_arguments.h"

namespace marovel {
namespace {

using Kind = EventTarget::Kind;

// The array size must match the rows: a row too few leaves an entry holding Any with an empty
// name, which readKind would then match.
constexpr std::array<std::pair<Kind, std::string_view>, 6> kKindNames = {{
    {Kind::Any, "Any"},
    {Kind::AnyLabel, "AnyLabel"},
    {Kind::App, "App"},
    {Kind::Window, "Window"},
    {Kind::Webview, "Webview"},
    {Kind::WebviewWindow, "WebviewWindow"},
}};

std::string_view nameOf(Kind kind) {
  for (const auto& [candidate, name] : kKindNames) {
    if (candidate == kind) return name;
  }
  return "Any";
}

std::string unknownKind(const std::string& name) {
  std::string reason = "unknown variant `" + name + "`, expected one of ";
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (i > 0) reason += ", ";
    reason += "`" + std::string(kKindNames[i].second) + "`";
  }
  return reason;
}

Result<Kind> readKind(const nlohmann::json& value) {
  if (!value.is_string()) {
    return Error{"invalid type: " + std::string(value.type_name()) +
                 ", expected an event target kind"};
  }
  // get_ref throws when the value is not a string, so the type check has to come first. Names
  // match exactly, so "window" is refused.
  const auto& name = value.get_ref<const std::string&>();
  for (const auto& [kind, kindName] : kKindNames) {
    if (name == kindName) return kind;
  }
  return Error{unknownKind(name)};
}

}  // namespace

bool EventTarget::hasLabel() const { return kind != Kind::Any && kind != Kind::App; }

nlohmann::json toJson(const EventTarget& target) {
  nlohmann::json json = {{"kind", nameOf(target.kind)}};
  if (target.hasLabel()) json["label"] = target.label;
  return json;
}

Result<EventTarget> readEventTargetArgument(const nlohmann::json& value) {
  if (!value.is_object()) {
    return Error{"invalid type: " + std::string(value.type_name()) + ", expected an event target"};
  }
  const auto kindValue = value.find("kind");
  if (kindValue == value.end()) return Error{"missing field `kind`"};
  auto kind = readKind(*kindValue);
  if (!kind) return kind.error();
  EventTarget target{*kind, {}};
  // For Any and App a label that was sent is not even looked at, and target.label stays empty.
  if (!target.hasLabel()) return target;
  const auto label = value.find("label");
  if (label == value.end()) return Error{"missing field `label`"};
  auto text = readStringArgument(*label, kMaxEventTargetLabelBytes);
  if (!text) return text.error();
  target.label = std::move(*text);
  return target;
}

}  // namespace marovel
