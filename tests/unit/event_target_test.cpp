/*
 * Checks how an event target is written to and read from JSON, and which listeners a raised event
 * reaches. The reader is tried with valid, malformed and overlong input; after that,
 * filterForTarget turns a target into a filter and passes() is asked about one listener at a time.
 * The last table states who hears what, so a change to the matching rules must show up there as a
 * changed row.
 */
#include "bridge/events/event_target.h"

#include <gtest/gtest.h>

#include "bridge/events/event_filter.h"

namespace marovel {
namespace {

using nlohmann::json;
using Kind = EventTarget::Kind;

EventTarget labelled(Kind kind, const char* label) { return EventTarget::labelled(kind, label); }

TEST(EventTarget, SixKindsWithTheirJsonForm) {
  struct Case {
    EventTarget target;
    const char* json;
  };
  const Case cases[] = {
      {EventTarget::any(), R"({"kind":"Any"})"},
      {labelled(Kind::AnyLabel, "main"), R"({"kind":"AnyLabel","label":"main"})"},
      {EventTarget::app(), R"({"kind":"App"})"},
      {labelled(Kind::Window, "main"), R"({"kind":"Window","label":"main"})"},
      {labelled(Kind::Webview, "main"), R"({"kind":"Webview","label":"main"})"},
      {labelled(Kind::WebviewWindow, "main"), R"({"kind":"WebviewWindow","label":"main"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Comparing text works because nlohmann::json keeps object keys sorted, which puts kind before
    // label. Reading the same text back must give an equal target, so writing and reading undo
    // each other for these kinds.
    EXPECT_EQ(toJson(c.target).dump(), c.json);
    auto read = readEventTargetArgument(json::parse(c.json));
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, c.target);
  }
}

TEST(EventTarget, MalformedTargetsAreRefusedWithAReason) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // The reason names the first thing found wrong: {} lacks both fields, but the refusal speaks of
  // `kind`. Kind names are case-sensitive, so `any` is unknown, and a null label counts as a wrong
  // type, not as a missing field.
  const Case cases[] = {
      {R"("Any")", "invalid type: string, expected an event target"},
      {R"({})", "missing field `kind`"},
      {R"({"kind":1})", "invalid type: number, expected an event target kind"},
      {R"({"kind":"any"})",
       "unknown variant `any`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
       "`WebviewWindow`"},
      {R"({"kind":"Window"})", "missing field `label`"},
      {R"({"kind":"Webview","label":null})", "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto read = readEventTargetArgument(json::parse(c.json));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message, c.reason);
  }
  // Keys beyond the kind's own are ignored.
  EXPECT_EQ(*readEventTargetArgument(json::parse(R"({"kind":"App","label":"x","y":1})")),
            EventTarget::app());
}

TEST(EventTarget, LabelsAreTakenUpToTheLimitAndLongerOnesRefusedNamingIt) {
  const std::string atLimit(kMaxEventTargetLabelBytes, 'w');
  // From a braced list of pairs whose first items are strings, nlohmann::json builds an object, so
  // this is a target with the keys kind and label.
  auto taken = readEventTargetArgument({{"kind", "Window"}, {"label", atLimit}});
  ASSERT_TRUE(taken.ok()) << taken.error().message;
  EXPECT_EQ(taken->label, atLimit);
  for (const char* kind : {"AnyLabel", "Window", "Webview", "WebviewWindow"}) {
    SCOPED_TRACE(kind);
    // One byte over, 4096 + 1 = 4097, must be refused for all four kinds that carry a label.
    auto refused = readEventTargetArgument({{"kind", kind}, {"label", atLimit + "w"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
              "invalid length: a string of 4097 bytes, expected at most 4096 bytes");
  }
  // Kinds without a label never read one, however long.
  EXPECT_EQ(*readEventTargetArgument({{"kind", "Any"}, {"label", atLimit + "w"}}),
            EventTarget::any());
}

// Which of a page's listeners, one per target, each way of raising reaches.
TEST(EventFilter, EachWayOfRaisingReachesItsListeners) {
  // Two labels, main and other, let a row show whether a filter looks at the label, the kind or
  // both. The reached lists below must keep this order, since they are compared as sequences.
  const std::vector<std::pair<const char*, EventTarget>> listeners = {
      {"Any", EventTarget::any()},
      {"AnyLabel main", labelled(Kind::AnyLabel, "main")},
      {"App", EventTarget::app()},
      {"Window main", labelled(Kind::Window, "main")},
      {"Webview main", labelled(Kind::Webview, "main")},
      {"WebviewWindow main", labelled(Kind::WebviewWindow, "main")},
      {"Window other", labelled(Kind::Window, "other")},
      {"AnyLabel other", labelled(Kind::AnyLabel, "other")},
  };
  struct Case {
    const char* raise;
    EventFilter filter;
    std::vector<const char*> reached;
  };
  // Traced for emit_to Window main: Any, AnyLabel main and Window main are reached, but Window
  // other has the wrong label and Webview main the wrong kind. An AnyLabel target drops the test
  // of the kind, yet still skips App, which has no label. ToWindow is not the same as emit_to
  // Window: it adds WebviewWindow main and leaves out AnyLabel main.
  const Case cases[] = {
      {"to all",
       event_filters::ToAll{},
       {"Any", "AnyLabel main", "App", "Window main", "Webview main", "WebviewWindow main",
        "Window other", "AnyLabel other"}},
      {"emit_to Any",
       filterForTarget(EventTarget::any()),
       {"Any", "AnyLabel main", "App", "Window main", "Webview main", "WebviewWindow main",
        "Window other", "AnyLabel other"}},
      {"emit_to AnyLabel main",
       filterForTarget(labelled(Kind::AnyLabel, "main")),
       {"Any", "AnyLabel main", "Window main", "Webview main", "WebviewWindow main"}},
      {"emit_to App", filterForTarget(EventTarget::app()), {"Any", "App"}},
      {"emit_to Window main",
       filterForTarget(labelled(Kind::Window, "main")),
       {"Any", "AnyLabel main", "Window main"}},
      {"emit_to Webview main",
       filterForTarget(labelled(Kind::Webview, "main")),
       {"Any", "AnyLabel main", "Webview main"}},
      {"emit_to WebviewWindow main",
       filterForTarget(labelled(Kind::WebviewWindow, "main")),
       {"Any", "AnyLabel main", "WebviewWindow main"}},
      {"the window events of main",
       event_filters::ToWindow{"main"},
       {"Any", "Window main", "WebviewWindow main"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raise);
    std::vector<const char*> reached;
    for (const auto& [name, target] : listeners) {
      if (passes(c.filter, target)) reached.push_back(name);
    }
    // Both lists become strings first, because comparing const char* elements would compare
    // addresses instead of text.
    EXPECT_EQ(std::vector<std::string>(reached.begin(), reached.end()),
              std::vector<std::string>(c.reached.begin(), c.reached.end()));
  }
}

}  // namespace
}  // namespace marovel
