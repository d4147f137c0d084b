/*
 * Checks the text of the scripts that the shell puts into a page: how values become JSON.parse
 * literals, how template placeholders are filled, and which scripts a view gets in which order.
 * The scripts are not run; the tests look for fragments in the finished source, so rewording a
 * script can require a change here. The order matters to the tests as well, since several pick a
 * script by its index.
 */
#include "bridge/page_scripts/script_assembly.h"

#include <gtest/gtest.h>

#include "bridge/gate/permission_gate.h"

namespace marovel {
namespace {

// Contains characters such as $, [ and . that pattern-based replacement could treat specially; it
// has to come out unchanged.
constexpr char kKey[] = "Hd5$xQ0v[7rM.Zw!k2Lp";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(JsonParseExpression, EscapesWhatCouldEndTheStringLiteral) {
  struct Case {
    nlohmann::json value;
    std::string expected;
  };
  // Two escapes are stacked, first JSON's and then that of the single-quoted literal. One
  // backslash in back\slash becomes two in JSON and four in the script, while the apostrophe in
  // it's means nothing to JSON and gains a single backslash.
  const Case cases[] = {
      {"main", R"(JSON.parse('"main"'))"},
      {"it's", R"(JSON.parse('"it\'s"'))"},
      {"back\\slash", R"(JSON.parse('"back\\\\slash"'))"},
      {"quote\"d", R"(JSON.parse('"quote\\"d"'))"},
      {"\\'", R"(JSON.parse('"\\\\\'"'))"},
      {"line\nbreak", R"(JSON.parse('"line\\nbreak"'))"},
      {"</script>", R"(JSON.parse('"</script>"'))"},
      {{{"pattern", "brownfield"}}, R"(JSON.parse('{"pattern":"brownfield"}'))"},
      {nullptr, "JSON.parse('null')"},
      {"\xE2\x82\xAC", "JSON.parse('\"\xE2\x82\xAC\"')"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.value.dump());
    EXPECT_EQ(jsonParseExpression(testCase.value), testCase.expected);
  }
}

TEST(JsonParseExpression, RawLineBreaksInJsonTextAreEscaped) {
  // A raw line break between JSON tokens is harmless to a JSON parser but would end a JavaScript
  // string literal, so it is written as an escape.
  EXPECT_EQ(escapeForSingleQuotedString("{\n\r}"), "{\\n\\r}");
}

TEST(RenderScriptTemplate, ReplacesEveryPlaceholderOnce) {
  // "Once" means a single pass, not a single occurrence: both uses of first are filled. The value
  // put in for first looks like a placeholder itself and must not be filled again, and a name
  // without a value stays as it is.
  const std::string rendered = renderScriptTemplate(
      "a = __TEMPLATE_first__; b = __TEMPLATE_second__; c = __TEMPLATE_first__; "
      "d = __TEMPLATE_unknown__;",
      {{"first", "__TEMPLATE_second__"}, {"second", 2}});
  EXPECT_EQ(rendered,
            "a = JSON.parse('\"__TEMPLATE_second__\"'); b = JSON.parse('2'); "
            "c = JSON.parse('\"__TEMPLATE_second__\"'); d = __TEMPLATE_unknown__;");
}

TEST(RenderInvokeScript, CarriesKeyOsNameFetchCommandAndTheEncoder) {
  const std::string script = renderInvokeScript(kKey, "linux", kChannelFetchCommand);
  EXPECT_TRUE(contains(script, "const invokeKey = JSON.parse('\"Hd5$xQ0v[7rM.Zw!k2Lp\"');"));
  EXPECT_TRUE(contains(script, "const osName = JSON.parse('\"linux\"');"));
  EXPECT_TRUE(contains(
      script, "const channelFetchCommand = JSON.parse('\"plugin:__SHELL_CHANNEL__|fetch\"');"));
  EXPECT_TRUE(contains(script, "function encodePayload(payload)"));
  // Covers the second kind of marker, used for pulling in other sources such as the encoder.
  EXPECT_FALSE(contains(script, "__INLINE_"));
  EXPECT_FALSE(contains(script, "__TEMPLATE_"));
}

ViewScriptOptions mainViewOptions() {
  ViewScriptOptions options;
  options.windowLabel = "main";
  options.viewLabel = "main";
  // The tests below rely on this order: path, event and window scripts land at indices 4, 5 and 6.
  options.moduleScripts = {renderPathModuleScript(), eventModuleScript(), windowModuleScript()};
  return options;
}

TEST(AssembleViewScripts, ListsTheScriptsInTheirOrder) {
  const std::string invokeScript = renderInvokeScript(kKey, "linux", kChannelFetchCommand);
  ViewScriptOptions options = mainViewOptions();
  options.viewScripts = {"window.own = 1;"};
  const auto scripts = assembleViewScripts(invokeScript, options);
  // Four scripts of the shell, three module scripts and the view's own one.
  ASSERT_EQ(scripts.size(), 8u);
  EXPECT_TRUE(contains(scripts[0].source, "__SHELL_INTERNALS__ = { plugins: {} }"));
  EXPECT_EQ(scripts[1].source, invokeScript);
  EXPECT_TRUE(contains(scripts[2].source, "currentWindow: { label: JSON.parse('\"main\"') }"));
  EXPECT_TRUE(contains(scripts[3].source, "'__SHELL_PATTERN__'"));
  EXPECT_TRUE(contains(scripts[4].source, "plugins.path"));
  EXPECT_TRUE(contains(scripts[5].source, "__SHELL_EVENT_PLUGIN_INTERNALS__"));
  EXPECT_TRUE(contains(scripts[6].source, "data-shell-drag-region"));
  EXPECT_EQ(scripts[7].source, "window.own = 1;");
  for (std::size_t i = 4; i < 7; ++i) {
    SCOPED_TRACE(i);
    // rfind with position 0 tests for a prefix. The wrapping function keeps a module's local names
    // out of the page's global scope; the view's own script is passed on unwrapped.
    EXPECT_EQ(scripts[i].source.rfind("(function () {\n", 0), 0u);
    EXPECT_TRUE(scripts[i].source.ends_with("\n})();\n"));
  }
  for (const auto& script : scripts) {
    EXPECT_EQ(script.frames, ScriptFrames::TopLevelOnly);
    EXPECT_FALSE(contains(script.source, "__TEMPLATE_"));
  }
}

TEST(AssembleViewScripts, TheKeyAppearsOnlyInTheTransportScript) {
  const auto scripts = assembleViewScripts(renderInvokeScript(kKey, "linux", kChannelFetchCommand),
                                           mainViewOptions());
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    SCOPED_TRACE(i);
    // Compares both ways: the key must be present at index 1 and absent at the other indices.
    EXPECT_EQ(contains(scripts[i].source, kKey), i == 1);
  }
}

TEST(AssembleViewScripts, CombinedScriptFollowsTheSettings) {
  struct Case {
    bool freezePrototype;
    bool useHttpsScheme;
    std::string scheme;
  };
  const Case cases[] = {{false, false, "http"}, {true, true, "https"}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.scheme);
    ViewScriptOptions options = mainViewOptions();
    options.freezePrototype = testCase.freezePrototype;
    options.useHttpsScheme = testCase.useHttpsScheme;
    // The combined script at index 3 does not depend on the invoke script, so an empty one will
    // do; it still takes its place in the list.
    const std::string combined = assembleViewScripts("", options)[3].source;
    // When asked for, the freeze must be the first statement, ahead of the rest of the script.
    // Otherwise the pattern part comes first.
    EXPECT_EQ(combined.rfind(testCase.freezePrototype
                                 ? "(function () {\nObject.freeze(Object.prototype);\n"
                                 : "(function () {\n// The bridge pattern",
                             0),
              0u)
        << combined.substr(0, 80);
    EXPECT_TRUE(
        contains(combined, "const protocolScheme = JSON.parse('\"" + testCase.scheme + "\"');"));
    EXPECT_TRUE(contains(combined, "const osName = JSON.parse('\"linux\"');"));
    EXPECT_TRUE(contains(combined, "__internal_unstable_listeners_function_id__"));
    // Compares positions to check the order pattern, core, delivery. A missing delivery part would
    // give npos and pass the last comparison, so the separate search above is needed.
    const auto pattern = combined.find("__SHELL_PATTERN__");
    const auto core = combined.find("'convertFileSrc'");
    const auto delivery = combined.find("__internal_unstable_listeners_function_id__");
    EXPECT_LT(pattern, core);
    EXPECT_LT(core, delivery);
  }
}

TEST(AssembleViewScripts, LabelsWithQuotesStayInsideTheirLiterals) {
  ViewScriptOptions options = mainViewOptions();
  // The two labels differ, so mixing up window and view would show, and each has a character that
  // needs escaping.
  options.windowLabel = "it's";
  options.viewLabel = "a\\b";
  const std::string metadata = assembleViewScripts("", options)[2].source;
  EXPECT_TRUE(contains(metadata, R"(currentWindow: { label: JSON.parse('"it\'s"') })"));
  EXPECT_TRUE(contains(metadata, R"(currentWebview: { label: JSON.parse('"a\\\\b"') })"));
}

TEST(ModuleScripts, PathScriptPublishesThisPlatformsSeparators) {
  const std::string script = renderPathModuleScript();
  // These are the POSIX separators, so the expectation holds for builds on such platforms.
  EXPECT_TRUE(contains(script, "sep: JSON.parse('\"/\"')"));
  EXPECT_TRUE(contains(script, "delimiter: JSON.parse('\":\"')"));
}

TEST(WindowIpcScript, PageSideAndRelayAreFullyRenderedAndMeetOnTheSameEvents) {
  const std::string page = windowIpcScript();
  const std::string relay = ipcRelayScript();
  for (const std::string* script : {&page, &relay}) {
    EXPECT_FALSE(contains(*script, "__TEMPLATE_"));
    for (const char* event :
         {"marovel-bridge-hello", "marovel-bridge-linked", "marovel-bridge-message"}) {
      // The closing quote is part of the search, so a longer event name with the same beginning
      // does not match. Both sides must use identical names or their messages would not meet.
      EXPECT_TRUE(contains(*script, std::string("JSON.parse('\"") + event + "\"')")) << event;
    }
  }
  // Only the relay knows the handler; the page side never names it.
  EXPECT_TRUE(contains(relay, "JSON.parse('\"ipc\"')"));
  EXPECT_FALSE(contains(page, "messageHandlers"));
}

}  // namespace
}  // namespace marovel
