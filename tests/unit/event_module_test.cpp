/*
 * Tests the commands by which a page listens, unlistens and raises events, from JSON arguments to
 * the answer the page receives. Each call goes through the module, which checks the arguments and
 * then works on an event emitter it shares with the test. The test can therefore inspect the
 * listener registry as well as the scripts handed to views. Refused arguments must leave both
 * untouched, and a failure to hand over a script must come back as the failure of the call.
 */
#include "bridge/modules/event_module.h"

#include <gtest/gtest.h>

#include <optional>

#include "bridge/events/event_name.h"
#include "bridge/events/event_scripts.h"
#include "bridge/page_scripts/script_assembly.h"

namespace marovel {
namespace {

using nlohmann::json;

class EventModuleTest : public ::testing::Test {
 protected:
  EventModuleTest() {
    // Shared with the module so that tests see the very registry the commands change. The callback
    // stores into this fixture, so the emitter must not be used after the fixture is gone.
    events_ = std::make_shared<EventEmitter>(
        EventViews{[](const std::string&) { return true; },
                   [this](const std::string& view, std::string script) -> Result<void> {
                     handed_.emplace_back(view, std::move(script));
                     return success();
                   },
                   {}});
    module_ =
        makeEventModule({"emit", "emit_to", "listen", "unlisten"}, eventModuleScript(), events_);
  }

  // Runs `command` from the page of view "main" and returns its answer.
  InvokeResponse call(const std::string& command, json body) {
    // The responder writes to this local by reference, so the module has to answer before run
    // returns. The expectation below catches a command that gives no answer in that time.
    std::optional<InvokeResponse> answer;
    module_.run(CommandCall{
        command, std::move(body), {}, "main", "main", InvokeResponder([&](InvokeResponse r) {
          answer = std::move(r);
        })});
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(InvokeFailure{"no answer"});
  }

  // Returns a marker for a success instead of throwing, so a comparison with the expected text
  // fails readably. A failure whose value is not a string would still throw here.
  static std::string failure(const InvokeResponse& answer) {
    const auto* failed = std::get_if<InvokeFailure>(&answer);
    return failed ? failed->value.get<std::string>() : "<succeeded>";
  }
  // Gives the raw JSON text of the answer, so an id reads as \"0\" and an empty result as
  // \"null\".
  static std::string succeeded(const InvokeResponse& answer) {
    const auto* ok = std::get_if<InvokeSuccessJson>(&answer);
    return ok ? ok->jsonText : "<failed>";
  }

  std::shared_ptr<EventEmitter> events_;
  Module module_;
  std::vector<std::pair<std::string, std::string>> handed_;
};

TEST_F(EventModuleTest, EachCommandRefusesMissingAndMalformedArgumentsWithThePageTexts) {
  // Spelled out in full because pages see these texts; a change of wording is a change of
  // behaviour here.
  const std::string badName =
      "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  const json window = {{"kind", "Window"}, {"label", "main"}};
  // One byte over the limits: refused before anything is stored or written into a script.
  const std::string longName(kMaxEventNameBytes + 1, 'n');
  const json longLabel = {{"kind", "AnyLabel"},
                          {"label", std::string(kMaxEventTargetLabelBytes + 1, 'l')}};
  // The limit of 4096 plus the one extra byte gives 4097. Names and labels share this text, so
  // both limits have to be 4096.
  const std::string tooLong = "invalid length: a string of 4097 bytes, expected at most 4096 bytes";
  struct Case {
    const char* command;
    json body;
    std::string refusal;
  };
  // Cases with several faults fix the order of checks, since only the first is reported. In listen
  // the event comes before target and handler, so three bad arguments yield the event's text. In
  // emit_to the target comes first: a bad event with no target reports the missing target.
  const Case cases[] = {
      {"listen", json::object(), "command listen missing required key event"},
      {"listen",
       {{"event", "a b"}, {"target", 1}, {"handler", -1}},
       "invalid args `event` for command `listen`: " + badName},
      {"listen",
       {{"event", "deal"}, {"handler", 1u}},
       "command listen missing required key target"},
      {"listen",
       {{"event", "deal"}, {"target", {{"kind", "Nobody"}}}, {"handler", 1u}},
       "invalid args `target` for command `listen`: unknown variant `Nobody`, expected one of "
       "`Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
      {"listen",
       {{"event", "deal"}, {"target", window}, {"handler", -1}},
       "invalid args `handler` for command `listen`: invalid value: integer `-1`, expected u32"},
      {"unlisten",
       {{"event", "x y"}, {"eventId", 1u}},
       "invalid args `event` for command `unlisten`: " + badName},
      {"unlisten", {{"event", "deal"}}, "command unlisten missing required key eventId"},
      {"emit", {{"payload", 1}}, "command emit missing required key event"},
      {"emit", {{"event", "deal!"}}, "invalid args `event` for command `emit`: " + badName},
      {"emit_to", {{"event", "a b"}}, "command emit_to missing required key target"},
      {"emit_to",
       {{"target", window}, {"event", "a b"}},
       "invalid args `event` for command `emit_to`: " + badName},
      {"listen",
       {{"event", longName}, {"target", window}, {"handler", 1u}},
       "invalid args `event` for command `listen`: " + tooLong},
      {"listen",
       {{"event", "deal"}, {"target", longLabel}, {"handler", 1u}},
       "invalid args `target` for command `listen`: " + tooLong},
      {"unlisten",
       {{"event", longName}, {"eventId", 1u}},
       "invalid args `event` for command `unlisten`: " + tooLong},
      {"emit", {{"event", longName}}, "invalid args `event` for command `emit`: " + tooLong},
      {"emit_to",
       {{"target", longLabel}, {"event", "deal"}},
       "invalid args `target` for command `emit_to`: " + tooLong},
      {"emit_to",
       {{"target", window}, {"event", longName}},
       "invalid args `event` for command `emit_to`: " + tooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.body.dump());
    EXPECT_EQ(failure(call(c.command, c.body)), c.refusal);
  }
  // Checked once after all cases, so a single refused listen that left an entry behind would show
  // up here.
  EXPECT_TRUE(events_->registry().empty());
  EXPECT_TRUE(handed_.empty()) << "nothing is subscribed or raised";
}

TEST_F(EventModuleTest, ListenAnswersTheIdAndSubscribesTheCallingPage) {
  const json target = {{"kind", "WebviewWindow"}, {"label", "main"}};
  const auto first = call("listen", {{"event", "deal"}, {"target", target}, {"handler", 7u}});
  const auto second =
      call("listen", {{"event", ""}, {"target", {{"kind", "Any"}}}, {"handler", 8u}});
  // Answers are JSON text, so the ids are compared as strings.
  EXPECT_EQ(succeeded(first), "0");
  EXPECT_EQ(succeeded(second), "1");
  ASSERT_EQ(handed_.size(), 2u);
  EXPECT_EQ(handed_[0].first, "main");
  // The page's own handler number, 7, travels in the script beside the listener id, 0; the two are
  // separate numbers.
  EXPECT_EQ(handed_[0].second, subscriptionScript("deal", 0, *readEventTargetArgument(target), 7));

  // Removing an unknown id still answers null, as a real removal does, so the page cannot tell
  // them apart; the registry size shows that nothing went.
  EXPECT_EQ(succeeded(call("unlisten", {{"event", "deal"}, {"eventId", 12345u}})), "null");
  EXPECT_EQ(events_->registry().listenersOf("main", "deal").size(), 1u);
  EXPECT_EQ(succeeded(call("unlisten", {{"event", "deal"}, {"eventId", 0u}})), "null");
  EXPECT_TRUE(events_->registry().listenersOf("main", "deal").empty());
}

TEST_F(EventModuleTest, EmitAndEmitToRaiseWithTheirFiltersAndANullDefaultPayload) {
  // These two listeners get ids 0 and 1, which the expected deliveries below refer to.
  call("listen", {{"event", "deal"}, {"target", {{"kind", "App"}}}, {"handler", 1u}});
  call("listen",
       {{"event", "deal"}, {"target", {{"kind", "AnyLabel"}, {"label", "main"}}}, {"handler", 2u}});
  // Discards the two subscription scripts, leaving only deliveries to compare.
  handed_.clear();
  EXPECT_EQ(succeeded(call("emit", {{"event", "deal"}})), "null");
  EXPECT_EQ(succeeded(call("emit_to", {{"target", {{"kind", "Window"}, {"label", "main"}}},
                                       {"event", "deal"},
                                       {"payload", {{"rate", 18.75}}}})),
            "null");
  EXPECT_EQ(succeeded(call("emit_to",
                           {{"target", {{"kind", "Any"}}}, {"event", "deal"}, {"payload", "all"}})),
            "null");
  // The plain emit reaches both listeners and, lacking a payload, sends null. Aimed at window
  // \"main\", the event passes only id 1, because AnyLabel matches on the label whatever the
  // target's kind, while App does not. Aimed at Any, it reaches both again.
  EXPECT_EQ(handed_, (std::vector<std::pair<std::string, std::string>>{
                         {"main", deliveryScript("deal", "null", {0, 1})},
                         {"main", deliveryScript("deal", R"({"rate":18.75})", {1})},
                         {"main", deliveryScript("deal", R"("all")", {0, 1})}}));
}

TEST(EventModule, AViewThatCannotTakeTheScriptFailsTheCall) {
  bool refuse = false;
  auto events = std::make_shared<EventEmitter>(
      EventViews{[](const std::string&) { return true; },
                 [&refuse](const std::string&, std::string) -> Result<void> {
                   if (refuse) return Error{"the view cannot take scripts"};
                   return success();
                 },
                 {}});
  // Must succeed before refusals begin. Without this entry emit would have no view to deliver to,
  // and so nothing that could fail.
  ASSERT_TRUE(events->listenInPage("main", "deal", EventTarget::any(), 1).ok());
  // The callback holds this flag by reference, so the change applies to the emitter already built.
  refuse = true;
  const Module module = makeEventModule({"emit", "listen"}, "", events);
  for (const char* command : {"emit", "listen"}) {
    SCOPED_TRACE(command);
    std::optional<InvokeResponse> answer;
    // One body serves both commands: it holds what listen needs, and emit works with the
    // additional keys present.
    module.run(CommandCall{command,
                           json{{"event", "deal"}, {"target", {{"kind", "Any"}}}, {"handler", 2u}},
                           {},
                           "main",
                           "main",
                           InvokeResponder([&](InvokeResponse r) { answer = std::move(r); })});
    ASSERT_TRUE(answer && std::holds_alternative<InvokeFailure>(*answer));
    EXPECT_EQ(std::get<InvokeFailure>(*answer).value, "the view cannot take scripts");
  }
  // A subscription the page never got is not kept.
  EXPECT_EQ(events->registry().listenersOf("main", "deal").size(), 1u);
}

}  // namespace
}  // namespace marovel
