#include "window/intercepted_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace marovel {
namespace {

TEST(InterceptedReply, HeadersBecomeOneLineEachAndUnfitOnesAreLeftOut) {
  struct Case {
    const char* name;
    HeaderList headers;
    std::string text;
  };
  const Case cases[] = {
      {"none", {}, ""},
      {"plain",
       {{"Content-Type", "application/json"}, {"Access-Control-Allow-Origin", "*"}},
       "Content-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n"},
      {"empty value and tab", {{"X-Empty", ""}, {"X-Tab", "a\tb"}}, "X-Empty: \r\nX-Tab: a\tb\r\n"},
      {"line break in a value",
       {{"X-Name", "a\r\nSet-Cookie: taken=1"}, {"Content-Type", "text/plain"}},
       "Content-Type: text/plain\r\n"},
      {"bare line feed", {{"X-Name", "a\nb"}}, ""},
      {"bare carriage return", {{"X-Name", "a\rb"}}, ""},
      {"NUL in a value", {{"X-Name", std::string("a\0b", 3)}}, ""},
      {"other control",
       {{"X-Name",
         "a\x0b"
         "b"}},
       ""},
      {"line break in a name", {{"X\r\nSet-Cookie", "taken=1"}}, ""},
      {"colon in a name", {{"Set-Cookie: taken=1; X", "y"}}, ""},
      {"empty name", {{"", "y"}}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(interceptedHeaderText(c.headers), c.text) << c.name;
  }
}

TEST(InterceptedReply, StatusAndReasonComeThroughOrTakeTheStandardOnes) {
  struct Case {
    int status;
    std::string reason;
    int sentStatus;
    std::string sentReason;
  };
  const Case cases[] = {
      {200, "", 200, "OK"},
      {404, "Not Found", 404, "Not Found"},
      {418, "I'm a teapot", 418, "I'm a teapot"},
      {418, "", 418, "Unknown"},
      {500, "Oops\r\nSet-Cookie: taken=1", 500, "Internal Server Error"},
      {204, std::string("No\0Content", 10), 204, "No Content"},
      {0, "Zero", 500, "Internal Server Error"},
      {101, "Switching Protocols", 500, "Internal Server Error"},
      {600, "Beyond", 500, "Internal Server Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const InterceptedReply reply = interceptedReplyOf(
        SchemeResponse{c.status, c.reason, {{"Content-Type", "text/plain"}}, "body"});
    EXPECT_EQ(reply.status, c.sentStatus);
    EXPECT_EQ(reply.reason, c.sentReason);
    EXPECT_EQ(reply.headerText, "Content-Type: text/plain\r\n");
    EXPECT_EQ(reply.body, "body");
  }
}

TEST(InterceptedReply, AFailedLoadLetsThePageReadNothing) {
  SchemeResponse failed = failedLoadResponse();
  failed.headers = {{"Access-Control-Allow-Origin", "*"}};
  failed.body = "secret";
  const InterceptedReply reply = interceptedReplyOf(failed);
  EXPECT_EQ(reply.status, 403);
  EXPECT_EQ(reply.reason, "Forbidden");
  EXPECT_EQ(reply.headerText, "");
  EXPECT_EQ(reply.body, "");
}

}  // namespace
}  // namespace marovel
