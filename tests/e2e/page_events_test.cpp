// Events between the shell and pages of the program's own views, through the program's own run
// handler: the filters' edge cases, page emits reaching the shell's handlers, other windows'
// lives, and the listeners a document leaves behind.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bridge/events/event_emitter.h"
#include "bridge/events/event_scripts.h"
#include "bridge/events/view_deliveries.h"
#include "bridge/wire/json_text.h"
#include "tests/support/bridge_page.h"
#include "tests/support/deadline.h"

namespace marovel {
namespace {

using nlohmann::json;
using testing::BridgePage;

// Records every delivery under the tag its listener was given, and offers the event commands.
constexpr char kListeningPage[] = R"(<script>
  window.received = [];
  const internals = window.__SHELL_INTERNALS__;
  window.listen = (tag, event, target) => internals.invoke('plugin:event|listen', {
    event, target,
    handler: internals.transformCallback(
        (e) => received.push({ tag, event: e.event, payload: e.payload, id: e.id })),
  });
  window.call = (cmd, payload) => internals.invoke(cmd, payload);
</script>)";

// Targets in the form the page passes them. Any carries no label, while a window target is tied to
// one by its label.
const json kAny = {{"kind", "Any"}};
const json kAsMain = {{"kind", "Window"}, {"label", "main"}};

// For the target kinds that need a label; App and Any are written out without one.
json labelled(const char* kind, const char* label) { return {{"kind", kind}, {"label", label}}; }

BridgePage::Options grantedOptions() {
  BridgePage::Options options;
  // The page reaches the emitter through these four commands alone, so a test that needs another
  // command has to add its grant here.
  for (const char* command : {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",
                              "plugin:event|emit_to"}) {
    options.grants.allow[command] = {GrantEntry{{PageOrigin::Kind::Local, {}}, {"*"}, {}}};
  }
  return options;
}

// Public, so that the cases of a table can act on the fixture.
class PageEventsTest : public ::testing::Test {
 public:
  // Each test starts with a document that already has listen, call and an empty received list.
  void SetUp() override { page_.load(kListeningPage); }

  // The shell's side of the same emitter that the page's commands work on, so tests can raise
  // events from either end.
  EventEmitter& events() { return *page_.services().events; }

  // Subscribes a page listener; returns the call's outcome.
  Result<json> listen(const std::string& tag, const std::string& event, const json& target,
                      const std::string& label = "main") {
    // The arguments go through dump, which quotes and escapes them into valid script literals: tag
    // a, event deal and kAny run as return listen("a", "deal", {"kind":"Any"}). On success the
    // result is the listener's id.
    return page_.run("return listen(" + json(tag).dump() + ", " + json(event).dump() + ", " +
                         target.dump() + ");",
                     label);
  }
  Result<json> call(const std::string& cmd, const json& payload) {
    return page_.run("return call(" + json(cmd).dump() + ", " + payload.dump() + ");");
  }

  // What the page of window `label` received, once everything raised before this call has
  // arrived: a last event goes to all, and the page has it when it has all before it.
  json received(const std::string& label = "main") {
    // A new name for each call, because listeners of earlier sentinels stay registered: the second
    // call waits for sentinel-2 and cannot mistake sentinel-1 for it. The tag doubles as the event
    // name, so no other listener of the tests hears it.
    const std::string tag = "sentinel-" + std::to_string(++sentinels_);
    // EXPECT and not ASSERT, since GoogleTest's ASSERT macros return without a value and this
    // method returns one.
    EXPECT_TRUE(listen(tag, tag, kAny, label).ok());
    EXPECT_TRUE(events().emitToAll(tag, nullptr).ok());
    e2e::Deadline deadline(e2e::kDefaultWait);
    while (!deadline.passed()) {
      // Fetches the whole list each time. Nothing clears it but a new document, so a second call
      // to this method in one document returns the earlier entries again.
      auto seen = page_.run("return received;", label);
      // A script that fails ends the wait at once and is reported as a sentinel that never came.
      if (!seen) break;
      json before = json::array();
      for (const auto& entry : *seen) {
        if (entry["tag"] == tag) return before;
        // Leaves out sentinels of earlier calls; rfind with position 0 matches a prefix only.
        // Tests must therefore not use tags that begin with sentinel-.
        if (entry["tag"].get<std::string>().rfind("sentinel-", 0) != 0) before.push_back(entry);
      }
    }
    ADD_FAILURE() << "the page never received " << tag;
    return nullptr;
  }

  BridgePage page_{grantedOptions()};
  int sentinels_ = 0;
};

// Keeps the order of arrival, so comparing the result checks the order as well as the set of
// listeners.
std::vector<std::string> tagsOf(const json& received) {
  std::vector<std::string> tags;
  for (const auto& entry : received) tags.push_back(entry["tag"]);
  return tags;
}

TEST_F(PageEventsTest, FiltersDecideWhichListenersOfAPageHearAnEvent) {
  // The tag must be unique within a case, since the ids are looked up by it further down.
  struct Listen {
    const char* tag;
    const char* event;
    json target;
  };
  // One row of the table: the listeners in the order they subscribe, the action that raises
  // events, and the tags expected to hear them, in order.
  struct Case {
    const char* description;
    std::vector<Listen> listeners;
    std::function<void(PageEventsTest&)> raise;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"a listener as AnyLabel main hears emit_to Window main",
       {{"anylabel", "deal", labelled("AnyLabel", "main")}, {"app", "deal", {{"kind", "App"}}}},
       [](PageEventsTest& t) {
         // An ASSERT inside one of these functions leaves just that function. The loop below goes
         // on to compare the tags, so a failed raise can show up as two failures.
         ASSERT_TRUE(t.call("plugin:event|emit_to",
                            {{"target", kAsMain}, {"event", "deal"}, {"payload", 1}})
                         .ok());
       },
       {"anylabel"}},
      {"but not the window's own events, which only Window, WebviewWindow and Any hear",
       {{"anylabel", "shell://resize", labelled("AnyLabel", "main")},
        {"window", "shell://resize", kAsMain},
        {"view-window", "shell://resize", labelled("WebviewWindow", "main")},
        {"view", "shell://resize", labelled("Webview", "main")},
        {"any", "shell://resize", kAny}},
       [](PageEventsTest& t) {
         // Reported as the native window would, not emitted by name. The AnyLabel and Webview
         // listeners carry the right label and are still passed over, so here the kind of target
         // decides.
         t.page_.reportWindowEvent("main", window_events::Resized{{1300, 800}});
       },
       {"window", "view-window", "any"}},
      {"while file drags, raised to AnyLabel main, reach it",
       {{"anylabel", "shell://drag-enter", labelled("AnyLabel", "main")},
        {"view", "shell://drag-enter", labelled("Webview", "main")},
        {"other", "shell://drag-enter", labelled("Window", "other")}},
       [](PageEventsTest& t) {
         // Here the label decides: the listener for the window called other is the one left out.
         t.page_.reportWindowEvent("main", window_events::DragEnter{{"/a.pdf"}, {3, 4}});
       },
       {"anylabel", "view"}},
      {"emit reaches listeners of every target kind, App and other labels included",
       {{"any", "deal", kAny},
        {"anylabel", "deal", labelled("AnyLabel", "main")},
        {"app", "deal", {{"kind", "App"}}},
        {"window", "deal", kAsMain},
        {"view", "deal", labelled("Webview", "main")},
        {"view-window", "deal", labelled("WebviewWindow", "main")},
        {"other-window", "deal", labelled("Window", "other")},
        {"other-label", "deal", labelled("AnyLabel", "other")}},
       [](PageEventsTest& t) {
         // Sent without a target or a payload; the call must succeed all the same.
         ASSERT_TRUE(t.call("plugin:event|emit", {{"event", "deal"}}).ok());
       },
       {"any", "anylabel", "app", "window", "view", "view-window", "other-window", "other-label"}},
      {"two listeners of one page for one name each hear it",
       {{"first", "deal", kAny}, {"second", "deal", kAny}},
       [](PageEventsTest& t) { ASSERT_TRUE(t.events().emitToAll("deal", "x").ok()); },
       {"first", "second"}},
      {"unlisten with an id never issued changes nothing",
       {{"kept", "deal", kAny}},
       [](PageEventsTest& t) {
         // The real listener holds a different id, so the call must succeed with null and leave
         // that listener able to hear the raise that follows.
         auto unlistened =
             t.call("plugin:event|unlisten", {{"event", "deal"}, {"eventId", 4000000}});
         ASSERT_TRUE(unlistened.ok()) << unlistened.error().message;
         EXPECT_EQ(*unlistened, nullptr);
         ASSERT_TRUE(t.events().emitToAll("deal", nullptr).ok());
       },
       {"kept"}},
      {"names of letters, digits and - / : _ are accepted, the empty name too",
       {{"marks", "Deal-2024/fixture:signed_off", kAny}, {"empty", "", kAny}},
       [](PageEventsTest& t) {
         ASSERT_TRUE(t.events().emitToAll("Deal-2024/fixture:signed_off", nullptr).ok());
         // An empty name is a name like others: it has its own listener and must not reach the one
         // called marks.
         ASSERT_TRUE(t.events().emitToAll("", nullptr).ok());
       },
       {"marks", "empty"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    page_.load(kListeningPage);  // a fresh document: the last case's listeners are gone
    std::map<std::string, json> ids;
    // Subscribes in table order, which is also the order the expected tags are written in.
    for (const auto& listener : c.listeners) {
      auto id = listen(listener.tag, listener.event, listener.target);
      ASSERT_TRUE(id.ok()) << id.error().message;
      ids[listener.tag] = *id;
    }
    c.raise(*this);
    // Waits for the sentinel, so listeners that wrongly hear an event have had their delivery
    // before the comparison.
    const json heard = received();
    EXPECT_EQ(tagsOf(heard), c.heard);
    for (const auto& entry : heard) {
      SCOPED_TRACE(entry.dump());
      // Two listeners for one event get separate calls, and a mixed-up id would make a page that
      // unlistens by it remove the wrong one.
      EXPECT_EQ(entry["id"], ids[entry["tag"]]) << "each listener is called with its own id";
    }
  }
}

TEST_F(PageEventsTest, ABadEventNameIsRefusedBeforeAnythingIsRegistered) {
  const std::string reason =
      "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  for (const char* command : {"listen", "unlisten", "emit", "emit_to"}) {
    SCOPED_TRACE(command);
    // One payload carries the arguments of all four commands, so the space in the event name is
    // what gets refused and not a missing argument.
    auto refused =
        call(std::string("plugin:event|") + command,
             {{"event", "voyage estimate"}, {"target", kAny}, {"handler", 1}, {"eventId", 1}});
    ASSERT_FALSE(refused.ok());
    // The message names the command without its plugin prefix, for example emit and not
    // plugin:event|emit.
    EXPECT_EQ(refused.error().message,
              std::string("invalid args `event` for command `") + command + "`: " + reason);
  }
  // Refusal must come before both halves of a registration: the shell's registry is empty here,
  // and the page's own listener table was never created, as the next check shows.
  EXPECT_TRUE(events().registry().empty());
  EXPECT_EQ(*page_.run("return window['__internal_unstable_listeners_object_id__'] === undefined;"),
            true);
}

TEST_F(PageEventsTest, APageWithAnEntryButNoPassingListenerGetsAnEmptyDeliveryThatCallsNothing) {
  // An App listener does not pass for an event sent to window main, yet it gives the page an entry
  // under that event name.
  ASSERT_TRUE(listen("app", "deal", {{"kind", "App"}}).ok());
  // Drops the scripts that loading and subscribing caused, so that the list holds nothing but the
  // delivery.
  page_.evaluatedScripts.clear();
  ASSERT_TRUE(events().emitToWindow("main", "deal", {{"rate", 18.75}}).ok());
  ASSERT_TRUE(page_.waitFor([&] { return !page_.evaluatedScripts.empty(); }, "the delivery"));
  // The script is still sent, with an empty list of ids. This has to be compared before received
  // is called, because the sentinel's own delivery would add to the list.
  EXPECT_EQ(page_.evaluatedScripts,
            (std::vector<std::pair<std::string, std::string>>{
                {"main", deliveryScript("deal", R"({"rate":18.75})", {})}}));
  EXPECT_EQ(received(), json::array());
}

// Raises of one turn of the loop reach the page in one evaluation, in order, each with its own
// envelope; a listener that throws spoils the rest of its own raise only, as it did when every
// raise was a script of its own.
TEST_F(PageEventsTest, RaisesOfOneTurnArriveTogetherAndAThrowingListenerSpoilsOnlyItsOwnRaise) {
  // Written out because the page's listen helper never throws. It subscribes before the other
  // listener, so its error strikes first, and it records the event before throwing, so the first
  // raise still shows up.
  auto thrower = page_.run(R"(
    const internals = window.__SHELL_INTERNALS__;
    return internals.invoke('plugin:event|listen', {
      event: 'deal', target: { kind: 'Any' },
      handler: internals.transformCallback((e) => {
        received.push({ tag: 'thrower', event: e.event, payload: e.payload, id: e.id });
        if (e.payload === 1) throw new Error('spoilt');
      }),
    });)");
  ASSERT_TRUE(thrower.ok()) << thrower.error().message;
  ASSERT_TRUE(listen("after", "deal", kAny).ok());
  page_.evaluatedScripts.clear();
  // Raised back to back without running the loop in between, which is what makes them one turn.
  for (int payload : {1, 2, 3}) ASSERT_TRUE(events().emitToAll("deal", payload).ok());
  ASSERT_TRUE(page_.waitFor([&] { return !page_.evaluatedScripts.empty(); }, "the delivery"));
  EXPECT_EQ(page_.evaluatedScripts.size(), 1u) << "one script for the three raises";

  const json heard = received();
  std::vector<std::string> order;
  for (const auto& entry : heard) {
    order.push_back(entry["tag"].get<std::string>() + " " + entry["payload"].dump());
  }
  // With payload 1 the thrower stops its raise, so after 1 is missing; payloads 2 and 3 reach both
  // listeners, thrower first.
  EXPECT_EQ(order, (std::vector<std::string>{"thrower 1", "thrower 2", "after 2", "thrower 3",
                                             "after 3"}));
}

// A payload larger than a turn reaches the page in pieces and its listeners whole, in its place
// among the raises around it; pieces that do not follow on, as a new document can get from a
// raise the old one began, deliver nothing.
TEST_F(PageEventsTest, ALargePayloadArrivesWholeInItsPlaceAndStrayPiecesDeliverNothing) {
  ASSERT_TRUE(listen("deal", "deal", kAny).ok());
  std::string text;
  // Grows to at least two and a half times the limit of a turn. The quote, backslash, line break
  // and characters of two, three and four UTF-8 bytes make a cut at a bad place show up as a
  // changed payload.
  while (text.size() < kMaxDeliveryBytesPerTurn * 5 / 2)
    text += "Tonnage \"\u00e9\u20ac\U0001F6A2\\\n";
  const json large = {{"text", text}, {"rows", json::array({1, 2.5, nullptr, true})}};
  page_.evaluatedScripts.clear();
  ASSERT_TRUE(events().emitToAll("deal", 1).ok());
  ASSERT_TRUE(events().emitToAll("deal", large).ok());
  ASSERT_TRUE(events().emitToAll("deal", 3).ok());
  const std::string largeJson = jsonText(large);
  // Works out the number of pieces by cutting the same JSON text with the same limit, so the test
  // follows a change of the limit by itself.
  std::size_t pieces = 0;
  for (std::size_t at = 0; at < largeJson.size(); ++pieces) {
    at = payloadPieceEnd(largeJson, at, kMaxDeliveryBytesPerTurn);
  }
  // Three or more pieces means there is a middle one, neither first nor last.
  ASSERT_GE(pieces, 3u);
  ASSERT_TRUE(
      page_.waitFor([&] { return page_.evaluatedScripts.size() >= pieces + 2; }, "the pieces"));
  // The small raises before and after get a script each. Counted before received is called, since
  // the sentinel would add one more.
  EXPECT_EQ(page_.evaluatedScripts.size(), pieces + 2) << "a script each, and one per raise around";
  const json heard = received();
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0]["payload"], 1);
  // Compared inside EXPECT_TRUE, so a failure prints the message and not the whole text twice.
  EXPECT_TRUE(heard[1]["payload"] == large) << "the large payload arrives as it was raised";
  EXPECT_EQ(heard[2]["payload"], 3);

  // Calls the page's two helpers directly: put stores a piece under a raise's number and its
  // position, and take joins the given count of pieces and parses them. Raise 70 lacks position 0
  // and raise 71 lacks position 1, so both give undefined, while raise 73 joins "c and d" into the
  // string cd.
  auto stray = page_.run(R"(
    const put = window['__internal_unstable_listeners_part_id__'];
    const take = window['__internal_unstable_listeners_payload_id__'];
    put(70, 1, '"late');            // its first piece went to another document
    const missingStart = take(70, 2);
    put(71, 0, '"a');
    put(72, 1, 'b"');                // another raise's piece
    const mixed = take(71, 2);
    put(73, 0, '"c');
    put(73, 1, 'd"');
    return [missingStart === undefined, mixed === undefined, take(73, 2)];)");
  ASSERT_TRUE(stray.ok()) << stray.error().message;
  EXPECT_EQ(*stray, json::array({true, true, "cd"}));
}

TEST_F(PageEventsTest, EmitFromAPageReachesAShellHandlerAndThePagesOwnListenersEachWithItsOwnId) {
  // The handler below holds a reference to this list, so it has to be in place before the handler
  // is registered.
  std::vector<ShellEvent> handled;
  const auto handlerId = events().listenInShell("deal", {EventTarget::Kind::Any, {}},
                                                [&](const ShellEvent& e) { handled.push_back(e); });
  const auto first = listen("first", "deal", kAny);
  const auto second = listen("second", "deal", kAsMain);
  // Both ids are dereferenced further down, so a failed subscription has to end the test here.
  ASSERT_TRUE(first.ok() && second.ok());

  ASSERT_TRUE(call("plugin:event|emit", {{"event", "deal"}, {"payload", {{"rate", 18.75}}}}).ok());
  // No wait is needed: by the time the page's call has been answered, the shell's handler has
  // already run.
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].id, handlerId);
  // The shell's handler gets the payload as JSON text, while the page's listeners get it as a
  // parsed value.
  EXPECT_EQ(handled[0].payloadJson, R"({"rate":18.75})");
  const json heard = received();
  EXPECT_EQ(heard, json::parse(R"([
    {"tag": "first", "event": "deal", "payload": {"rate": 18.75}, "id": )" +
                               first->dump() + R"(},
    {"tag": "second", "event": "deal", "payload": {"rate": 18.75}, "id": )" +
                               second->dump() + R"(}
  ])"));
  // A set drops duplicates, so a size of 3 means that no id was given out twice.
  EXPECT_EQ((std::set<json>{json(handlerId), *first, *second}).size(), 3u)
      << "pages and the shell draw ids from one counter";
}

TEST_F(PageEventsTest, AnotherWindowsCreationAndEndReachAListeningPage) {
  ASSERT_TRUE(listen("window", "shell://window-created", kAny).ok());
  ASSERT_TRUE(listen("view", "shell://webview-created", {{"kind", "App"}}).ok());
  ASSERT_TRUE(listen("destroyed", "shell://destroyed", kAny).ok());
  // Hears the end of window main only, so the second window's end must pass it by; its tag is
  // missing from the expected list.
  ASSERT_TRUE(listen("main-only", "shell://destroyed", kAsMain).ok());
  page_.openWindow("second");
  gtk_window_close(page_.window("second").gtkWindow());  // as the user closes it
  // Closing finishes in the loop, so the count has to fall back to 1 before the events can be
  // expected.
  ASSERT_TRUE(page_.waitFor([&] { return page_.windowCount() == 1; }, "the second window to go"));

  const json heard = received();
  EXPECT_EQ(tagsOf(heard), (std::vector<std::string>{"window", "view", "destroyed"}));
  // Must stop the test on a short list, because the lines below index into it and a const json
  // array does not check its bounds.
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0]["payload"], json({{"label", "second"}}));
  EXPECT_EQ(heard[1]["payload"], json({{"label", "second"}}));
  EXPECT_EQ(heard[2]["payload"], nullptr);
  // A request to exit belongs to the last window's end, which the test below shows.
  EXPECT_TRUE(page_.exitRequests.empty()) << "the main window is still open";
}

// A document's listeners stand for callbacks that die with it. Kept, a listener for the close
// request as the window would hold every later close back with nobody left to answer it.
TEST_F(PageEventsTest, ANewDocumentOrTheViewsEndTakesThePagesListenersAlong) {
  ASSERT_TRUE(listen("held", "shell://close-requested", kAsMain).ok());
  // Shows that the listener was in force, so the opposite answer after the load is due to the new
  // document.
  EXPECT_TRUE(events().pageListensAsWindow("shell://close-requested", "main"));
  page_.load(kListeningPage);
  EXPECT_FALSE(events().pageListensAsWindow("shell://close-requested", "main"));
  EXPECT_TRUE(events().registry().empty());

  // Subscribed anew, since the load above removed the first one and the view's end needs a
  // listener of its own to take along.
  ASSERT_TRUE(listen("held", "shell://close-requested", kAsMain).ok());
  // As the page's own window.close() does once the engine lets it.
  webkit_web_view_try_close(page_.webView());
  // The view pointer turning null is the sign that the view is gone while its window remains.
  ASSERT_TRUE(page_.waitFor([&] { return page_.webView() == nullptr; }, "the page to close"));
  EXPECT_TRUE(events().registry().empty());
  // The window itself stays, and closes when asked.
  gtk_window_close(page_.window().gtkWindow());
  ASSERT_TRUE(page_.waitFor([&] { return page_.windowCount() == 0; }, "the window to close"));
  // One request with status 0: had the page's listener outlived its view, the close would have
  // been held back and the wait above would have failed.
  EXPECT_EQ(page_.exitRequests, std::vector<int>{0});
}

}  // namespace
}  // namespace marovel
