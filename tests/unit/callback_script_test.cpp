/*
 * Checks the script text that hands a command's answer back to the page, and the choice between
 * running such a script and sending through a channel. The first group calls callbackScript
 * directly and compares the text it builds, so the literal form, the JSON.parse form and the sizes
 * where one gives way to the other are pinned exactly. The second group goes through answer(),
 * which puts recorders in place of both delivery routes. It uses 10 as the success callback and 20
 * as the error callback, so the number in a script tells which one was run.
 */
#include "bridge/page_scripts/callback_script.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace marovel {
namespace {

// An object text of exactly `size` bytes: {"a":"xxx...x"}.
std::string objectOfSize(std::size_t size, char fill = 'x') {
  // The 8 bytes taken off are the 6 of {"a":" and the 2 of "}, so `size` must be at least 8 or the
  // unsigned subtraction wraps.
  return "{\"a\":\"" + std::string(size - 8, fill) + "\"}";
}

TEST(CallbackScript, SmallValuesAreWrittenAsLiterals) {
  EXPECT_EQ(*callbackScript(7, R"({"a":1})"),
            R"(window.__SHELL_INTERNALS__.runCallback(7, {"a":1}))");
  // The largest 32-bit id must print unsigned, and the single quote stays as it is because the
  // JSON string is already a double-quoted script literal.
  EXPECT_EQ(*callbackScript(4294967295u, "\"it's\""),
            R"(window.__SHELL_INTERNALS__.runCallback(4294967295, "it's"))");
}

TEST(CallbackScript, LargeObjectsAndArraysGoThroughJsonParse) {
  struct Case {
    const char* name;
    std::string json;
    bool jsonParse;
  };
  // At 20,002 bytes this is far over the object limit, which shows that size alone does not select
  // JSON.parse.
  const std::string longString = "\"" + std::string(20000, 'x') + "\"";
  // The switch comes one byte above 10,240. The array reaches 10,241 as 10,237 fill bytes plus two
  // brackets and two quotes.
  const Case cases[] = {
      {"object of 10,240 bytes", objectOfSize(10240), false},
      {"object of 10,241 bytes", objectOfSize(10241), true},
      {"array of 10,241 bytes", "[\"" + std::string(10237, 'x') + "\"]", true},
      {"long string stays a literal", longString, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const std::string script = *callbackScript(1, testCase.json);
    const std::string prefix = "window.__SHELL_INTERNALS__.runCallback(1, ";
    ASSERT_EQ(script.rfind(prefix, 0), 0u);
    // The last byte dropped is the parenthesis that closes runCallback, which leaves just the
    // second argument.
    const std::string value = script.substr(prefix.size(), script.size() - prefix.size() - 1);
    if (testCase.jsonParse) {
      EXPECT_EQ(value, "JSON.parse('" + testCase.json + "')");
    } else {
      EXPECT_EQ(value, testCase.json);
    }
  }
}

TEST(CallbackScript, JsonParseFormEscapesBackslashAndQuote) {
  const std::string json = "{\"a\":\"it's \\\\ \\\"q\\\"" + std::string(10240, 'x') + "\"}";
  const std::string script = *callbackScript(2, json);
  const std::string expected =
      "JSON.parse('{\"a\":\"it\\'s \\\\\\\\ \\\\\"q\\\\\"" + std::string(10240, 'x') + "\"}')";
  EXPECT_NE(script.find(expected), std::string::npos) << script.substr(0, 120);
}

TEST(CallbackScript, EscapedFormAtTheLengthCapStaysALiteral) {
  // The cap is 2^30 - 2 bytes; the same rule is checked here with a small cap.
  const CallbackScriptLimits limits{10, 21};
  // Both texts are 20 bytes, above the first limit of 10. This one has nothing to escape and stays
  // below 21, so it is parsed; the next one grows to 21 with its escaped quote, reaches the cap
  // and is written as a literal.
  const std::string twenty = "[\"" + std::string(16, 'x') + "\"]";
  const std::string withQuote = "[\"" + std::string(15, 'x') + "'\"]";  // 20 bytes, 21 escaped
  EXPECT_EQ(*callbackScript(1, twenty, limits),
            "window.__SHELL_INTERNALS__.runCallback(1, JSON.parse('" + twenty + "'))");
  EXPECT_EQ(*callbackScript(1, withQuote, limits),
            "window.__SHELL_INTERNALS__.runCallback(1, " + withQuote + ")");
}

// The text becomes part of a script, so anything but one complete JSON value must yield no script.
// The last input, pasted in as it is, would close the call and start a second one.
TEST(CallbackScript, RefusesTextThatIsNotJson) {
  EXPECT_FALSE(callbackScript(1, "{").ok());
  EXPECT_FALSE(callbackScript(1, "").ok());
  EXPECT_FALSE(callbackScript(1, "1); alert(1").ok());
}

struct Recorded {
  std::vector<std::string> scripts;
  std::vector<std::pair<std::uint32_t, InvokeResponse>> channelSends;
};

// Gives one answer and returns what each route received. Both recorders write to a local by
// reference, so the answer has to be delivered before answerPostedCall returns. With `withChannel`
// false, `send` is passed on empty.
Recorded answer(bool channelRouteOpen, InvokeResponse response, bool withChannel = true) {
  Recorded recorded;
  CallbackChannelSend send;
  if (withChannel) {
    send = [&](std::uint32_t id, InvokeResponse r) {
      recorded.channelSends.emplace_back(id, std::move(r));
    };
  }
  answerPostedCall(
      PostedCallAnswer{10, 20, channelRouteOpen}, std::move(response),
      [&](std::string script) { recorded.scripts.push_back(std::move(script)); }, send);
  return recorded;
}

TEST(AnswerPostedCall, ChoosesBetweenScriptAndChannel) {
  struct Case {
    const char* name;
    bool routeOpen;
    InvokeResponse response;
    std::optional<std::string> script;  // nullopt: sent through the channel
  };
  // With the route open, objects, arrays and bytes take the channel, while plain values and
  // failures are still scripts. With it closed, bytes become a list of unsigned numbers, so \xFF
  // reads 255 and not -1.
  const Case cases[] = {
      {"failure always by script", true, InvokeFailure{"Command x not found"},
       R"(window.__SHELL_INTERNALS__.runCallback(20, "Command x not found"))"},
      {"object through the channel", true, InvokeSuccessJson{R"({"a":1})"}, std::nullopt},
      {"array through the channel", true, InvokeSuccessJson{"[1]"}, std::nullopt},
      {"plain value by script", true, InvokeSuccessJson{"42"},
       "window.__SHELL_INTERNALS__.runCallback(10, 42)"},
      {"object by script when the route is closed", false, InvokeSuccessJson{R"({"a":1})"},
       R"(window.__SHELL_INTERNALS__.runCallback(10, {"a":1}))"},
      {"bytes through the channel", true, InvokeSuccessBytes{"\x01\xFF"}, std::nullopt},
      {"bytes as numbers when the route is closed", false, InvokeSuccessBytes{"\x01\xFF"},
       "window.__SHELL_INTERNALS__.runCallback(10, [1,255])"},
      {"empty bytes", false, InvokeSuccessBytes{""},
       "window.__SHELL_INTERNALS__.runCallback(10, [])"},
      {"invalid JSON result runs the error callback", false, InvokeSuccessJson{"{oops"},
       R"(window.__SHELL_INTERNALS__.runCallback(20, "the result is not valid JSON text"))"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const Recorded recorded = answer(testCase.routeOpen, testCase.response);
    if (testCase.script) {
      EXPECT_TRUE(recorded.channelSends.empty());
      EXPECT_EQ(recorded.scripts, std::vector<std::string>{*testCase.script});
    } else {
      EXPECT_TRUE(recorded.scripts.empty());
      ASSERT_EQ(recorded.channelSends.size(), 1u);
      EXPECT_EQ(recorded.channelSends[0].first, 10u);
      // Compares only which kind of response was sent on, not its content.
      EXPECT_EQ(recorded.channelSends[0].second.index(), testCase.response.index());
    }
  }
}

TEST(AnswerPostedCall, WithoutAChannelEverythingGoesByScript) {
  const Recorded recorded = answer(true, InvokeSuccessJson{R"({"a":1})"}, false);
  EXPECT_EQ(recorded.scripts,
            std::vector<std::string>{R"(window.__SHELL_INTERNALS__.runCallback(10, {"a":1}))"});
}

}  // namespace
}  // namespace marovel
