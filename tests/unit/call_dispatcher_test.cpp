/*
 * Sends page calls through the dispatcher and checks the answer or the refusal text that comes
 * back. dispatchThrough builds a permission gate from a grant table and a registry holding one
 * small window module, hands both to a dispatcher and records the response. A call must first pass
 * the gate, which weighs the command, the page address and the calling window; only then are the
 * module and its command looked up. The remaining tests cover splitting command names, comparing
 * invoke keys and the line logged when they differ.
 */
#include "bridge/call_dispatcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/wire/command_arguments.h"
#include "bridge/wire/invoke_key_check.h"

namespace marovel {
namespace {

constexpr char kKey[] = "Hd5$xQ0v[7rM.Zw!k2Lp";
constexpr char kLocalPage[] = "https://desk.example.com/login";
constexpr char kRemotePage[] = "https://elsewhere.example.org/";

// A page counts as local when it shares the origin of the frontend address. That makes kLocalPage
// local and kRemotePage, on another host, remote.
OriginContext originContext() {
  OriginContext context;
  context.frontendAddress = *parseAbsoluteUrl("https://desk.example.com/login");
  context.localOriginScheme = "shell";
  return context;
}

// A stand-in for the window module: set_title reads its arguments as real commands do.
Module testWindowModule() {
  Module module;
  module.name = "window";
  // This list decides which commands exist. run does not look at the command's name, so an
  // unlisted one such as "nope" has to be stopped before it gets there.
  module.commands = {"set_title", "title"};
  module.run = [](CommandCall call) {
    const CommandArguments arguments(call.command, call.body);
    auto title = arguments.required<std::string>("title");
    if (!title) {
      call.responder.fail(title.error().message);
      // Returns here so that the call is answered once and the missing title is not read.
      return;
    }
    // dump() turns the joined text into a JSON string, which is why the expected answers include
    // the quotation marks.
    call.responder.respond(InvokeSuccessJson{
        nlohmann::json(call.windowLabel + ":" + call.viewLabel + ":" + *title).dump()});
  };
  return module;
}

// Matches local pages in the window "main"; a call from the window "side" finds no match and is
// refused.
GrantEntry localEntry() { return GrantEntry{{PageOrigin::Kind::Local, {}}, {"main"}, {}}; }

// Grants the test table gives to local pages in the window "main".
GrantTable testTable() {
  GrantTable table;
  // The keys hold the full command text as the page sends it. "plugin:window|set_title|extra"
  // therefore has its own entry, although it runs set_title.
  for (const char* command :
       {"plugin:window", "plugin:window|set_title", "plugin:window|set_title|extra",
        "plugin:window|nope", "plugin:ghost|x"}) {
    table.allow[command] = {localEntry()};
  }
  // With the command in both tables, its refusal can only come from the deny entry.
  table.deny["plugin:window|title"] = {localEntry()};
  table.allow["plugin:window|title"] = {localEntry()};
  return table;
}

struct Outcome {
  std::optional<InvokeResponse> answer;

  // The bracketed markers let a wrong kind of answer show up as a readable mismatch: a call that
  // should have failed but succeeded compares as "<success>".
  std::string failureText() const {
    if (!answer) return "<no answer>";
    const auto* failure = std::get_if<InvokeFailure>(&*answer);
    return failure ? failure->value.get<std::string>() : "<success>";
  }
  std::string successText() const {
    if (!answer) return "<no answer>";
    const auto* success = std::get_if<InvokeSuccessJson>(&*answer);
    return success ? success->jsonText : "<failure>";
  }
};

Outcome dispatchThrough(const GrantTable& table, InvokeRequest request,
                        CallSource source = {"main", "main"}) {
  const PermissionGate gate(table);
  ModuleRegistry registry;
  EXPECT_TRUE(registry.registerModule(testWindowModule(), {}).ok());
  Outcome outcome;
  const CallDispatcher dispatcher(originContext(), gate, registry);
  // The responder fills a local variable, so only an answer given during dispatch() is seen; a
  // call left without one reads as "<no answer>".
  dispatcher.dispatch(std::move(request), source,
                      InvokeResponder([&](InvokeResponse r) { outcome.answer = std::move(r); }));
  return outcome;
}

InvokeRequest call(std::string cmd, std::string pageUrl,
                   nlohmann::json body = nlohmann::json::object()) {
  InvokeRequest request;
  request.cmd = std::move(cmd);
  request.pageUrl = std::move(pageUrl);
  request.body = std::move(body);
  request.invokeKey = kKey;
  return request;
}

struct GateCase {
  const char* cmd;
  const char* page;
  const char* expected;
};

// Calls go out with an empty JSON object as body and from the window and view "main", so the
// outcome depends on the table, the command and the page.
void expectFailures(const GrantTable& table, const std::vector<GateCase>& cases) {
  for (const auto& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.cmd) + " from " + testCase.page);
    const Outcome outcome = dispatchThrough(table, call(testCase.cmd, testCase.page));
    EXPECT_EQ(outcome.failureText(), testCase.expected);
  }
}

TEST(CallDispatcher, ShippedEmptyTableRefusesEveryModuleCommand) {
  // plugin:event|listen gets the refusal text although no event module is registered, which shows
  // that the gate comes before the lookup. "fetchx" is refused while "fetch" passes, so the
  // channel command is matched whole and not by its beginning.
  expectFailures(
      GrantTable{},
      {
          {"plugin:window|set_title", kLocalPage,
           "Command plugin:window|set_title not allowed by ACL"},
          {"plugin:window|set_title", kRemotePage,
           "Command plugin:window|set_title not allowed by ACL"},
          {"plugin:event|listen", kRemotePage, "Command plugin:event|listen not allowed by ACL"},
          {"plugin:event|listen", kLocalPage, "Command plugin:event|listen not allowed by ACL"},
          {"plugin:window", kLocalPage, "Command plugin:window not allowed by ACL"},
          {"plugin:__SHELL_CHANNEL__|fetchx", kLocalPage,
           "Command plugin:__SHELL_CHANNEL__|fetchx not allowed by ACL"},
          // Application commands pass the gate from the application's own pages only.
          {"save_deal", kLocalPage, "Command save_deal not found"},
          {"save_deal", kRemotePage, "Command save_deal not allowed by ACL"},
          // The channel fetch passes from any page; this registry has no channel module.
          {"plugin:__SHELL_CHANNEL__|fetch", kLocalPage, "plugin __SHELL_CHANNEL__ not found"},
          {"plugin:__SHELL_CHANNEL__|fetch", kRemotePage, "plugin __SHELL_CHANNEL__ not found"},
      });
}

TEST(CallDispatcher, LabelsMakeNoDifferenceWhileTheTableIsEmpty) {
  for (const CallSource& source : {CallSource{"main", "main"}, CallSource{"other", "side"}}) {
    SCOPED_TRACE(source.windowLabel + "/" + source.viewLabel);
    const Outcome outcome =
        dispatchThrough(GrantTable{}, call("plugin:window|set_title", kLocalPage), source);
    EXPECT_EQ(outcome.failureText(), "Command plugin:window|set_title not allowed by ACL");
  }
}

TEST(CallDispatcher, GrantedCallsReachTheModuleOrItsNotFoundTexts) {
  // "plugin:window" has no command part, so its text holds an empty name between two spaces.
  // "nope" passes the gate but is not among the module's commands, and "ghost" names a module that
  // is not registered.
  expectFailures(testTable(), {
                                  {"plugin:window", kLocalPage, "Command  not found"},
                                  {"plugin:window|nope", kLocalPage, "Command nope not found"},
                                  {"plugin:ghost|x", kLocalPage, "plugin ghost not found"},
                                  {"plugin:window|set_title", kRemotePage,
                                   "Command plugin:window|set_title not allowed by ACL"},
                                  // A deny entry wins over an allow entry for the same page.
                                  {"plugin:window|title", kLocalPage,
                                   "Command plugin:window|title not allowed by ACL"},
                              });
}

TEST(CallDispatcher, GrantedCallRunsWithItsArgumentsAndLabels) {
  // The nested braces build the JSON object {"title": "Deals"}, which the module reads as its
  // arguments.
  const Outcome outcome = dispatchThrough(
      testTable(), call("plugin:window|set_title", kLocalPage, {{"title", "Deals"}}));
  EXPECT_EQ(outcome.successText(), R"("main:main:Deals")");
}

TEST(CallDispatcher, CommandNameEndsAtTheSecondBar) {
  const Outcome outcome = dispatchThrough(
      testTable(), call("plugin:window|set_title|extra", kLocalPage, {{"title", "T"}}));
  EXPECT_EQ(outcome.successText(), R"("main:main:T")");
}

TEST(CallDispatcher, GrantForOneWindowDoesNotReachAnother) {
  // The grant and the page are the same as in the successful call; only the labels differ.
  const Outcome outcome = dispatchThrough(
      testTable(), call("plugin:window|set_title", kLocalPage, {{"title", "T"}}), {"side", "side"});
  EXPECT_EQ(outcome.failureText(), "Command plugin:window|set_title not allowed by ACL");
}

TEST(CallDispatcher, ArgumentFailuresReachThePage) {
  struct Case {
    const char* name;
    InvokeBody body;
    std::string expected;
  };
  // The texts name the command without its module prefix, since the module receives only the part
  // after the bar.
  const Case cases[] = {
      {"missing key", nlohmann::json::object(), "command set_title missing required key title"},
      {"bytes payload", RawBytes{"abc"},
       "command set_title expected a value for key title but the IPC call used a bytes payload"},
      {"wrong type", nlohmann::json({{"title", 5}}),
       "invalid args `title` for command `set_title`: invalid type: number, expected a string"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    InvokeRequest request = call("plugin:window|set_title", kLocalPage);
    // Set after call(), whose body parameter takes JSON only, while a row may hold raw bytes.
    request.body = testCase.body;
    EXPECT_EQ(dispatchThrough(testTable(), std::move(request)).failureText(), testCase.expected);
  }
}

TEST(InvokeKeyCheck, MismatchLineHidesTheKeyAndKeepsToOnePrintableLine) {
  const char* received[] = {"", "Hd5$xQ0v[7rM.Zw!k2Lq", "Hd5$xQ0v[7rM.Zw!k2L",
                            "prefix-Hd5$xQ0v[7rM.Zw!k2Lp", "line\nbreak\x1B[31m"};
  for (const char* key : received) {
    SCOPED_TRACE(key);
    const std::string line = invokeKeyMismatchLine(kKey, key);
    // rfind with position 0 can match only at the start, so this tests that the line begins with
    // the fixed text.
    EXPECT_EQ(line.rfind("__SHELL_INVOKE_KEY__ expected <redacted> but received ", 0), 0u) << line;
    // One received value contains the whole key after a prefix, so echoing it unchanged would fail
    // here.
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    for (const char c : line) {
      // The range runs from space to tilde, so the newline and the escape byte in the last value
      // may not appear as they are. int(c) prints a bad byte as a number.
      EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << int(c) << " in " << line;
    }
  }
}

TEST(InvokeKeyCheck, MismatchLineShowsALongKeyCutShort) {
  // Of the 500 characters received, the first 64 are shown, followed by three dots.
  const std::string line = invokeKeyMismatchLine(kKey, std::string(500, 'x'));
  EXPECT_EQ(line, "__SHELL_INVOKE_KEY__ expected <redacted> but received " + std::string(64, 'x') +
                      "...");
}

TEST(InvokeKeyCheck, KeysMatchOnlyWhenEqual) {
  EXPECT_TRUE(invokeKeysMatch(kKey, kKey));
  EXPECT_FALSE(invokeKeysMatch(kKey, ""));
  EXPECT_FALSE(invokeKeysMatch(kKey, std::string(kKey) + "x"));
  // The key has 20 characters, so this drops just the last one; the next check changes only that
  // character.
  EXPECT_FALSE(invokeKeysMatch(kKey, std::string(kKey).substr(0, 19)));
  EXPECT_FALSE(invokeKeysMatch(kKey, "Hd5$xQ0v[7rM.Zw!k2Lq"));
}

TEST(SplitModuleCommand, SplitsAtTheBars) {
  struct Case {
    const char* cmd;
    std::optional<ModuleCommand> expected;
  };
  // The prefix "plugin:" is matched with its case, and without it there is no module command at
  // all. A missing bar and a bar with nothing after it both give an empty command, and text from
  // the second bar on is dropped: "plugin:a|b|c" gives "a" and "b".
  const Case cases[] = {
      {"plugin:window|set_title", ModuleCommand{"window", "set_title"}},
      {"plugin:window", ModuleCommand{"window", ""}},
      {"plugin:window|", ModuleCommand{"window", ""}},
      {"plugin:a|b|c", ModuleCommand{"a", "b"}},
      {"plugin:|x", ModuleCommand{"", "x"}},
      {"save_deal", std::nullopt},
      {"Plugin:window|x", std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.cmd);
    const auto split = splitModuleCommand(testCase.cmd);
    // Once both sides agree, the check on split alone makes it valid to read the expected value
    // below.
    ASSERT_EQ(split.has_value(), testCase.expected.has_value());
    if (!split) continue;
    EXPECT_EQ(split->module, testCase.expected->module);
    EXPECT_EQ(split->command, testCase.expected->command);
  }
}

}  // namespace
}  // namespace marovel
