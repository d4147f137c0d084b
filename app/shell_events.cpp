/*
 * Turns window events into the named JSON events that pages receive. raisedEventFor visits the
 * event with Translate, whose overload for its kind picks the name, builds the payload and hands
 * both to toWindow or toLabel, which decide who hears it. The two creation events skip that path
 * and go to everyone. Nothing is emitted here: the caller gets a RaisedEvent back and has to pass
 * it on.
 */
#include "app/shell_events.h"

namespace marovel {
namespace {

using nlohmann::json;
namespace we = window_events;

// The JSON library reads a braced list made up of pairs that start with a string as an object, so
// a size of 800 by 600 becomes {"width":800,"height":600}.
json sizeJson(const PhysicalSize& size) { return {{"width", size.width}, {"height", size.height}}; }

json pointJson(const PhysicalPoint& point) { return {{"x", point.x}, {"y", point.y}}; }

// Builds the raised event for each kind of window event.
struct Translate {
  // A reference is enough because raisedEventFor makes the visitor for a single std::visit call
  // and then drops it.
  const std::string& label;

  RaisedEvent toWindow(std::string_view name, json payload) const {
    return {std::string(name), std::move(payload), event_filters::ToWindow{label}};
  }
  RaisedEvent toLabel(std::string_view name, json payload) const {
    return {std::string(name), std::move(payload),
            event_filters::ToTarget{EventTarget::labelled(EventTarget::Kind::AnyLabel, label)}};
  }

  std::optional<RaisedEvent> operator()(const we::Resized& e) const {
    return toWindow(shell_events::kResize, sizeJson(e.size));
  }
  std::optional<RaisedEvent> operator()(const we::Moved& e) const {
    return toWindow(shell_events::kMove, {{"x", e.position.x}, {"y", e.position.y}});
  }
  std::optional<RaisedEvent> operator()(const we::CloseRequested&) const {
    // The nullptr becomes a JSON null payload, as the name and the filter already say everything.
    return toWindow(shell_events::kCloseRequested, nullptr);
  }
  std::optional<RaisedEvent> operator()(const we::Destroyed&) const {
    return toWindow(shell_events::kDestroyed, nullptr);
  }
  std::optional<RaisedEvent> operator()(const we::Focused& e) const {
    return toWindow(e.focused ? shell_events::kFocus : shell_events::kBlur, nullptr);
  }
  std::optional<RaisedEvent> operator()(const we::ScaleFactorChanged& e) const {
    return toWindow(shell_events::kScaleChange,
                    {{"scaleFactor", e.scaleFactor}, {"size", sizeJson(e.size)}});
  }
  std::optional<RaisedEvent> operator()(const we::ThemeChanged& e) const {
    return toWindow(shell_events::kThemeChanged, themeName(e.theme));
  }
  std::optional<RaisedEvent> operator()(const we::DragEnter& e) const {
    return toLabel(shell_events::kDragEnter,
                   {{"paths", e.paths}, {"position", pointJson(e.position)}});
  }
  std::optional<RaisedEvent> operator()(const we::DragOver& e) const {
    return toLabel(shell_events::kDragOver, {{"position", pointJson(e.position)}});
  }
  std::optional<RaisedEvent> operator()(const we::DragDrop& e) const {
    return toLabel(shell_events::kDragDrop,
                   {{"paths", e.paths}, {"position", pointJson(e.position)}});
  }
  std::optional<RaisedEvent> operator()(const we::DragLeave&) const {
    return toLabel(shell_events::kDragLeave, nullptr);
  }
};

}  // namespace

std::optional<RaisedEvent> raisedEventFor(const std::string& windowLabel,
                                          const WindowEvent& event) {
  // std::visit needs a matching call for every alternative, so a new kind of WindowEvent does not
  // compile until Translate has an overload that accepts it.
  return std::visit(Translate{windowLabel}, event);
}

RaisedEvent windowCreatedEvent(const std::string& label) {
  return {std::string(shell_events::kWindowCreated), {{"label", label}}, event_filters::ToAll{}};
}

RaisedEvent webviewCreatedEvent(const std::string& label) {
  return {std::string(shell_events::kWebviewCreated), {{"label", label}}, event_filters::ToAll{}};
}

}  // namespace marovel
