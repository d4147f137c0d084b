#include "bridge/events/view_deliveries.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/events/event_emitter.h"
#include "bridge/events/event_scripts.h"

namespace marovel {
namespace {

using Handed = std::vector<std::pair<std::string, std::string>>;

// A loop whose turns the test takes one at a time, and the scripts the views were handed.
struct FakeLoop {
  std::deque<std::function<void()>> tasks;
  Handed handed;

  DeliveryRoute route() {
    return {[this](const std::string& view, std::string script) -> Result<void> {
              handed.emplace_back(view, std::move(script));
              return success();
            },
            [this](std::function<void()> task) { tasks.push_back(std::move(task)); }};
  }
  EventViews views() {
    const DeliveryRoute r = route();
    return {[](const std::string&) { return true; }, r.handOver, r.later};
  }
  // Runs the tasks posted so far (not those they post); returns how many ran.
  std::size_t turn() {
    std::deque<std::function<void()>> now;
    now.swap(tasks);
    for (auto& task : now) task();
    return now.size();
  }
};

BatchedRaise raise(const std::string& event, std::string payload, std::vector<std::uint32_t> ids) {
  return {event, std::make_shared<const std::string>(std::move(payload)), std::move(ids)};
}

TEST(ViewDeliveries, AStormToOneViewIsOneScriptPerTurnWithEveryRaiseInOrder) {
  FakeLoop loop;
  ViewDeliveries deliveries(loop.route());
  std::vector<BatchedRaise> raised;
  for (std::uint32_t i = 0; i < 10000; ++i) {
    raised.push_back(raise("deal", std::to_string(i), {1, 2}));
    ASSERT_TRUE(deliveries.queue("main", raised.back()).ok());
  }
  ASSERT_TRUE(deliveries.queue("other", raise("deal", "\"x\"", {3})).ok());
  EXPECT_TRUE(loop.handed.empty()) << "nothing is handed over before the loop turns";
  EXPECT_EQ(loop.tasks.size(), 2u) << "one turn asked for per view, not per raise";

  EXPECT_EQ(loop.turn(), 2u);
  EXPECT_EQ(loop.handed, (Handed{{"main", deliveryBatchScript(raised)},
                                 {"other", deliveryScript("deal", "\"x\"", {3})}}));
  EXPECT_EQ(deliveries.queuedBytes("main"), 0u);
  EXPECT_EQ(loop.turn(), 0u) << "nothing left, no turn asked for";
}

TEST(ViewDeliveries, LargeRaisesAreHandedOverOnePerTurn) {
  FakeLoop loop;
  ViewDeliveries deliveries(loop.route());
  const std::string large(kMaxDeliveryBytesPerTurn * 3 / 5, 'x');
  for (const char* event : {"a", "b", "c"}) {
    ASSERT_TRUE(deliveries.queue("main", raise(event, large, {})).ok());
  }
  // Two small ones after them fit in with the last large one.
  ASSERT_TRUE(deliveries.queue("main", raise("d", "1", {})).ok());
  ASSERT_TRUE(deliveries.queue("main", raise("e", "2", {})).ok());
  std::vector<std::size_t> scriptsPerTurn;
  while (loop.turn() > 0) scriptsPerTurn.push_back(loop.handed.size());
  EXPECT_EQ(scriptsPerTurn, (std::vector<std::size_t>{1, 2, 3}));
  ASSERT_EQ(loop.handed.size(), 3u);
  EXPECT_EQ(loop.handed[0].second, deliveryScript("a", large, {}));
  const std::vector<BatchedRaise> last = {raise("c", large, {}), raise("d", "1", {}),
                                          raise("e", "2", {})};
  EXPECT_EQ(loop.handed[2].second, deliveryBatchScript(last));
}

// A raise larger than a turn goes in pieces of its payload's JSON text, one a turn, each cut
// where a character starts, and what was raised after it waits for its last piece.
TEST(ViewDeliveries, ARaiseLargerThanATurnGoesInPiecesAheadOfWhatFollows) {
  FakeLoop loop;
  ViewDeliveries deliveries(loop.route());
  // Three bytes, then two-byte characters among others: a cut a turn's size in falls inside one.
  std::string text = "\"ab";
  while (text.size() < kMaxDeliveryBytesPerTurn * 5 / 2) text += "\u00e9\u00e9\"\\";
  text += '"';
  const BatchedRaise large = raise("large", text, {1});
  ASSERT_TRUE(deliveries.queue("main", large).ok());
  ASSERT_TRUE(deliveries.queue("main", raise("after", "2", {1})).ok());

  while (loop.turn() > 0) {
  }
  ASSERT_EQ(loop.handed.size(), 4u) << "three pieces, then the raise after";
  const std::size_t firstEnd = payloadPieceEnd(text, 0, kMaxDeliveryBytesPerTurn);
  const std::size_t secondEnd = payloadPieceEnd(text, firstEnd, kMaxDeliveryBytesPerTurn);
  EXPECT_EQ(firstEnd, kMaxDeliveryBytesPerTurn - 1) << "not inside a character";
  EXPECT_EQ(loop.handed[0].second, payloadPartScript(1, 0, text.substr(0, firstEnd)));
  EXPECT_EQ(loop.handed[1].second,
            payloadPartScript(1, 1, text.substr(firstEnd, secondEnd - firstEnd)));
  EXPECT_EQ(loop.handed[2].second, partedDeliveryScript(1, 2, text.substr(secondEnd), large));
  EXPECT_EQ(loop.handed[3].second, deliveryScript("after", "2", {1}));
  EXPECT_EQ(deliveries.queuedBytes("main"), 0u);

  // Flushed halfway, the rest of the pieces go at once, in order, under the next serial.
  loop.handed.clear();
  ASSERT_TRUE(deliveries.queue("main", large).ok());
  ASSERT_TRUE(deliveries.queue("main", raise("after", "3", {1})).ok());
  loop.turn();
  deliveries.flushNow("main");
  ASSERT_EQ(loop.handed.size(), 4u);
  EXPECT_EQ(loop.handed[1].second,
            payloadPartScript(2, 1, text.substr(firstEnd, secondEnd - firstEnd)));
  EXPECT_EQ(loop.handed[2].second, partedDeliveryScript(2, 2, text.substr(secondEnd), large));
  EXPECT_EQ(loop.handed[3].second, deliveryScript("after", "3", {1}));
}

TEST(ViewDeliveries, AViewWithTooMuchWaitingRefusesRaisesUntilItTakesThem) {
  FakeLoop loop;
  ViewDeliveries deliveries(loop.route());
  const std::string payload(16 * 1024 * 1024, 'p');  // the largest a call body may be
  std::size_t accepted = 0;
  Result<void> queued = success();
  while ((queued = deliveries.queue("main", raise("deal", payload, {}))).ok()) ++accepted;
  EXPECT_EQ(accepted, 4u);
  EXPECT_EQ(queued.error().message,
            "the events waiting for view `main` have reached 67108864 bytes; raise again once the "
            "page has taken them");
  EXPECT_TRUE(deliveries.queue("other", raise("deal", payload, {})).ok())
      << "other views are not held back";
  loop.turn();
  EXPECT_TRUE(deliveries.queue("main", raise("deal", "1", {})).ok());
}

TEST(ViewDeliveries, FlushNowHandsOverWhatWaitsAndForgettingAViewDropsIt) {
  FakeLoop loop;
  ViewDeliveries deliveries(loop.route());
  ASSERT_TRUE(deliveries.queue("main", raise("a", "1", {1})).ok());
  ASSERT_TRUE(deliveries.queue("other", raise("b", "2", {2})).ok());
  deliveries.flushNow("main");
  EXPECT_EQ(loop.handed, (Handed{{"main", deliveryScript("a", "1", {1})}}));
  deliveries.forgetView("other");
  EXPECT_EQ(deliveries.queuedBytes("other"), 0u);
  while (loop.turn() > 0) {
  }
  EXPECT_EQ(loop.handed.size(), 1u) << "nothing is delivered twice, nor to a forgotten document";
}

TEST(ViewDeliveries, WithoutALoopEachRaiseIsHandedOverAtOnceAndItsFailureReturned) {
  Handed handed;
  ViewDeliveries deliveries(
      DeliveryRoute{[&](const std::string& view, std::string script) -> Result<void> {
                      if (view == "refusing") return Error{"the view cannot take scripts"};
                      handed.emplace_back(view, std::move(script));
                      return success();
                    },
                    {}});
  ASSERT_TRUE(deliveries.queue("main", raise("a", "1", {1})).ok());
  EXPECT_EQ(handed, (Handed{{"main", deliveryScript("a", "1", {1})}}));
  auto refused = deliveries.queue("refusing", raise("a", "1", {1}));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "the view cannot take scripts");
}

// Through the emitter: what a page was raised before it listens reaches it before the new
// listener's record, and what is raised after, after it.
TEST(ViewDeliveries, AListenersSubscriptionFollowsTheRaisesBeforeItAndPrecedesThoseAfter) {
  FakeLoop loop;
  EventEmitter emitter(loop.views());
  const auto first = emitter.listenInPage("main", "deal", EventTarget::any(), 7);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(emitter.emitToAll("deal", 1).ok());
  const auto second = emitter.listenInPage("main", "deal", EventTarget::any(), 8);
  ASSERT_TRUE(second.ok());
  ASSERT_TRUE(emitter.emitToAll("deal", 2).ok());
  while (loop.turn() > 0) {
  }
  EXPECT_EQ(loop.handed,
            (Handed{{"main", subscriptionScript("deal", *first, EventTarget::any(), 7)},
                    {"main", deliveryScript("deal", "1", {*first})},
                    {"main", subscriptionScript("deal", *second, EventTarget::any(), 8)},
                    {"main", deliveryScript("deal", "2", {*first, *second})}}));
}

// A view with too much waiting could not take the close request's delivery, so its listener
// holds nothing back, as with a view that cannot take scripts at all; and a page's emit fails.
TEST(ViewDeliveries, AViewWithTooMuchWaitingHoldsNoCloseBackAndFailsAnEmit) {
  FakeLoop loop;
  EventEmitter emitter(loop.views());
  ASSERT_TRUE(emitter
                  .listenInPage("main", "shell://close-requested",
                                EventTarget::labelled(EventTarget::Kind::Window, "main"), 1)
                  .ok());
  ASSERT_TRUE(emitter.listenInPage("main", "deal", EventTarget::any(), 2).ok());
  bool handlerCalled = false;
  emitter.listenInShell("deal", EventTarget::any(),
                        [&](const ShellEvent&) { handlerCalled = true; });
  const nlohmann::json payload = std::string(16 * 1024 * 1024, 'p');
  while (emitter.queuedDeliveryBytes("main") < kMaxQueuedDeliveryBytesPerView) {
    ASSERT_TRUE(emitter.emitToAll("deal", payload).ok());
  }
  handlerCalled = false;
  EXPECT_FALSE(emitter.emitToAll("deal", nullptr).ok());
  EXPECT_FALSE(handlerCalled);
  EXPECT_FALSE(emitter.emitHeldBackByWindowListener("shell://close-requested", nullptr,
                                                    event_filters::ToWindow{"main"}, "main"));
  while (loop.turn() > 0) {
  }
  EXPECT_TRUE(emitter.emitHeldBackByWindowListener("shell://close-requested", nullptr,
                                                   event_filters::ToWindow{"main"}, "main"));
}

}  // namespace
}  // namespace marovel
