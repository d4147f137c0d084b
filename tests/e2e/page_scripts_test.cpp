// The page scripts in a real WebKitGTK view, talking to the real receiver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/url.h"
#include "bridge/wire/call_limits.h"
#include "bridge/wire/command_arguments.h"
#include "tests/support/bridge_page.h"

namespace marovel {
namespace {

using nlohmann::json;
using testing::BridgePage;

constexpr char kRemotePage[] = "http://127.0.0.2:47700/";

// Commands of POST requests the scheme received, in arrival order.
std::vector<std::string> schemeCommands(const BridgePage& page) {
  std::vector<std::string> commands;
  constexpr std::string_view prefix = "ipc://localhost/";
  for (const auto& request : page.schemeRequests) {
    if (request.method != "POST") continue;
    commands.push_back(percentDecodeLossy(std::string_view(request.url).substr(prefix.size())));
  }
  return commands;
}

std::string failureOf(const Result<json>& result) {
  return result ? "<settled with " + result->dump() + ">" : result.error().message;
}

// Answers with what it received: the body and any content type for JSON, the bytes
// themselves for a bytes body, and the X-Trace header when there is one.
Module echoModule() {
  Module module;
  module.name = "echo";
  module.commands = {"echo"};
  module.run = [](CommandCall call) {
    if (const auto* bytes = std::get_if<RawBytes>(&call.body)) {
      call.responder.respond(InvokeSuccessBytes{bytes->bytes});
      return;
    }
    const std::string* contentType = findHeader(call.headers, "Content-Type");
    json answer = {{"body", std::get<json>(call.body)}};
    if (contentType != nullptr) answer["contentType"] = *contentType;
    if (const auto* trace = findHeader(call.headers, "X-Trace")) answer["trace"] = *trace;
    call.responder.respond(InvokeSuccessJson{answer.dump()});
  };
  return module;
}

BridgePage::Options echoOptions() {
  BridgePage::Options options;
  options.extraModules.push_back(echoModule());
  options.grants.allow["plugin:echo|echo"] = {
      GrantEntry{{PageOrigin::Kind::Local, {}}, {"main"}, {}}};
  return options;
}

TEST(PageScripts, BridgeObjectHasItsMembersReadOnlyAndTheKeyNowhere) {
  BridgePage page({});
  page.load("<p>page</p>");
  auto members = page.run(R"(
    const internals = window.__SHELL_INTERNALS__;
    const added = ['metadata', 'postMessage', '__SHELL_PATTERN__', 'ipc', 'convertFileSrc',
                   'transformCallback', 'unregisterCallback', 'runCallback', 'callbacks', 'invoke'];
    const descriptors = {};
    for (const name of added) {
      const d = Object.getOwnPropertyDescriptor(internals, name);
      descriptors[name] = d ? [d.writable, d.enumerable, d.configurable] : null;
    }
    const isShell = Object.getOwnPropertyDescriptor(window, 'isShell');
    const texts = Object.getOwnPropertyNames(internals).map((n) => String(internals[n]));
    return {
      keys: Object.keys(internals),
      descriptors,
      isShell: [isShell.value, isShell.writable, isShell.configurable],
      metadata: internals.metadata,
      pattern: internals.__SHELL_PATTERN__,
      patternFrozen: Object.isFrozen(internals.__SHELL_PATTERN__),
      ipcFrozen: Object.isFrozen(internals.ipc),
      windowIpcFrozen: Object.isFrozen(window.ipc),
      path: internals.plugins.path,
      callbacksIsMap: internals.callbacks instanceof Map,
      unregisterListener: typeof window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener,
      deliver: typeof window.__internal_unstable_listeners_function_id__,
      fileSrc: [internals.convertFileSrc('/tmp/a b#c'), internals.convertFileSrc('x|y', 'ipc')],
      keyShown: JSON.stringify(texts).includes('Hd5$xQ0v') ||
                JSON.stringify(window.__SHELL_INTERNALS__).includes('Hd5$xQ0v'),
    };
  )");
  ASSERT_TRUE(members.ok()) << members.error().message;
  const json readOnly = {false, false, false};
  EXPECT_EQ((*members)["keys"], json({"plugins"}));
  for (const auto& [name, descriptor] : (*members)["descriptors"].items()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(descriptor, readOnly);
  }
  EXPECT_EQ((*members)["isShell"], json({true, false, false}));
  EXPECT_EQ((*members)["metadata"],
            json::parse(R"({"currentWindow":{"label":"main"},"currentWebview":{"label":"main"}})"));
  EXPECT_EQ((*members)["pattern"], json({{"pattern", "brownfield"}}));
  EXPECT_TRUE((*members)["patternFrozen"]);
  EXPECT_TRUE((*members)["ipcFrozen"]);
  EXPECT_TRUE((*members)["windowIpcFrozen"]);
  EXPECT_EQ((*members)["path"], json({{"sep", "/"}, {"delimiter", ":"}}));
  EXPECT_TRUE((*members)["callbacksIsMap"]);
  EXPECT_EQ((*members)["unregisterListener"], "function");
  EXPECT_EQ((*members)["deliver"], "function");
  EXPECT_EQ((*members)["fileSrc"],
            json({"asset://localhost/%2Ftmp%2Fa%20b%23c", "ipc://localhost/x%7Cy"}));
  EXPECT_FALSE((*members)["keyShown"]);
}

TEST(PageScripts, CallsTravelByTheSchemeAndSettleWithTheShellsAnswer) {
  struct Case {
    const char* page;
    const char* cmd;
    std::string expected;
  };
  const Case cases[] = {
      {"http://127.0.0.1:47700/login", "plugin:window|set_title",
       "Command plugin:window|set_title not allowed by ACL"},
      {"http://127.0.0.1:47700/deals", "save_deal", "Command save_deal not found"},
      {kRemotePage, "save_deal", "Command save_deal not allowed by ACL"},
      {kRemotePage, "plugin:event|listen", "Command plugin:event|listen not allowed by ACL"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.cmd) + " from " + testCase.page);
    BridgePage::Options options;
    options.pageUrl = testCase.page;
    BridgePage page(options);
    page.load("<p>page</p>");
    const auto result = page.run("return window.__SHELL_INTERNALS__.invoke('" +
                                 std::string(testCase.cmd) + "', { title: 'Deals' });");
    EXPECT_EQ(failureOf(result), testCase.expected);
    EXPECT_EQ(schemeCommands(page), std::vector<std::string>{testCase.cmd});
    EXPECT_TRUE(page.postedMessages.empty());
  }
}

TEST(PageScripts, AFailedSchemeRequestIsPostedOnceAndLaterCallsArePosted) {
  BridgePage page({});
  page.load("<p>page</p>");
  page.failNextSchemePosts = 1;
  const auto first =
      page.run("return window.__SHELL_INTERNALS__.invoke('plugin:window|set_title', { a: 1 });");
  EXPECT_EQ(failureOf(first), "Command plugin:window|set_title not allowed by ACL");

  ASSERT_EQ(schemeCommands(page), std::vector<std::string>{"plugin:window|set_title"});
  ASSERT_EQ(page.postedMessages.size(), 1u);
  const json posted = json::parse(page.postedMessages[0]);
  const SchemeRequest* failed = nullptr;
  for (const auto& request : page.schemeRequests) {
    if (request.method == "POST") failed = &request;
  }
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(posted["cmd"], "plugin:window|set_title");
  EXPECT_EQ(std::to_string(posted["callback"].get<std::uint32_t>()),
            *findHeader(failed->headers, "Shell-Callback"));
  EXPECT_EQ(std::to_string(posted["error"].get<std::uint32_t>()),
            *findHeader(failed->headers, "Shell-Error"));
  EXPECT_EQ(posted["payload"], json({{"a", 1}}));
  EXPECT_EQ(posted["options"]["customProtocolIpcBlocked"], true);
  EXPECT_EQ(posted["__SHELL_INVOKE_KEY__"], "Hd5$xQ0v[7rM.Zw!k2Lp");

  const auto second = page.run("return window.__SHELL_INTERNALS__.invoke('save_deal');");
  EXPECT_EQ(failureOf(second), "Command save_deal not found");
  EXPECT_EQ(schemeCommands(page).size(), 1u);
  EXPECT_EQ(page.postedMessages.size(), 2u);
}

TEST(PageScripts, PayloadsAreEncodedByKind) {
  struct Case {
    const char* payload;  // a JavaScript expression; empty: no payload argument
    json expected;
  };
  const Case cases[] = {
      {"", {{"contentType", "application/json"}, {"body", json::object()}}},
      {"{ a: 1, b: 'x' }", {{"contentType", "application/json"}, {"body", {{"a", 1}, {"b", "x"}}}}},
      {"new Map([['k', 1], ['m', new Map([['n', true]])]])",
       {{"contentType", "application/json"}, {"body", {{"k", 1}, {"m", {{"n", true}}}}}}},
      {"{ bytes: new Uint8Array([1, 2, 255]) }",
       {{"contentType", "application/json"}, {"body", {{"bytes", {1, 2, 255}}}}}},
      {"{ buffer: new Uint8Array([7, 8]).buffer }",
       {{"contentType", "application/json"}, {"body", {{"buffer", {7, 8}}}}}},
      {"{ value: { __SHELL_TO_IPC_KEY__() { return 'converted'; } } }",
       {{"contentType", "application/json"}, {"body", {{"value", "converted"}}}}},
      {"new Uint8Array([1, 2, 3])", {{"bytes", {1, 2, 3}}}},
      {"new Uint8Array([0, 9]).buffer", {{"bytes", {0, 9}}}},
      {"new DataView(new Uint8Array([5]).buffer)", {{"bytes", {5}}}},
      // A plain array is a list of byte values, sent as those bytes rather than as its text.
      {"[1, 2, 255]", {{"bytes", {1, 2, 255}}}},
      {"[]", {{"bytes", json::array()}}},
  };
  BridgePage page(echoOptions());
  page.load("<p>page</p>");
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.payload);
    const std::string argument = *testCase.payload ? std::string(", ") + testCase.payload : "";
    const auto result =
        page.run("const r = await window.__SHELL_INTERNALS__.invoke('plugin:echo|echo'" + argument +
                 ");"
                 "return r instanceof ArrayBuffer ? { bytes: Array.from(new Uint8Array(r)) } : r;");
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(*result, testCase.expected);
  }
  for (const char* notBytes : {"[256]", "['a']", "[1.5]", "[-1]"}) {
    SCOPED_TRACE(notBytes);
    const auto refused = page.run(std::string("return window.__SHELL_INTERNALS__.invoke("
                                              "'plugin:echo|echo', ") +
                                  notBytes + ");");
    EXPECT_EQ(failureOf(refused),
              "TypeError: an array payload must hold byte values, integers from 0 to 255");
  }
  EXPECT_TRUE(page.postedMessages.empty());
}

// A reply the page cannot read still means the shell ran the command: the call fails, and is
// never sent again by posting, where it would run a second time.
TEST(PageScripts, AnUnreadableReplySettlesTheCallWithoutSendingItAgain) {
  auto runs = std::make_shared<int>(0);
  Module broken;
  broken.name = "broken";
  broken.commands = {"reply"};
  broken.run = [runs](CommandCall call) {
    ++*runs;
    call.responder.respond(InvokeSuccessJson{"{not json"});
  };
  BridgePage::Options options;
  options.extraModules.push_back(std::move(broken));
  options.grants.allow["plugin:broken|reply"] = {
      GrantEntry{{PageOrigin::Kind::Local, {}}, {"main"}, {}}};
  BridgePage page(options);
  page.load("<p>page</p>");
  const auto result = page.run(
      "return await window.__SHELL_INTERNALS__.invoke('plugin:broken|reply')"
      ".then(() => 'resolved', (e) => String(e).startsWith('SyntaxError') ? 'failed' : e);");
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(*result, "failed");
  EXPECT_EQ(*runs, 1);
  EXPECT_TRUE(page.postedMessages.empty());
  // Later calls still go through the scheme.
  EXPECT_EQ(failureOf(page.run("return window.__SHELL_INTERNALS__.invoke('save_deal');")),
            "Command save_deal not found");
  EXPECT_TRUE(page.postedMessages.empty());
}

// A page granted `plugin:hold|<command>`, a command that `run` takes and may keep unanswered.
BridgePage::Options holdingModule(const std::string& command,
                                  std::function<void(CommandCall)> run) {
  Module holding;
  holding.name = "hold";
  holding.commands = {command};
  holding.run = std::move(run);
  BridgePage::Options options;
  options.extraModules.push_back(std::move(holding));
  options.grants.allow["plugin:hold|" + command] = {
      GrantEntry{{PageOrigin::Kind::Local, {}}, {"main"}, {}}};
  return options;
}

// Calls on their way are bounded in number too, so a storm reaches the shell a bounded batch at a
// time; each answer lets the next waiting call go, and every call is answered.
TEST(PageScripts, ManyCallsMadeAtOnceGoABoundedNumberAtATime) {
  auto held = std::make_shared<std::vector<InvokeResponder>>();
  BridgePage page(
      holdingModule("call", [held](CommandCall call) { held->push_back(call.responder); }));
  page.load("<p>page</p>");
  ASSERT_TRUE(page.run(R"(
    window.answered = 0;
    for (let i = 0; i < 300; ++i) {
      window.__SHELL_INTERNALS__.invoke('plugin:hold|call', { i }).then(() => answered++);
    }
    return null;)")
                  .ok());
  ASSERT_TRUE(page.waitFor([&] { return held->size() >= 256; }, "the first calls"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(page.run("return null;").ok());
  EXPECT_EQ(held->size(), 256u) << "the rest wait in the page";

  held->front().respond(InvokeSuccessJson{"null"});
  ASSERT_TRUE(page.waitFor([&] { return held->size() == 257; }, "one more call"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(page.run("return null;").ok());
  EXPECT_EQ(held->size(), 257u) << "one answer, one more call";

  std::size_t answeredSoFar = 0;
  while (answeredSoFar < 300) {
    ASSERT_TRUE(page.waitFor([&] { return held->size() > answeredSoFar; }, "the next calls"));
    for (std::size_t i = answeredSoFar; i < held->size(); ++i) {
      (*held)[i].respond(InvokeSuccessJson{"null"});
    }
    answeredSoFar = held->size();
  }
  auto answered = page.run(R"(
    while (answered < 300) await new Promise((resolve) => setTimeout(resolve, 10));
    return answered;)");
  ASSERT_TRUE(answered.ok()) << answered.error().message;
  EXPECT_EQ(*answered, 300);
}

// The engine holds each request's body in the shell's process until the shell takes it, so the
// page's transport keeps the bodies on their way within a bound: large calls made at once go a
// few at a time, in the order they were made, and every one is answered.
TEST(PageScripts, LargeCallsMadeAtOnceGoAFewAtATimeInOrder) {
  auto held = std::make_shared<std::vector<std::pair<std::size_t, InvokeResponder>>>();
  BridgePage page(holdingModule("bytes", [held](CommandCall call) {
    const RawBytes* bytes = CommandArguments(call.command, call.body).bytes();
    held->emplace_back(bytes ? bytes->bytes.size() : 0, call.responder);
  }));
  page.load("<p>page</p>");
  // Four bodies of 12 MiB, then a small one: two large ones fit the bound of 32 MiB at once.
  ASSERT_TRUE(page.run(R"(
    const MiB = 1024 * 1024;
    window.answers = [];
    for (const size of [12 * MiB + 3, 12 * MiB + 2, 12 * MiB + 1, 12 * MiB, 5]) {
      window.__SHELL_INTERNALS__.invoke('plugin:hold|bytes', new Uint8Array(size))
          .then(() => answers.push(size));
    }
    return null;)")
                  .ok());
  constexpr std::size_t kMiB = 1024 * 1024;
  const auto large = [](const std::vector<std::size_t>& sizes) {
    return static_cast<std::size_t>(
        std::count_if(sizes.begin(), sizes.end(), [](std::size_t size) { return size > kMiB; }));
  };
  const auto largeHeld = [&] {
    std::vector<std::size_t> sizes;
    for (const auto& call : *held) sizes.push_back(call.first);
    return large(sizes);
  };
  std::vector<std::size_t> arrived;
  std::size_t mostAtOnce = 0;  // large bodies the shell had at once
  while (arrived.size() < 5) {
    ASSERT_TRUE(page.waitFor([&] { return !held->empty(); }, "the next call"));
    // A large body is read by a worker, so calls that went together reach the module one after
    // the other: two of them are on their way whenever two are left.
    const std::size_t expected = std::min<std::size_t>(2, 4 - large(arrived));
    ASSERT_TRUE(page.waitFor([&] { return largeHeld() >= expected; }, "the rest of the batch"));
    // A few round trips to the page give any call that went early the time to show up.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(page.run("return null;").ok());
    mostAtOnce = std::max(mostAtOnce, largeHeld());
    // Calls on their way together may reach the shell in either order; the sizes shrink in the
    // order the page made the calls.
    std::vector<std::size_t> batch;
    for (auto& [size, responder] : *held) {
      batch.push_back(size);
      responder.respond(InvokeSuccessJson{"null"});
    }
    held->clear();
    std::sort(batch.rbegin(), batch.rend());
    arrived.insert(arrived.end(), batch.begin(), batch.end());
  }
  EXPECT_EQ(mostAtOnce, 2u);
  EXPECT_EQ(arrived,
            (std::vector<std::size_t>{12 * kMiB + 3, 12 * kMiB + 2, 12 * kMiB + 1, 12 * kMiB, 5}));
  auto answered = page.run(R"(
    while (answers.length < 5) await new Promise((resolve) => setTimeout(resolve, 10));
    return answers;)");
  ASSERT_TRUE(answered.ok()) << answered.error().message;
  EXPECT_EQ(answered->size(), 5u);
}

TEST(PageScripts, CallerHeadersTravelButCannotReplaceTheBridgeHeaders) {
  BridgePage page(echoOptions());
  page.load("<p>page</p>");
  const auto result = page.run(R"(
    return window.__SHELL_INTERNALS__.invoke('plugin:echo|echo', { a: 1 }, {
      headers: { 'X-Trace': 'on', 'Content-Type': 'text/plain', 'Shell-Invoke-Key': 'forged' },
    });
  )");
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ((*result)["trace"], "on");
  EXPECT_EQ((*result)["contentType"], "application/json");
  EXPECT_TRUE(page.errorLines.empty());
}

TEST(PageScripts, PostedPayloadsUseTheSameEncoding) {
  BridgePage page(echoOptions());
  page.load("<p>page</p>");
  page.failNextSchemePosts = 1;
  const auto result = page.run(R"(
    return window.__SHELL_INTERNALS__.invoke('plugin:echo|echo',
        { m: new Map([['k', new Uint8Array([1, 2])]]), raw: new Uint8Array([3]).buffer },
        { headers: { 'X-Trace': 'posted' } });
  )");
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ((*result)["body"], json::parse(R"({"m":{"k":[1,2]},"raw":[3]})"));
  EXPECT_EQ((*result)["trace"], "posted");
  EXPECT_EQ(page.postedMessages.size(), 1u);
}

// A page may replace any global or prototype before it calls the bridge; none of what it
// replaced may ever be handed the invoke key, over either transport.
TEST(PageScripts, NothingThePageReplacesSeesTheInvokeKey) {
  BridgePage page({});
  page.load("<p>page</p>");
  const auto trapsSet = page.run(R"(
    const seen = (window.seen = []);
    let noting = false;  // the traps below run inside JSON.stringify too
    const note = window.note = (value) => {
      if (noting) return;
      noting = true;
      try { seen.push(JSON.stringify(value) ?? String(value)); } catch (e) { seen.push(String(e)); }
      finally { noting = false; }
    };
    for (const name of ['set', 'append']) {
      const original = Headers.prototype[name];
      Headers.prototype[name] = function (...args) { note(args); return original.apply(this, args); };
    }
    Object.defineProperty(Object.prototype, 'toJSON', {
      configurable: true, value() { note(Object.assign({}, this)); return this; } });
    for (const name of ['signal', '__SHELL_TO_IPC_KEY__', 'Shell-Invoke-Key']) {
      Object.defineProperty(Object.prototype, name, {
        configurable: true, get() { note(Object.assign({}, this)); return undefined; } });
    }
    // The message handler lives in another script world: the page cannot reach it at all.
    if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc) {
      note('the page reaches the message handler');
    }
    const dispatch = EventTarget.prototype.dispatchEvent;
    EventTarget.prototype.dispatchEvent = function (event) {
      note([event.type, event.detail]);
      return dispatch.call(this, event);
    };
    const OriginalCustomEvent = window.CustomEvent;
    window.CustomEvent = function (type, init) { note(init); return new OriginalCustomEvent(type, init); };
    for (const type of ['marovel-bridge-hello', 'marovel-bridge-linked', 'marovel-bridge-message']) {
      for (const target of [window, document]) {
        target.addEventListener(type, (event) => note([event.detail, String(event.relatedTarget)]), true);
      }
    }
    // Asking for the relay's node again gets nothing once the relay has it.
    dispatch.call(document, new FocusEvent('marovel-bridge-hello', { relatedTarget: null }));
    window.realInternals = window.__SHELL_INTERNALS__;
    window.realInvoke = window.realInternals.invoke;
    window.__SHELL_INTERNALS__ = { convertFileSrc: () => { note('asked for a URL'); return 'about:blank'; } };
  )");
  ASSERT_TRUE(trapsSet.ok()) << trapsSet.error().message;
  // Traps on what an event's init dictionary is read for; set apart, since they also sit in the
  // way of the test's own way back from the page.
  const auto eventTraps = page.run(R"(
    for (const name of ['detail', 'relatedTarget', 'bubbles']) {
      Object.defineProperty(Object.prototype, name, {
        configurable: true, get() { note(Object.assign({}, this)); return undefined; } });
    }
  )");
  ASSERT_TRUE(eventTraps.ok()) << eventTraps.error().message;
  // Outcomes come back as text: the traps also sit in the way of how a settled promise object
  // would travel back to the test.
  const auto viaScheme = page.run(
      "return await window.realInvoke('plugin:window|set_title', {t: 1}).catch((e) => 'rejected: ' "
      "+ "
      "e);");
  EXPECT_EQ(*viaScheme, "rejected: Command plugin:window|set_title not allowed by ACL");
  // Answers to posted calls arrive as scripts that name the bridge object, so it goes back.
  ASSERT_TRUE(page.run("window.__SHELL_INTERNALS__ = window.realInternals;").ok());
  page.failNextSchemePosts = 1;
  const auto viaPosting = page.run(
      "return await window.realInvoke('save_deal', {t: 2}).catch((e) => 'rejected: ' + e);");
  EXPECT_EQ(*viaPosting, "rejected: Command save_deal not found");
  EXPECT_EQ(page.postedMessages.size(), 1u);

  auto seen = page.run("return window.seen;");
  ASSERT_TRUE(seen.ok()) << seen.error().message;
  for (const auto& entry : *seen) {
    EXPECT_EQ(entry.get<std::string>().find("Hd5$xQ0v[7rM.Zw!k2Lp"), std::string::npos)
        << entry.get<std::string>();
    EXPECT_EQ(entry.get<std::string>().find("HTMLSpanElement"), std::string::npos)
        << entry.get<std::string>();
    EXPECT_NE(entry.get<std::string>(), "the page reaches the message handler");
  }
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

// Every way a child frame could reach the shell's message handler: the handler itself, the
// frame's own window.ipc, from a same-origin srcdoc frame, a script-made about:blank frame, a
// sandboxed frame and a data: frame. None may post, and none may cost a line on standard error.
TEST(PageScripts, ChildFramesCannotPostToTheShell) {
  BridgePage page({});
  const std::string attempt = R"(function attempt(name) {
    const tried = { name: name };
    try {
      const handlers = window.webkit && window.webkit.messageHandlers;
      const handler = handlers && handlers.ipc;
      tried.raw = handler ? (handler.postMessage('{"cmd":"raw"}'), 'posted') : 'absent';
    } catch (e) { tried.raw = 'threw'; }
    try {
      tried.ipc = window.ipc ? (window.ipc.postMessage('{"cmd":"ipc"}'), 'posted') : 'absent';
    } catch (e) { tried.ipc = 'threw'; }
    return tried;
  })";
  const std::string selfReporting =
      "<script>" + attempt + "parent.postMessage(attempt(document.title), '*');</script>";
  page.load(R"(<script>window.results = [];
      window.addEventListener('message', (event) => window.results.push(event.data));</script>
    <iframe id="srcdoc" srcdoc="<p>same origin</p>"></iframe>
    <iframe sandbox="allow-scripts" srcdoc=")" +
            htmlEscape("<title>sandboxed</title>" + selfReporting) + R"("></iframe>
    <iframe src="data:text/html,)" +
            percentEncode("<title>data</title>" + selfReporting) + R"("></iframe>)");
  const auto results = page.run(R"(
    const attempt = )" + attempt +
                                R"(;
    const inFrame = (frame, name) => frame.contentWindow.eval('(' + attempt + ')')(name);
    const blank = document.createElement('iframe');
    document.body.appendChild(blank);
    window.results.push(inFrame(document.getElementById('srcdoc'), 'srcdoc'));
    window.results.push(inFrame(blank, 'about:blank'));
    while (window.results.length < 4) await new Promise((resolve) => setTimeout(resolve, 10));
    return window.results.sort((a, b) => a.name < b.name ? -1 : 1);
  )");
  ASSERT_TRUE(results.ok()) << results.error().message;
  ASSERT_EQ(results->size(), 4u) << results->dump();
  for (const auto& tried : *results) {
    SCOPED_TRACE(tried.dump());
    EXPECT_NE(tried["raw"], "posted");
    EXPECT_NE(tried["ipc"], "posted");
  }
  // A round trip through the shell: anything the frames managed to post has arrived by now.
  EXPECT_EQ(*page.run("return await window.__SHELL_INTERNALS__.invoke('save_deal')"
                      ".catch((e) => String(e));"),
            "Command save_deal not found");
  EXPECT_TRUE(page.postedMessages.empty());
  EXPECT_TRUE(page.errorLines.empty());
}

// The resident memory of this process, which holds the shell's side of the view, in KiB.
long residentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// What a page without the key can throw at the shell: a posted text nested 80,000 deep, a
// 64 MB body over the scheme, and 10,000 calls in a loop. The shell stays up, answers the
// next real call, writes one line for the document and frees each request.
// The engine copies a posted text whole into the shell's process before the shell can judge
// it, so texts longer than the shell would read are held back in the page, where its relay runs.
TEST(PageScripts, TextsLongerThanTheShellReadsAreNotPostedToIt) {
  BridgePage page({});
  page.load("<p>page</p>");
  const auto posted = page.run(R"(
    window.ipc.postMessage('x'.repeat()" +
                               std::to_string(kMaxCallBodyBytes + 1) + R"());
    window.ipc.postMessage('{"cmd":"after"}');
    return await window.__SHELL_INTERNALS__.invoke('save_deal').catch((e) => String(e));)");
  ASSERT_TRUE(posted.ok()) << posted.error().message;
  EXPECT_EQ(*posted, "Command save_deal not found");
  // Posted in order, so a long text let through would have come first.
  ASSERT_TRUE(page.waitFor([&] { return !page.postedMessages.empty(); }, "the short text"));
  EXPECT_EQ(page.postedMessages, std::vector<std::string>{R"({"cmd":"after"})"});
}

TEST(PageScripts, KeylessCallsCostTheShellLittleAndLeaveItAnswering) {
  BridgePage page({});
  page.load("<p>page</p>");
  const long before = residentKib();

  const auto deep = page.run(R"(
    window.ipc.postMessage('{"cmd":"x","payload":' + '['.repeat(80000) + ']'.repeat(80000) + '}');
    return await window.__SHELL_INTERNALS__.invoke('save_deal').catch((e) => String(e));
  )");
  ASSERT_TRUE(deep.ok()) << deep.error().message;
  EXPECT_EQ(*deep, "Command save_deal not found");

  const auto started = std::chrono::steady_clock::now();
  const auto large = page.run(R"(
    const body = 'x'.repeat(64 * 1024 * 1024);
    return await fetch('ipc://localhost/x', { method: 'POST', body: body,
        headers: { 'Content-Type': 'application/json', 'Shell-Invoke-Key': 'wrong',
                   'Shell-Callback': '1', 'Shell-Error': '2' } })
      .then(() => 'answered', (e) => String(e));
  )");
  const auto largeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();
  ASSERT_TRUE(large.ok()) << large.error().message;
  EXPECT_EQ(*large, "TypeError: Load failed");
  const long afterLarge = residentKib();

  // Ten rounds of a thousand, each its own script, so a slow (sanitized) build stays within
  // the fixture's wait for one script.
  for (int round = 0; round < 10; ++round) {
    const auto loop = page.run(R"(
      let failed = 0;
      for (let i = 0; i < 1000; ++i) {
        await fetch('ipc://localhost/x', { method: 'POST', body: '{}',
            headers: { 'Content-Type': 'application/json', 'Shell-Invoke-Key': 'wrong',
                       'Shell-Callback': '1', 'Shell-Error': '2' } }).catch(() => ++failed);
      }
      return failed;
    )");
    ASSERT_TRUE(loop.ok()) << loop.error().message;
    EXPECT_EQ(*loop, 1000);
  }
  const long afterLoop = residentKib();
  std::fprintf(stderr,
               "resident KiB: %ld at start, %ld after the 64 MB keyless body (answered in %lld "
               "ms), %ld after 10,000 keyless calls\n",
               before, afterLarge, static_cast<long long>(largeMs), afterLoop);

  EXPECT_EQ(*page.run("return await window.__SHELL_INTERNALS__.invoke('save_deal')"
                      ".catch((e) => String(e));"),
            "Command save_deal not found");
  EXPECT_EQ(page.droppedSchemeRequests(), 0);
  EXPECT_EQ(page.errorLines.size(), 1u);
}

TEST(PageScripts, WrongKeyGetsNothingThePageCanReadAndOneErrorLineWithoutTheKey) {
  BridgePage::Options options;
  options.scriptKey = "0000000000aaaaaaaaaa";
  BridgePage page(options);
  page.load("<p>page</p>");
  ASSERT_TRUE(page.run(R"(
    window.settled = 'no';
    window.__SHELL_INTERNALS__.invoke('save_deal').then(
        () => { window.settled = 'resolved'; }, (e) => { window.settled = 'rejected: ' + e; });
  )")
                  .ok());
  // The scheme request ends as a failed load, so the engine lets it go; the transport then
  // tries posting, which is dropped as well.
  page.waitFor([&] { return !page.postedMessages.empty(); },
               "the call to be posted after the "
               "scheme failed");
  EXPECT_EQ(page.droppedSchemeRequests(), 0);
  // A round trip through the page after the drop: nothing has reached the call's callbacks.
  EXPECT_EQ(*page.run("return window.settled;"), "no");
  // One line for the document, however many calls it forges.
  EXPECT_EQ(page.errorLines, std::vector<std::string>{"__SHELL_INVOKE_KEY__ expected <redacted> "
                                                      "but received 0000000000aaaaaaaaaa"});
}

TEST(PageScripts, DragRegionsStartMovesOnlyWhereThePageMarkedThem) {
  struct Case {
    const char* html;  // the element with id "t" gets the mouse-down
    int button;
    int detail;
    const char* command;  // empty: no drag
  };
  const Case cases[] = {
      {R"(<div id="t" data-shell-drag-region></div>)", 0, 1, "plugin:window|start_dragging"},
      {R"(<div id="t" data-shell-drag-region></div>)", 0, 2,
       "plugin:window|internal_toggle_maximize"},
      {R"(<div id="t" data-shell-drag-region></div>)", 0, 3, ""},
      {R"(<div id="t" data-shell-drag-region></div>)", 2, 1, ""},
      {R"(<div id="t" data-shell-drag-region="true"></div>)", 0, 1, "plugin:window|start_dragging"},
      {R"(<div data-shell-drag-region><span id="t">x</span></div>)", 0, 1, ""},
      {R"(<div data-shell-drag-region="deep"><span id="t">x</span></div>)", 0, 1,
       "plugin:window|start_dragging"},
      {R"(<div data-shell-drag-region="deep"><button id="t">b</button></div>)", 0, 1, ""},
      {R"(<div data-shell-drag-region="deep"><div><a id="t" href="#">a</a></div></div>)", 0, 1, ""},
      {R"(<div data-shell-drag-region="deep"><button id="t" data-shell-drag-region>b</button></div>)",
       0, 1, "plugin:window|start_dragging"},
      {R"(<div data-shell-drag-region="deep"><div data-shell-drag-region="false"><span id="t">x</span></div></div>)",
       0, 1, ""},
      {R"(<div data-shell-drag-region="deep"><span id="t" role="button">x</span></div>)", 0, 1, ""},
      {R"(<div data-shell-drag-region="deep"><span id="t" role="note">x</span></div>)", 0, 1,
       "plugin:window|start_dragging"},
      {R"(<div data-shell-drag-region="deep"><span id="t" tabindex="-1">x</span></div>)", 0, 1,
       "plugin:window|start_dragging"},
      {R"(<div data-shell-drag-region="deep"><span id="t" tabindex="0">x</span></div>)", 0, 1, ""},
      {R"(<div data-shell-drag-region="deep"><span id="t" contenteditable="false">x</span></div>)",
       0, 1, "plugin:window|start_dragging"},
      {R"(<div data-shell-drag-region="deep"><span id="t" contenteditable>x</span></div>)", 0, 1,
       ""},
      {R"(<div data-shell-drag-region="deep"><svg id="t" width="10" height="10"></svg></div>)", 0,
       1, "plugin:window|start_dragging"},
      {R"(<div data-shell-drag-region="sideways"><span id="t">x</span></div>)", 0, 1, ""},
      {R"(<span id="t">x</span>)", 0, 1, ""},
  };
  BridgePage page({});
  page.load("<body></body>");
  std::size_t expectedCalls = 0;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.html) + " button " + std::to_string(testCase.button) +
                 " detail " + std::to_string(testCase.detail));
    const std::string script = "document.body.innerHTML = " + json(testCase.html).dump() + ";" +
                               R"(
      const internals = window.__SHELL_INTERNALS__;
      const before = internals.callbacks.size;
      const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true,
          composed: true, button: )" +
                               std::to_string(testCase.button) +
                               ", detail: " + std::to_string(testCase.detail) + R"( });
      const notCancelled = document.getElementById('t').dispatchEvent(event);
      return { prevented: !notCancelled, calls: (internals.callbacks.size - before) / 2 };
    )";
    const auto result = page.run(script);
    ASSERT_TRUE(result.ok()) << result.error().message;
    const bool drags = *testCase.command != '\0';
    EXPECT_EQ((*result)["prevented"], drags);
    EXPECT_EQ((*result)["calls"], drags ? 1 : 0);
    if (!drags) continue;
    ++expectedCalls;
    page.waitFor([&] { return schemeCommands(page).size() == expectedCalls; },
                 "the drag command to reach the shell");
    ASSERT_EQ(schemeCommands(page).size(), expectedCalls);
    EXPECT_EQ(schemeCommands(page).back(), testCase.command);
  }
}

TEST(PageScripts, CallbacksAreOneShotAndAMissingIdOnlyWarns) {
  BridgePage page({});
  page.load("<p>page</p>");
  const auto result = page.run(R"(
    const internals = window.__SHELL_INTERNALS__;
    const warnings = [];
    console.warn = (...args) => warnings.push(args.join(' '));
    const seen = [];
    const once = internals.transformCallback((data) => seen.push(['once', data]), true);
    const many = internals.transformCallback((data) => seen.push(['many', data]));
    internals.runCallback(once, 1);
    internals.runCallback(once, 2);
    internals.runCallback(many, 3);
    internals.runCallback(many, 4);
    internals.unregisterCallback(many);
    internals.runCallback(many, 5);
    return { seen, warnings: warnings.length, named: warnings[0].includes(String(once)),
             ids: [typeof once, once >= 0 && once <= 0xFFFFFFFF, once !== many] };
  )");
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ((*result)["seen"], json::parse(R"([["once",1],["many",3],["many",4]])"));
  EXPECT_EQ((*result)["warnings"], 2);
  EXPECT_TRUE((*result)["named"]);
  EXPECT_EQ((*result)["ids"], json({"number", true, true}));
}

TEST(PageScripts, EventDeliveryReachesListedListenersWithTheirOwnIds) {
  BridgePage page({});
  page.load("<p>page</p>");
  const auto result = page.run(R"(
    const internals = window.__SHELL_INTERNALS__;
    const received = [];
    const handler = internals.transformCallback((e) => received.push([e.event, e.payload, e.id]));
    const table = Object.create(null);
    table['shell://resize'] = Object.create(null);
    table['shell://resize'][4] = { target: { kind: 'Any' }, handlerId: handler };
    table['shell://resize'][9] = { target: { kind: 'Any' }, handlerId: handler };
    window['__internal_unstable_listeners_object_id__'] = table;
    const deliver = window['__internal_unstable_listeners_function_id__'];
    deliver({ event: 'shell://resize', payload: { width: 1 } }, [4, 7, 9]);
    deliver({ event: 'shell://move', payload: null }, [4]);
    window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('shell://resize', 4);
    window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('shell://blur', 1);
    return { received, handlerLeft: internals.callbacks.has(handler) };
  )");
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ((*result)["received"],
            json::parse(R"([["shell://resize",{"width":1},4],["shell://resize",{"width":1},9]])"));
  EXPECT_FALSE((*result)["handlerLeft"]);
}

}  // namespace
}  // namespace marovel
