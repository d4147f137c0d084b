/*
 * Sends calls to a bridge receiver by both transports, scheme requests and posted messages, and
 * checks where each answer ends up: in the request's reply, in the channel, in a script run in the
 * page, in the page's console, or nowhere. The helpers build a call that is well formed and
 * carries the right key, and a test then spoils one part of it. What the receiver sends out is
 * recorded in the fixture and adds up over a test, so loops clear it between rows. Tests that need
 * a load counter or a worker put their receiver together by hand.
 */
#include "bridge/bridge_receiver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "bridge/page_scripts/callback_expressions.h"
#include "bridge/wire/bounded_json.h"
#include "bridge/wire/call_limits.h"
#include "bridge/wire/posted_message_reader.h"
#include "bridge/wire/scheme_request_reader.h"
#include "tests/support/recording_shell_platform.h"

namespace marovel {
namespace {

// Given to the receiver as the expected key and used by the call helpers as their default, so a
// test of a mismatch has to pass another string.
constexpr char kKey[] = "Hd5$xQ0v[7rM.Zw!k2Lp";
constexpr char kLocalPage[] = "https://desk.example.com/login";

// Answers echo_object with an object, so tests can see which route the answer took.
Module echoModule() {
  Module module;
  module.name = "echo";
  module.commands = {"echo_object"};
  module.run = [](CommandCall call) {
    call.responder.respond(InvokeSuccessJson{R"({"echo":true})"});
  };
  return module;
}

// Grants are looked up by "plugin:module|command". With just these two entries, a call such as
// plugin:window|set_title is refused by the gate, and the tests use it for that.
GrantTable echoGrant() {
  GrantTable table;
  table.allow["plugin:echo|echo_object"] = {
      GrantEntry{{PageOrigin::Kind::Local, {}}, {"main"}, {}}};
  table.allow["plugin:echo|hold"] = {GrantEntry{{PageOrigin::Kind::Local, {}}, {"main"}, {}}};
  return table;
}

// A body that notes whether anything read it.
SchemeBody watchedBody(std::string bytes, bool& read) {
  // The flag is held by reference and must outlive the body. It is set on the first read of any
  // length, so a false flag means that not a single byte was asked for.
  return SchemeBody::fromSource(
      [body = SchemeBody(std::move(bytes)), &read](std::string& into, std::size_t upTo) {
        read = true;
        return body.readUpTo(into, upTo);
      });
}

// Owns the platform, the registry, the gate and the recorders that a receiver made here works
// with. The receiver's callbacks capture the fixture, so a receiver must not outlive it; as a
// local of the test body it does not.
class BridgeReceiverTest : public ::testing::Test {
 protected:
  // Uses EXPECT because the ASSERT macros return from the function on failure, which does not
  // compile in a constructor.
  explicit BridgeReceiverTest(GrantTable table = echoGrant()) : gate_(std::move(table)) {
    EXPECT_TRUE(registry_.registerModule(echoModule(), {}).ok());
  }

  // Without the channel, the send callback stays empty, and the receiver has to answer posted
  // calls by script instead.
  BridgeReceiver makeReceiver(bool withChannel = true) {
    OriginContext origins;
    origins.frontendAddress = *parseAbsoluteUrl(kLocalPage);
    origins.localOriginScheme = "shell";
    BridgeReceiverParts parts{platform_, registry_, gate_, kKey, origins, {}, {}, {}, {}, {}};
    // An empty result stands for a view that is gone. The flag is read at the time of each call,
    // so a test can make the view disappear after the receiver was built.
    parts.windowOfView = [this](const std::string& view) -> std::optional<std::string> {
      if (!viewAlive_) return std::nullopt;
      return view == "main" ? std::optional<std::string>("main") : std::nullopt;
    };
    if (withChannel) {
      // Notes the view and the callback id, as in "main:1", and drops the response: the tests ask
      // which route was taken, not what was carried.
      parts.channelSend = [this](const std::string& view, std::uint32_t id, InvokeResponse) {
        channelSends_.push_back(view + ":" + std::to_string(id));
      };
    }
    parts.errorLine = [this](const std::string& line) { errorLines_.push_back(line); };
    return BridgeReceiver(std::move(parts));
  }

  // Empty when no reply came before the receiver returned. The callback writes to a local by
  // reference, so a call that is answered later must not go through this helper; the test with
  // held calls keeps its replies in a vector of its own for that reason.
  std::optional<SchemeResponse> sendScheme(const BridgeReceiver& receiver, SchemeRequest request) {
    std::optional<SchemeResponse> reply;
    receiver.handleSchemeRequest("main", std::move(request),
                                 [&](SchemeResponse r) { reply = std::move(r); });
    return reply;
  }

  // The command is given percent-encoded, as it stands in the address: plugin%3Aecho%7Cecho_object
  // is plugin:echo|echo_object. Keep the order of the headers, since tests overwrite the content
  // type as headers[0] and the key as headers[1].
  static SchemeRequest schemeCall(const std::string& encodedCmd, const std::string& key = kKey) {
    return SchemeRequest{"POST",
                         "ipc://localhost/" + encodedCmd,
                         {{"Content-Type", "application/json"},
                          {"Shell-Invoke-Key", key},
                          {"Origin", "https://desk.example.com"},
                          {"Shell-Callback", "1"},
                          {"Shell-Error", "2"}},
                         "{}"};
  }

  // Callback 1 is for success and 2 for failure, so the first argument of a runCallback script
  // tells the outcome. The blocked flag says that the page cannot use the scheme, which makes the
  // receiver answer by script even where a channel exists.
  static std::string postedCall(const std::string& cmd, bool blocked,
                                const std::string& key = kKey) {
    nlohmann::json message = {{"cmd", cmd},
                              {"callback", 1},
                              {"error", 2},
                              {"payload", nlohmann::json::object()},
                              {"options", {{"customProtocolIpcBlocked", blocked}}},
                              {"__SHELL_INVOKE_KEY__", key}};
    return message.dump();
  }

  // Gives the scripts in the order they were evaluated, and fails the test if one of them went to
  // a view other than "main".
  std::vector<std::string> scripts() const {
    std::vector<std::string> out;
    for (const auto& evaluation : platform_.evaluations) {
      EXPECT_EQ(evaluation.viewLabel, "main");
      out.push_back(evaluation.script);
    }
    return out;
  }

  testing::RecordingShellPlatform platform_;
  ModuleRegistry registry_;
  PermissionGate gate_;
  bool viewAlive_ = true;
  std::vector<std::string> channelSends_;
  std::vector<std::string> errorLines_;
};

// A refusal by the gate is still status 200 with a JSON string as its body; 500 is kept for a
// request that could not be read. The two checks at the end show that a scheme call is answered in
// its own reply and nowhere else.
TEST_F(BridgeReceiverTest, SchemeRequestsGetTheReplyOfTheirCase) {
  const BridgeReceiver receiver = makeReceiver();
  struct Case {
    const char* name;
    SchemeRequest request;
    int status;
    std::string body;
  };
  SchemeRequest unreadable = schemeCall("x");
  // The control character makes the key's header value unreadable as text. That is reported as a
  // bad request, unlike a readable key that is merely wrong, which gets a failed load without a
  // message.
  unreadable.headers[1].second = "k\x01";
  const Case cases[] = {
      {"preflight", SchemeRequest{"OPTIONS", "ipc://localhost/x", {}, ""}, 200, ""},
      {"other method", SchemeRequest{"GET", "ipc://localhost/x", {}, ""}, 405,
       "only POST and OPTIONS are allowed"},
      {"unreadable", unreadable, 500, "Shell invoke key header value must be a string"},
      {"refused", schemeCall("plugin%3Awindow%7Cset_title"), 200,
       R"("Command plugin:window|set_title not allowed by ACL")"},
      {"granted", schemeCall("plugin%3Aecho%7Cecho_object"), 200, R"({"echo":true})"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto reply = sendScheme(receiver, testCase.request);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, testCase.status);
    EXPECT_EQ(reply->body, testCase.body);
  }
  EXPECT_TRUE(scripts().empty());
  EXPECT_TRUE(channelSends_.empty());
}

TEST_F(BridgeReceiverTest, SchemeCallFromAViewThatIsGoneFails) {
  const BridgeReceiver receiver = makeReceiver();
  viewAlive_ = false;
  const auto reply = sendScheme(receiver, schemeCall("plugin%3Aecho%7Cecho_object"));
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 500);
  EXPECT_EQ(reply->body, "failed to acquire webview reference");
}

TEST_F(BridgeReceiverTest, WrongKeyGetsNothingAPageCouldReadByEitherTransport) {
  const BridgeReceiver receiver = makeReceiver();
  // The scheme request is finished, so the engine lets it go, but as a failed load.
  auto reply = sendScheme(receiver, schemeCall("plugin%3Aecho%7Cecho_object", "wrong"));
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->failedLoad);
  EXPECT_TRUE(reply->body.empty());
  // Posted with the blocked flag set, so an answer would have to be a script. The channel is
  // checked too, so that neither route can leak one.
  receiver.handlePostedMessage("main", postedCall("plugin:echo|echo_object", true, "wrong"),
                               kLocalPage);
  EXPECT_TRUE(scripts().empty());
  EXPECT_TRUE(channelSends_.empty());
}

TEST_F(BridgeReceiverTest, WrongKeysAreLoggedOncePerDocumentAndCounted) {
  const BridgeReceiver receiver = makeReceiver();
  // Each round makes two mismatches, since text that is not JSON counts as a call without the key.
  // That is 20000 in all: the first is logged and the other 19999 are counted.
  for (int i = 0; i < 10000; ++i) {
    sendScheme(receiver, schemeCall("plugin%3Aecho%7Cecho_object", "wrong"));
    receiver.handlePostedMessage("main", "not even JSON", kLocalPage);
  }
  ASSERT_EQ(errorLines_.size(), 1u);
  EXPECT_EQ(errorLines_[0], "__SHELL_INVOKE_KEY__ expected <redacted> but received wrong");
  EXPECT_EQ(receiver.unloggedKeyMismatches("main"), 19999u);
  // A new document may log one line again. The count of the old one is reported before that line,
  // so the dropped calls are not lost from the log. The expected key is redacted in each line,
  // while the received one is shown.
  receiver.documentChanged("main");
  sendScheme(receiver, schemeCall("plugin%3Aecho%7Cecho_object", "again"));
  EXPECT_EQ(errorLines_, (std::vector<std::string>{
                             "__SHELL_INVOKE_KEY__ expected <redacted> but received wrong",
                             "19999 more calls with a wrong __SHELL_INVOKE_KEY__ were dropped",
                             "__SHELL_INVOKE_KEY__ expected <redacted> but received again"}));
}

TEST_F(BridgeReceiverTest, AWrongKeyLeavesTheSchemeBodyUnread) {
  const BridgeReceiver receiver = makeReceiver();
  bool bodyRead = false;
  SchemeRequest request = schemeCall("plugin%3Aecho%7Cecho_object", "wrong");
  // The body is far over the size limit and is not valid JSON either, so reading it would cost a
  // lot for a caller that has not shown the key. The key is in the headers and can be judged
  // first.
  request.body = watchedBody(std::string(64 * 1024 * 1024, '['), bodyRead);
  auto reply = sendScheme(receiver, std::move(request));
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->failedLoad);
  EXPECT_FALSE(bodyRead);
}

TEST_F(BridgeReceiverTest, CallsBeyondTheLimitsFailWithAClearMessage) {
  const BridgeReceiver receiver = makeReceiver();
  // One level past the limit. Together with the body of exactly kMaxCallJsonDepth levels further
  // down, which gets a 200, this pins the limit as inclusive.
  const std::string deep =
      std::string(kMaxCallJsonDepth + 1, '[') + std::string(kMaxCallJsonDepth + 1, ']');
  struct Case {
    const char* name;
    SchemeBody body;
    std::string message;
  };
  const Case cases[] = {
      {"nested too deep", deep, tooDeepMessage()},
      {"nested 80,000 deep", std::string(80000, '[') + std::string(80000, ']'), tooDeepMessage()},
      {"too long", std::string(kMaxCallBodyBytes + 1, ' '),
       "the request body is larger than " + std::to_string(kMaxCallBodyBytes) + " bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeRequest request = schemeCall("plugin%3Aecho%7Cecho_object");
    request.body = c.body;
    auto reply = sendScheme(receiver, std::move(request));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 500);
    EXPECT_EQ(reply->body, c.message);
  }
  const std::string withinDepth =
      std::string(kMaxCallJsonDepth, '[') + std::string(kMaxCallJsonDepth, ']');
  SchemeRequest request = schemeCall("plugin%3Aecho%7Cecho_object");
  request.body = withinDepth;
  auto reply = sendScheme(receiver, std::move(request));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  // Too deep and then malformed: the page hears of the malformed text, wherever the faults sit.
  SchemeRequest both = schemeCall("plugin%3Aecho%7Cecho_object");
  // The brace closes an array and so breaks the syntax, but it comes after the depth limit has
  // been passed. Reporting it means that the reader goes on through the text after the limit
  // instead of stopping there.
  both.body = std::string(kMaxCallJsonDepth + 1, '[') + "}";
  auto bothReply = sendScheme(receiver, std::move(both));
  ASSERT_TRUE(bothReply);
  EXPECT_EQ(bothReply->status, 500);
  EXPECT_THAT(bothReply->body, ::testing::HasSubstr("syntax error"));
}

TEST_F(BridgeReceiverTest, DeepPostedPayloadsFailOnlyWithTheKey) {
  const BridgeReceiver receiver = makeReceiver();
  const std::string deep = std::string(80000, '[') + std::string(80000, ']');
  for (const char* key : {kKey, "wrong"}) {
    SCOPED_TRACE(key);
    platform_.evaluations.clear();
    // The key is placed behind the deep payload on purpose: the receiver has to get past 80000
    // levels before it can tell whether this caller may hear of the fault.
    const std::string message = R"({"cmd":"plugin:echo|echo_object","callback":1,"error":2,)"
                                R"("payload":)" +
                                deep + R"(,"__SHELL_INVOKE_KEY__":")" + key + R"("})";
    receiver.handlePostedMessage("main", message, kLocalPage);
    // With the right key the page is told in its console. With a wrong one it is told nothing, as
    // an error message would show that the call had been looked at.
    if (std::string(key) == kKey) {
      EXPECT_EQ(scripts(), std::vector<std::string>{consoleErrorScript(tooDeepMessage())});
    } else {
      EXPECT_TRUE(scripts().empty());
    }
  }
  // Too long to look into at all: dropped as a call without a key.
  receiver.handlePostedMessage("main", std::string(kMaxCallBodyBytes + 1, ' '), kLocalPage);
  // The wrong key in the loop was this document's first mismatch and was logged, so this second
  // one is the first to be counted.
  EXPECT_EQ(receiver.unloggedKeyMismatches("main"), 1u);
}

// A module whose `hold` calls stay unanswered until the test answers them, as a command that
// answers from a worker later would.
struct HeldCalls {
  // Copies of the responders in the order the calls came in. The calls they belong to stay in
  // progress, and keep their share of the view's budget, until they are answered.
  std::vector<InvokeResponder> responders;

  Module module() {
    Module module = echoModule();
    module.commands.push_back("hold");
    // Captures this object, so it has to stay alive for as long as the registry may run the
    // module.
    module.run = [this](CommandCall call) {
      if (call.command == "hold") {
        responders.push_back(call.responder);
      } else {
        call.responder.respond(InvokeSuccessJson{R"({"echo":true})"});
      }
    };
    return module;
  }
};

TEST_F(BridgeReceiverTest, ABusyViewsCallsAreAnsweredAtOnceWithoutReadingTheirBodies) {
  HeldCalls held;
  // Has the same name as the module the fixture registered, and calls to "echo" reach this one
  // from here on.
  ASSERT_TRUE(registry_.registerModule(held.module(), {}).ok());
  std::size_t waiting = 0;
  BridgeReceiverParts parts{platform_, registry_, gate_, kKey, {}, {}, {}, {}, {}, {}};
  parts.originContext.frontendAddress = *parseAbsoluteUrl(kLocalPage);
  parts.windowOfView = [](const std::string& view) { return std::optional<std::string>(view); };
  // Read through a reference at each call, so the test can change the view's waiting load without
  // building another receiver.
  parts.waitingDeliveries = [&waiting](const std::string&) { return waiting; };
  const BridgeReceiver receiver(std::move(parts));
  const std::string refusal =
      "view `main` has reached its budget of 67108864 bytes for calls in progress and events "
      "waiting for it; call again once they are done";

  // Four calls of 16 MiB each are in hand; the fifth is refused before its body is read. Held
  // calls are answered later, so their replies land where the test keeps them.
  std::vector<SchemeResponse> replies;
  // Returns the reply if the call was answered at once and nothing if it was held. The sizes are
  // compared because replies to earlier held calls land in the same vector. The body is sent as
  // plain bytes, so it need not be JSON.
  const auto bytesCall = [&](bool& bodyRead) -> std::optional<SchemeResponse> {
    SchemeRequest request = schemeCall("plugin%3Aecho%7Chold");
    request.headers[0].second = "application/octet-stream";
    request.body = watchedBody(std::string(kMaxCallBodyBytes, 'b'), bodyRead);
    const std::size_t before = replies.size();
    receiver.handleSchemeRequest("main", std::move(request),
                                 [&replies](SchemeResponse r) { replies.push_back(std::move(r)); });
    if (replies.size() == before) return std::nullopt;
    return replies.back();
  };
  // Four times 16777216 is 67108864, exactly the budget, so the fourth call still fits and the
  // view is full after it.
  for (int i = 0; i < 4; ++i) {
    bool bodyRead = false;
    EXPECT_FALSE(bytesCall(bodyRead)) << "held, so not answered yet";
    EXPECT_TRUE(bodyRead);
  }
  bool bodyRead = false;
  auto refused = bytesCall(bodyRead);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(bodyRead);
  EXPECT_EQ(refused->status, 200);
  // The status is 200 for a refusal as well, so this header is what tells the page that the body
  // is an error.
  const std::string* answered = findHeader(refused->headers, "Shell-Response");
  EXPECT_EQ(answered ? *answered : "<absent>", "error");
  EXPECT_EQ(refused->body, nlohmann::json(refusal).dump());

  // Posted calls meet the same budget, and hear of it through their error callback, or in the
  // console when the message names none.
  receiver.handlePostedMessage("main", postedCall("plugin:echo|echo_object", false), kLocalPage);
  // Without an error id there is no callback to run, which leaves the console as the one place
  // where the page can learn of the refusal.
  nlohmann::json noErrorId = nlohmann::json::parse(postedCall("plugin:echo|echo_object", false));
  noErrorId.erase("error");
  receiver.handlePostedMessage("main", noErrorId.dump(), kLocalPage);
  EXPECT_EQ(scripts(), (std::vector<std::string>{
                           runCallbackCall(2, nlohmann::json(refusal).dump()),
                           consoleErrorScript(refusal),
                       }));

  // An answered call gives its bytes back.
  held.responders.front().respond(InvokeSuccessJson{"null"});
  // One answer frees 16 MiB, just enough for one more call of that size, which is read and held
  // like the first four.
  EXPECT_FALSE(bytesCall(bodyRead));
  EXPECT_TRUE(bodyRead);

  // Deliveries waiting for the view count as well.
  for (auto& responder : held.responders) responder.respond(InvokeSuccessJson{"null"});
  waiting = kMaxViewLoadBytes;
  auto busy = sendScheme(receiver, schemeCall("plugin%3Aecho%7Cecho_object"));
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->body, nlohmann::json(refusal).dump());
  // Except a channel fetch, without which parked messages would never reach the page.
  auto fetch = sendScheme(receiver, schemeCall("plugin%3A__SHELL_CHANNEL__%7Cfetch"));
  ASSERT_TRUE(fetch);
  EXPECT_NE(fetch->body, nlohmann::json(refusal).dump());
  // One byte under the budget is enough for a call with a two-byte body. The receiver compares the
  // load that is already there with the budget and does not add the new call's size first:
  // 67108863 is below 67108864, so the call is taken.
  waiting = kMaxViewLoadBytes - 1;
  auto taken = sendScheme(receiver, schemeCall("plugin%3Aecho%7Cecho_object"));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->body, R"({"echo":true})");
}

TEST_F(BridgeReceiverTest, LargeBodiesAreDecodedOffTheUiThreadAndCallsKeepTheirOrder) {
  // The module answers each call with the tag its body carries, and keeps the order they ran in.
  std::vector<std::string> ran;
  // Registered under the name "echo" again, so it answers in place of the fixture's module. It
  // expects a JSON body and records the tag as it runs, which makes the order of the calls
  // visible.
  Module tagged = echoModule();
  tagged.run = [&ran](CommandCall call) {
    const auto& body = std::get<nlohmann::json>(call.body);
    ran.push_back(body.value("tag", "?"));
    call.responder.respond(InvokeSuccessJson{nlohmann::json(ran.back()).dump()});
  };
  ASSERT_TRUE(registry_.registerModule(tagged, {}).ok());
  std::vector<std::function<void()>> worker;
  BridgeReceiverParts parts{platform_, registry_, gate_, kKey, {}, {}, {}, {}, {}, {}};
  parts.originContext.frontendAddress = *parseAbsoluteUrl(kLocalPage);
  parts.windowOfView = [](const std::string& view) { return std::optional<std::string>(view); };
  // Keeps the tasks instead of running them, so the test can finish them in an order of its
  // choice, as several threads might.
  parts.offUiThread = [&worker](std::function<void()> task) { worker.push_back(std::move(task)); };
  const BridgeReceiver receiver(std::move(parts));

  // As long as the start size by itself, so a body that contains it is longer than that and counts
  // as large.
  const std::string filler(kCallBodyStartBytes, 'x');
  std::vector<std::string> replies;
  const auto send = [&](std::string body) {
    SchemeRequest request = schemeCall("plugin%3Aecho%7Cecho_object");
    request.body = std::move(body);
    receiver.handleSchemeRequest("main", std::move(request), [&replies](SchemeResponse reply) {
      replies.push_back(std::to_string(reply.status) + " " + reply.body);
    });
  };
  // Answers to posted calls do not land in replies, so that vector holds the four scheme calls and
  // ran is what shows the order over both transports.
  const auto post = [&](const nlohmann::json& payload) {
    nlohmann::json message = nlohmann::json::parse(postedCall("plugin:echo|echo_object", false));
    message["payload"] = payload;
    receiver.handlePostedMessage("main", message.dump(), kLocalPage);
  };
  send(nlohmann::json{{"tag", "large"}, {"filler", filler}}.dump());
  send(R"({"tag":"small"})");
  send("[" + filler);  // large, and not JSON
  post({{"tag", "posted"}});
  post({{"tag", "posted large"}, {"filler", filler}});
  send(R"({"tag":"last"})");
  // Only the large bodies went to the worker, and nothing ran ahead of the first of them.
  ASSERT_EQ(worker.size(), 3u);
  // The small calls are ready at this point but have to wait behind the first large one. Otherwise
  // a page could see its second call take effect before its first.
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(replies.empty());

  // The worker finishes the later large bodies first; still nothing may overtake the first.
  worker[2]();
  // This is the body that is not JSON. Its failure is ready early, yet it too is held back until
  // its turn comes.
  worker[1]();
  platform_.drain();
  EXPECT_TRUE(ran.empty());
  // Releases the whole line. Drain is called after the worker's tasks because their results go
  // back through the platform before the calls run.
  worker[0]();
  platform_.drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"large", "small", "posted", "posted large", "last"}));
  // Six calls were sent, but the malformed one did not reach the module, so ran has five entries.
  // Its error is third among the replies, in the place where it was sent.
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[0], R"(200 "large")");
  EXPECT_EQ(replies[1], R"(200 "small")");
  EXPECT_THAT(replies[2], ::testing::StartsWith("500 "));
  EXPECT_EQ(replies[3], R"(200 "last")");

  // With nothing in line, a small call runs at once.
  send(R"({"tag":"alone"})");
  // No drain comes before this check: the call must have been answered by the time send returned.
  EXPECT_EQ(replies.back(), R"(200 "alone")");
}

TEST_F(BridgeReceiverTest, PostedCallsAreAnsweredTheWayTheirFlagsAllow) {
  struct Case {
    const char* name;
    std::string cmd;
    bool blocked;
    bool withChannel;
    std::vector<std::string> scripts;
    std::vector<std::string> channelSends;
  };
  // The channel is used for a successful answer when one is configured and the page is not
  // blocked. A refusal goes by script to callback 2 even with a channel, and so does the answer to
  // the fetch command, which is itself how a page collects channel data.
  const Case cases[] = {
      {"object through the channel", "plugin:echo|echo_object", false, true, {}, {"main:1"}},
      {"blocked page gets a script",
       "plugin:echo|echo_object",
       true,
       true,
       {R"(window.__SHELL_INTERNALS__.runCallback(1, {"echo":true}))"},
       {}},
      {"no channel configured",
       "plugin:echo|echo_object",
       false,
       false,
       {R"(window.__SHELL_INTERNALS__.runCallback(1, {"echo":true}))"},
       {}},
      {"refusal by script",
       "plugin:window|set_title",
       false,
       true,
       {R"(window.__SHELL_INTERNALS__.runCallback(2, "Command plugin:window|set_title not allowed by ACL"))"},
       {}},
      {"fetch command never by channel",
       "plugin:__SHELL_CHANNEL__|fetch",
       false,
       true,
       {R"(window.__SHELL_INTERNALS__.runCallback(2, "plugin __SHELL_CHANNEL__ not found"))"},
       {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // The platform and the channel record belong to the fixture and last over all rows, so without
    // this a row would also see what earlier rows sent.
    platform_.evaluations.clear();
    channelSends_.clear();
    const BridgeReceiver receiver = makeReceiver(testCase.withChannel);
    receiver.handlePostedMessage("main", postedCall(testCase.cmd, testCase.blocked), kLocalPage);
    EXPECT_EQ(scripts(), testCase.scripts);
    EXPECT_EQ(channelSends_, testCase.channelSends);
  }
}

TEST_F(BridgeReceiverTest, UnreadablePostedCallWithTheKeyGoesToThePageConsole) {
  const BridgeReceiver receiver = makeReceiver();
  nlohmann::json message = nlohmann::json::parse(postedCall("plugin:echo|echo_object", false));
  // A string where a number is expected makes the call unreadable, but the key can still be read
  // and is right. So the page is told, and by console, because no callback id can be relied on.
  message["callback"] = "one";
  receiver.handlePostedMessage("main", message.dump(), kLocalPage);
  EXPECT_EQ(scripts(), std::vector<std::string>{consoleErrorScript(
                           "invalid value for field `callback`: expected an unsigned 32-bit "
                           "integer")});
  // Text that is not JSON carries no key: it is dropped like any call without one.
  platform_.evaluations.clear();
  receiver.handlePostedMessage("main", "{\"cmd\":", kLocalPage);
  EXPECT_TRUE(scripts().empty());
}

TEST_F(BridgeReceiverTest, PostedMessagesWithoutAUsableSourceAreIgnored) {
  const BridgeReceiver receiver = makeReceiver();
  // The command has no grant on purpose. If the receiver took the message it would answer with a
  // refusal script, so no script at all shows that the message was dropped before the gate was
  // asked.
  receiver.handlePostedMessage("main", postedCall("plugin:window|set_title", false), "no url");
  viewAlive_ = false;
  receiver.handlePostedMessage("main", postedCall("plugin:window|set_title", false), kLocalPage);
  EXPECT_TRUE(scripts().empty());
}

// A page's rights are those of its origin, whichever transport its calls take: a page that can
// make the scheme fail (a Content-Security-Policy does it) must not gain or lose grants by it.
TEST(BridgeTransports, JudgeTheSamePageAlikeWhetherItsCallsAreFetchedOrPosted) {
  struct Case {
    const char* name;
    std::optional<std::string> remotePattern;  // nullopt: a grant for local pages
    std::string documentUrl;
    bool granted;
  };
  const Case cases[] = {
      {"the service's own page", std::nullopt, "https://desk.example.com/board?tab=2", true},
      {"a partner's page by origin", "https://partner.example.com/*",
       "https://partner.example.com/desk/board?x=1", true},
      {"any port of a host", "http://localhost:*", "http://localhost:47614/listen", true},
      {"a pattern over a path no origin has", "https://partner.example.com/admin/*",
       "https://partner.example.com/admin/panel", false},
      {"a pattern over a query", "*tab=2*", "https://partner.example.com/board?tab=2", false},
      {"another site", "https://partner.example.com/*", "https://elsewhere.example.com/", false},
      {"a local grant and a remote page", std::nullopt, "https://partner.example.com/", false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Each row builds its own table, gate, registry and platform, so a grant or a script of one
    // row cannot affect the next.
    GrantTable table;
    GrantContext context{PageOrigin::Kind::Local, {}};
    if (testCase.remotePattern) context = {PageOrigin::Kind::Remote, *testCase.remotePattern};
    table.allow["plugin:echo|echo_object"] = {GrantEntry{context, {"main"}, {}}};
    PermissionGate gate(std::move(table));
    ModuleRegistry registry;
    ASSERT_TRUE(registry.registerModule(echoModule(), {}).ok());
    testing::RecordingShellPlatform platform;
    OriginContext origins;
    origins.frontendAddress = *parseAbsoluteUrl(kLocalPage);
    origins.localOriginScheme = "shell";
    BridgeReceiverParts parts{platform, registry, gate, kKey, origins, {}, {}, {}, {}, {}};
    parts.windowOfView = [](const std::string& view) -> std::optional<std::string> { return view; };
    const BridgeReceiver receiver(std::move(parts));

    // Fetched: the engine names the page by its origin.
    const std::string origin = parseAbsoluteUrl(testCase.documentUrl)->origin();
    std::optional<SchemeResponse> reply;
    receiver.handleSchemeRequest("main",
                                 SchemeRequest{"POST",
                                               "ipc://localhost/plugin%3Aecho%7Cecho_object",
                                               {{"Content-Type", "application/json"},
                                                {"Shell-Invoke-Key", kKey},
                                                {"Origin", origin},
                                                {"Shell-Callback", "1"},
                                                {"Shell-Error", "2"}},
                                               "{}"},
                                 [&](SchemeResponse r) { reply = std::move(r); });
    ASSERT_TRUE(reply.has_value());
    const auto response = std::find_if(reply->headers.begin(), reply->headers.end(),
                                       [](const auto& h) { return h.first == "Shell-Response"; });
    // Stops the test if the header is absent, as the next check reads through the iterator. The
    // body is printed because it then holds the reason.
    ASSERT_NE(response, reply->headers.end()) << reply->body;
    EXPECT_EQ(response->second == "ok", testCase.granted) << "fetched: " << reply->body;

    // Posted: the view names the page by its document's address.
    const nlohmann::json message = {{"cmd", "plugin:echo|echo_object"},
                                    {"callback", 1},
                                    {"error", 2},
                                    {"payload", nlohmann::json::object()},
                                    {"options", {{"customProtocolIpcBlocked", true}}},
                                    {"__SHELL_INVOKE_KEY__", kKey}};
    receiver.handlePostedMessage("main", message.dump(), testCase.documentUrl);
    const auto scripts = platform.scripts();
    // Exactly one script is expected, for a grant and a refusal alike: the blocked flag in the
    // message rules out the channel.
    ASSERT_EQ(scripts.size(), 1u);
    // Callback 1 means the call was granted and 2 that it was refused, so the prefix is enough to
    // judge by.
    EXPECT_EQ(scripts[0].starts_with("window.__SHELL_INTERNALS__.runCallback(1,"), testCase.granted)
        << "posted: " << scripts[0];
  }
}

TEST(BridgeTransports, PostedCallsFromADocumentOfAnOpaqueOriginAreIgnored) {
  // Nothing is granted and no module is registered, so a call that was taken would be answered
  // with an error script, there being no channel. The absence of scripts therefore shows that the
  // documents were ignored, not merely refused.
  PermissionGate gate(GrantTable{});
  ModuleRegistry registry;
  testing::RecordingShellPlatform platform;
  BridgeReceiverParts parts{platform, registry, gate, kKey, OriginContext{}, {}, {}, {}, {}, {}};
  parts.windowOfView = [](const std::string& view) -> std::optional<std::string> { return view; };
  const BridgeReceiver receiver(std::move(parts));
  const nlohmann::json message = {{"cmd", "plugin:echo|echo_object"},
                                  {"callback", 1},
                                  {"error", 2},
                                  {"payload", nullptr},
                                  {"__SHELL_INVOKE_KEY__", kKey}};
  // Neither address has a host to build an origin from, so there is nothing the gate could compare
  // with a grant.
  for (const char* document : {"about:blank", "data:text/html,x"}) {
    receiver.handlePostedMessage("main", message.dump(), document);
  }
  EXPECT_TRUE(platform.scripts().empty());
}

}  // namespace
}  // namespace marovel
