/*
 * Feeds JSON text to readPostedMessage and compares the call it returns, or the error text, with
 * what is expected. One full message pins where its members land in the request, three sparse ones
 * pin what may be left out, and a table of broken ones pins what the error must mention. The last
 * test covers consoleErrorScript, which turns a message into a console.error call for the page.
 */
#include "bridge/wire/posted_message_reader.h"

#include <gtest/gtest.h>

#include "bridge/page_scripts/callback_expressions.h"

namespace marovel {
namespace {

constexpr char kPage[] = "https://desk.example.com/deals";

TEST(PostedMessageReader, ReadsTheMessageAPagePosts) {
  auto call = readPostedMessage(
      R"({"cmd":"plugin:window|set_title","callback":7,"error":4294967295,
          "options":{"headers":{"X-Trace":"on"},"customProtocolIpcBlocked":true},
          "payload":{"title":"Deals"},"__SHELL_INVOKE_KEY__":"key"})",
      kPage);
  ASSERT_TRUE(call.ok()) << call.error().message;
  EXPECT_EQ(call->request.cmd, "plugin:window|set_title");
  EXPECT_EQ(call->request.callbackId, 7u);
  // 4294967295 is the largest value of an unsigned 32-bit id and must arrive unchanged; one more,
  // 4294967296, is refused for `callback` in the malformed cases.
  EXPECT_EQ(call->request.errorId, 4294967295u);
  // The address is the reader's second argument; the message text holds none.
  EXPECT_EQ(call->request.pageUrl, kPage);
  EXPECT_EQ(call->request.invokeKey, "key");
  EXPECT_EQ(call->request.headers, (HeaderList{{"X-Trace", "on"}}));
  EXPECT_EQ(std::get<nlohmann::json>(call->request.body), nlohmann::json({{"title", "Deals"}}));
  EXPECT_TRUE(call->customProtocolIpcBlocked);
}

TEST(PostedMessageReader, OptionsAndHeadersMayBeAbsent) {
  const char* messages[] = {
      R"({"cmd":"c","callback":1,"error":2,"payload":null,"__SHELL_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":1,"error":2,"payload":null,"options":null,"__SHELL_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":1,"error":2,"payload":null,"options":{},"__SHELL_INVOKE_KEY__":"k"})",
  };
  for (const char* message : messages) {
    SCOPED_TRACE(message);
    auto call = readPostedMessage(message, kPage);
    ASSERT_TRUE(call.ok()) << call.error().message;
    EXPECT_TRUE(call->request.headers.empty());
    EXPECT_FALSE(call->customProtocolIpcBlocked);
    // A null payload is a value and arrives as JSON null, whereas a message with no payload member
    // is refused below.
    EXPECT_TRUE(std::get<nlohmann::json>(call->request.body).is_null());
  }
}

TEST(PostedMessageReader, RefusesMalformedMessages) {
  struct Case {
    const char* text;
    const char* expectedPart;
  };
  // Each row breaks one thing and leaves the rest valid, so the part found in the error can be
  // blamed on that defect. For `callback` both ends of the range are tried: -1 is below it and
  // 4294967296 just above.
  const Case cases[] = {
      {"not json", "parse error"},
      {"[]", "expected an object"},
      {R"({"callback":1,"error":2,"payload":0,"__SHELL_INVOKE_KEY__":"k"})", "`cmd`"},
      {R"({"cmd":1,"callback":1,"error":2,"payload":0,"__SHELL_INVOKE_KEY__":"k"})", "`cmd`"},
      {R"({"cmd":"c","callback":-1,"error":2,"payload":0,"__SHELL_INVOKE_KEY__":"k"})",
       "`callback`"},
      {R"({"cmd":"c","callback":4294967296,"error":2,"payload":0,"__SHELL_INVOKE_KEY__":"k"})",
       "`callback`"},
      {R"({"cmd":"c","callback":1,"error":"2","payload":0,"__SHELL_INVOKE_KEY__":"k"})", "`error`"},
      {R"({"cmd":"c","callback":1,"error":2,"__SHELL_INVOKE_KEY__":"k"})", "`payload`"},
      {R"({"cmd":"c","callback":1,"error":2,"payload":0})", "`__SHELL_INVOKE_KEY__`"},
      {R"({"cmd":"c","callback":1,"error":2,"payload":0,"options":{"headers":{"a":1}},
           "__SHELL_INVOKE_KEY__":"k"})",
       "header `a`"},
      {R"({"cmd":"c","callback":1,"error":2,"payload":0,
           "options":{"customProtocolIpcBlocked":"yes"},"__SHELL_INVOKE_KEY__":"k"})",
       "`customProtocolIpcBlocked`"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.text);
    auto call = readPostedMessage(testCase.text, kPage);
    ASSERT_FALSE(call.ok());
    EXPECT_NE(call.error().message.find(testCase.expectedPart), std::string::npos)
        << call.error().message;
  }
}

TEST(PostedMessageReader, ConsoleErrorScriptQuotesTheMessageAsAJsonString) {
  // The input holds a real line break, which must come out as a backslash and an n, since a raw
  // one would end the JavaScript string literal early.
  EXPECT_EQ(consoleErrorScript("bad \"input\"\n'here'"),
            R"(console.error("bad \"input\"\n'here'"))");
}

}  // namespace
}  // namespace marovel
