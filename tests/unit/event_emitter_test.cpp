/*
 * Exercises the emitter that carries events to page listeners and to handlers inside the shell,
 * together with its listener registry and id counter. Listening in a page records an entry and
 * hands that view a subscription script; raising an event hands delivery scripts to live views
 * first and then calls shell handlers. Both kinds of listener draw ids from one counter. Fake
 * views record the scripts, so most tests clear that record after subscribing and then look only
 * at what a raise produced.
 */
#include "bridge/events/event_emitter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bridge/events/event_scripts.h"

namespace marovel {
namespace {

using nlohmann::json;
using Kind = EventTarget::Kind;

// Views as the emitter reaches them: which are live, what each was handed, and one that
// refuses every script.
struct FakeViews {
  std::set<std::string> live{"main", "other"};
  std::string refusing;
  std::vector<std::pair<std::string, std::string>> handed;

  // The callbacks capture this object and read its fields when called, so a test can change live
  // or refusing at any time. The object must stay in place for as long as an emitter holds them.
  EventViews views() {
    return {[this](const std::string& view) { return live.count(view) != 0; },
            [this](const std::string& view, std::string script) -> Result<void> {
              if (view == refusing) return Error{"the view cannot take scripts"};
              handed.emplace_back(view, std::move(script));
              return success();
            },
            {}};
  }
};

class EventEmitterTest : public ::testing::Test {
 protected:
  // Declared before the emitter because members are built in this order and the emitter is
  // constructed from it.
  FakeViews fake_;
  EventEmitter emitter_{fake_.views()};

  std::uint32_t listen(const std::string& view, const std::string& event, EventTarget target) {
    auto id = emitter_.listenInPage(view, event, target, 99);
    EXPECT_TRUE(id.ok());
    // Zero is also a valid first id, so the failed expectation, not the return value, is what
    // signals a refusal.
    return id.ok() ? *id : 0;
  }
};

TEST_F(EventEmitterTest, ListenRunsTheSubscriptionInTheCallingViewAndRecordsTheListener) {
  const EventTarget target = EventTarget::labelled(Kind::Window, "main");
  auto first = emitter_.listenInPage("main", "shell://resize", target, 41);
  auto second = emitter_.listenInPage("other", "shell://resize", EventTarget::any(), 42);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(*first, 0u);
  EXPECT_EQ(*second, 1u);
  ASSERT_EQ(fake_.handed.size(), 2u);
  // The script must carry the same id that was returned and recorded, or a delivery would name a
  // listener the page does not know.
  EXPECT_EQ(fake_.handed[0], std::make_pair(std::string("main"),
                                            subscriptionScript("shell://resize", 0, target, 41)));
  EXPECT_EQ(fake_.handed[1].first, "other");
  const std::vector<EventListener> recorded = {EventListener{0, target}};
  EXPECT_EQ(emitter_.registry().listenersOf("main", "shell://resize"), recorded);
}

TEST_F(EventEmitterTest, RaisingHandsOneDeliveryToEveryLiveViewWithAnEntryEvenWhenNoIdPasses) {
  const auto anyInMain = listen("main", "shell://resize", EventTarget::any());
  const auto asOther = listen("main", "shell://resize", EventTarget::labelled(Kind::Window, "x"));
  const auto inOther = listen("other", "shell://resize", EventTarget::app());
  listen("gone", "shell://resize", EventTarget::any());
  listen("other", "shell://move", EventTarget::any());
  // Its entry stays in the registry, so what keeps \"gone\" from getting a script is the liveness
  // check made while raising.
  fake_.live.erase("gone");
  fake_.handed.clear();

  // The nested braces build a JSON object, {\"width\":1}. Raised at window \"main\", the event
  // passes the Any listener but not the one labelled \"x\" nor the App one. View \"other\" still
  // gets a script, with an empty id list, because it has an entry for this event.
  ASSERT_TRUE(emitter_.emitToWindow("main", "shell://resize", {{"width", 1}}).ok());
  const std::string payload = R"({"width":1})";
  EXPECT_EQ(fake_.handed, (std::vector<std::pair<std::string, std::string>>{
                              {"main", deliveryScript("shell://resize", payload, {anyInMain})},
                              {"other", deliveryScript("shell://resize", payload, {})}}));
  fake_.handed.clear();
  // Raising to all ignores targets, so the listener labelled \"x\" and the App listener now pass
  // too.
  ASSERT_TRUE(emitter_.emitToAll("shell://resize", nullptr).ok());
  EXPECT_EQ(fake_.handed,
            (std::vector<std::pair<std::string, std::string>>{
                {"main", deliveryScript("shell://resize", "null", {anyInMain, asOther})},
                {"other", deliveryScript("shell://resize", "null", {inOther})}}));
}

TEST_F(EventEmitterTest, UnlistenRemovesTheIdEverywhereAndAnUnknownIdChangesNothing) {
  const auto kept = listen("main", "deal", EventTarget::any());
  const auto dropped = listen("other", "deal", EventTarget::any());
  // An id no one holds, and then a real id under the wrong event name: removal needs both to
  // match.
  emitter_.unlisten("deal", 4000);
  emitter_.unlisten("other-event", kept);
  EXPECT_EQ(emitter_.registry().listenersOf("main", "deal").size(), 1u);
  // No view is named: the id is looked for in every view that has an entry for the event.
  emitter_.unlisten("deal", dropped);
  EXPECT_TRUE(emitter_.registry().listenersOf("other", "deal").empty());
  // The emptied entry went with its last listener: "other" no longer gets deliveries for it.
  const std::vector<EventDelivery> remaining = {EventDelivery{"main", {kept}}};
  EXPECT_EQ(emitter_.registry().deliveries("deal", event_filters::ToAll{}), remaining);
}

TEST_F(EventEmitterTest, AViewThatCannotTakeADeliveryStopsTheRaiseAndFailsIt) {
  listen("main", "deal", EventTarget::any());
  listen("other", "deal", EventTarget::any());
  bool handlerCalled = false;
  // Shell handlers run only after the pages have been served, so a refusal by a page means this
  // one is never reached.
  emitter_.listenInShell("deal", EventTarget::any(),
                         [&](const ShellEvent&) { handlerCalled = true; });
  fake_.refusing = "main";
  // Drops the subscription scripts, so an empty record below can only mean that no delivery went
  // out.
  fake_.handed.clear();
  auto raised = emitter_.emitToAll("deal", nullptr);
  ASSERT_FALSE(raised.ok());
  EXPECT_EQ(raised.error().message, "the view cannot take scripts");
  EXPECT_TRUE(fake_.handed.empty()) << "views after the failing one get nothing";
  EXPECT_FALSE(handlerCalled);
}

TEST_F(EventEmitterTest, PagesAndShellHandlersShareOneCounterAndEachHandlerGetsItsOwnId) {
  std::vector<ShellEvent> seen;
  const auto first = emitter_.listenInShell("deal", EventTarget::any(),
                                            [&](const ShellEvent& e) { seen.push_back(e); });
  const auto page = listen("main", "deal", EventTarget::any());
  const auto second = emitter_.listenInShell("deal", EventTarget::labelled(Kind::Window, "main"),
                                             [&](const ShellEvent& e) { seen.push_back(e); });
  emitter_.listenInShell("other", EventTarget::any(),
                         [&](const ShellEvent& e) { seen.push_back(e); });
  // The page listener sits between the two handlers and takes id 1, which shows that there is no
  // separate numbering.
  EXPECT_EQ((std::vector<std::uint32_t>{first, page, second}),
            (std::vector<std::uint32_t>{0, 1, 2}));

  ASSERT_TRUE(emitter_.emitTo(EventTarget::labelled(Kind::Window, "main"), "deal", {1, 2}).ok());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].id, first);
  // One raise produces a separate event object per handler, each carrying that handler's own id,
  // by which it can later unlisten.
  EXPECT_EQ(seen[1].id, second);
  EXPECT_EQ(seen[1].payloadJson, "[1,2]");
  emitter_.unlistenInShell(first);
  seen.clear();
  // The Any handler has just been removed and the remaining one for \"deal\" targets window
  // \"main\", which an event raised at App does not match.
  ASSERT_TRUE(emitter_.emitTo(EventTarget::app(), "deal", nullptr).ok());
  EXPECT_TRUE(seen.empty());
}

TEST(EventIdCounter, WrapsFromTheLastU32ToZero) {
  // Starts two below the wrap, at 2^32 - 2, so the wrap is reached without counting through the
  // range.
  EventIdCounter counter(4294967294u);
  EXPECT_EQ(counter.take(), 4294967294u);
  EXPECT_EQ(counter.take(), 4294967295u);
  EXPECT_EQ(counter.take(), 0u);
  EXPECT_EQ(counter.take(), 1u);
}

// A raise made while shell-side handlers run reaches pages at once, but its handler calls wait
// until the running handlers have returned; nothing is delivered twice.
TEST_F(EventEmitterTest, ARaiseFromInsideAHandlerIsQueuedUntilTheHandlersReturn) {
  // Gives the inner raise a page to reach, so the handler below can see that the script was handed
  // over while it was still running.
  listen("main", "second", EventTarget::any());
  fake_.handed.clear();
  std::vector<std::string> order;
  emitter_.listenInShell("first", EventTarget::any(), [&](const ShellEvent&) {
    order.push_back("first begins");
    EXPECT_TRUE(emitter_.emitToAll("second", "inner").ok());
    order.push_back("pages got " + std::to_string(fake_.handed.size()));
    order.push_back("first ends");
  });
  emitter_.listenInShell("first", EventTarget::any(),
                         [&](const ShellEvent&) { order.push_back("first, other handler"); });
  emitter_.listenInShell("second", EventTarget::any(), [&](const ShellEvent& e) {
    order.push_back("second with " + e.payloadJson);
  });

  ASSERT_TRUE(emitter_.emitToAll("first", nullptr).ok());
  // The second handler for \"first\" comes before the handler for \"second\": the queued event
  // waits for the whole round, not just for the handler that raised it.
  EXPECT_EQ(order, (std::vector<std::string>{"first begins", "pages got 1", "first ends",
                                             "first, other handler", "second with \"inner\""}));
  // No page listens to \"first\", so the single script comes from the inner raise, and draining
  // the queue did not send it again.
  EXPECT_EQ(fake_.handed.size(), 1u);

  // Once the queue has drained, handlers run at once again.
  order.clear();
  ASSERT_TRUE(emitter_.emitToAll("second", 2).ok());
  EXPECT_EQ(order, std::vector<std::string>{"second with 2"});
}

TEST_F(EventEmitterTest, ForgettingAViewDropsItsListenersAndItsCloseHoldBack) {
  listen("main", "shell://close-requested", EventTarget::labelled(Kind::Window, "main"));
  listen("other", "shell://close-requested", EventTarget::any());
  EXPECT_TRUE(emitter_.pageListensAsWindow("shell://close-requested", "main"));
  emitter_.forgetView("main");
  EXPECT_FALSE(emitter_.pageListensAsWindow("shell://close-requested", "main"));
  // One delivery remains, for \"other\": forgetting a view leaves the listeners of other views
  // alone.
  EXPECT_EQ(
      emitter_.registry().deliveries("shell://close-requested", event_filters::ToAll{}).size(), 1u);
}

TEST(EventListenerRegistry, OnlyWindowTargetsWithTheLabelListenAsTheWindow) {
  struct Case {
    EventTarget target;
    bool asMain;
  };
  // A matching label is not enough: AnyLabel and Webview targets with \"main\" do not count, while
  // Window and WebviewWindow do.
  const Case cases[] = {
      {EventTarget::any(), false},
      {EventTarget::app(), false},
      {EventTarget::labelled(Kind::AnyLabel, "main"), false},
      {EventTarget::labelled(Kind::Webview, "main"), false},
      {EventTarget::labelled(Kind::Window, "other"), false},
      {EventTarget::labelled(Kind::Window, "main"), true},
      {EventTarget::labelled(Kind::WebviewWindow, "main"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toJson(c.target).dump());
    EventListenerRegistry registry;
    // Registered by view \"other\" on purpose of the question asked: what decides is the label in
    // the target, not the view that holds the listener.
    ASSERT_TRUE(registry.add("other", "shell://close-requested", {1, c.target}).ok());
    // A window listener with the right label but for a different event, which must not make the
    // answer true.
    ASSERT_TRUE(
        registry.add("main", "shell://focus", {2, EventTarget::labelled(Kind::Window, "main")})
            .ok());
    EXPECT_EQ(registry.listensAsWindow("shell://close-requested", "main"), c.asMain);
  }
}

TEST(EventListenerRegistry, APageCannotHoldMoreListenersThanTheLimit) {
  EventListenerRegistry registry;
  for (std::uint32_t id = 0; id < EventListenerRegistry::kMaxListenersPerView; ++id) {
    // Spreading the ids over two events shows that the limit counts a view's listeners across
    // events, not per event.
    ASSERT_TRUE(registry.add("main", id % 2 ? "a" : "b", {id, EventTarget::any()}).ok());
  }
  auto refused = registry.add("main", "c", {99999, EventTarget::any()});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "a page may hold at most 10000 event listeners");
  EXPECT_TRUE(registry.listenersOf("main", "c").empty());
  // Each view has its own count, so a full \"main\" does not stop \"other\" from adding the same
  // id.
  EXPECT_TRUE(registry.add("other", "c", {99999, EventTarget::any()}).ok());
}

}  // namespace
}  // namespace marovel
