/*
 * Follows a call from the raw scheme request to an InvokeRequest, and checks the replies that go
 * back. A local readSchemeRequest() chains the header reader and the body reader, so a test can
 * take one good request, alter a part of it and compare the outcome. Error texts are compared
 * exactly, apart from the JSON parser's, because they become the body of the reply. The remaining
 * tests cover how the HTTP method picks the kind of request and which headers the replies carry.
 */
#include "bridge/wire/scheme_request_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace marovel {
namespace {

constexpr char kKey[] = "0123456789abcdefghij";

// A well-formed call; each case below spoils one part of it.
SchemeRequest goodRequest() {
  // The command is percent-encoded in the path: %3A is a colon and %7C a bar, giving
  // plugin:window|set_title. The error id is 2^32 - 1, the largest value that fits 32 bits.
  return SchemeRequest{"POST",
                       "ipc://localhost/plugin%3Awindow%7Cset_title",
                       {{"Content-Type", "application/json"},
                        {"Shell-Invoke-Key", kKey},
                        {"Origin", "https://desk.example.com"},
                        {"Shell-Callback", "12"},
                        {"Shell-Error", "4294967295"}},
                       R"({"title":"Deals"})"};
}

// Replaces the first header of that name or appends a new one. The comparison is case-sensitive,
// unlike the reader's, so a name must be spelled as in goodRequest(); "origin" would be added
// beside "Origin" instead of replacing it.
void setHeader(SchemeRequest& request, const std::string& name, const std::string& value) {
  for (auto& [key, existing] : request.headers) {
    if (key == name) {
      existing = value;
      return;
    }
  }
  request.headers.emplace_back(name, value);
}

// Takes out all headers with exactly this spelling; a name that is absent changes nothing.
void removeHeader(SchemeRequest& request, const std::string& name) {
  std::erase_if(request.headers, [&](const auto& header) { return header.first == name; });
}

// Headers, then body, as the receiver reads a call once its key has passed.
Result<InvokeRequest> readSchemeRequest(const SchemeRequest& request) {
  auto call = readSchemeCallHeaders(request);
  if (!call) return call.error();
  // The body reader needs the call from the header step, since the content type found there
  // decides between JSON and bytes. A header fault therefore hides a body fault.
  auto body = readSchemeCallBody(*call, request.body);
  if (!body) return body.error();
  call->request.body = std::move(body->value);
  // The request is const, so its headers are copied, while the parsed body can be moved.
  call->request.headers = request.headers;
  // The explicit move is needed because the request is a part of call, not a local variable that
  // would be moved on return by itself.
  return std::move(call->request);
}

// The marker keeps a missing header apart from one that is present but empty.
std::string headerOf(const SchemeResponse& response, const std::string& name) {
  const std::string* value = findHeader(response.headers, name);
  return value ? *value : "<absent>";
}

TEST(SchemeRequestReader, ReadsAWellFormedCall) {
  auto call = readSchemeRequest(goodRequest());
  ASSERT_TRUE(call.ok()) << call.error().message;
  EXPECT_EQ(call->cmd, "plugin:window|set_title");
  EXPECT_EQ(call->callbackId, 12u);
  EXPECT_EQ(call->errorId, 4294967295u);
  EXPECT_EQ(call->pageUrl, "https://desk.example.com");
  EXPECT_EQ(call->invokeKey, kKey);
  // std::get throws if the body was read as bytes, so this also checks that JSON was chosen.
  EXPECT_EQ(std::get<nlohmann::json>(call->body), nlohmann::json({{"title", "Deals"}}));
  // The call keeps the headers as they arrived, including those already read into fields of their
  // own.
  EXPECT_EQ(call->headers.size(), 5u);
}

TEST(SchemeRequestReader, RefusesBadRequestsWithTheirOwnTexts) {
  struct Case {
    const char* name;
    std::function<void(SchemeRequest&)> spoil;
    std::string expected;
  };
  // 2^32, one more than an id can hold. The case that uses it captures it by reference, so it is
  // declared ahead of the table.
  const std::string tooBig = "4294967296";
  // The headers distinguish up to three faults: absent, not readable as text, and text of the
  // wrong form. For the callback, "-1", an empty value and "1 " are all of the last kind, as is
  // 4294967296. An origin of "null" is readable text but no URL.
  const Case cases[] = {
      {"content type that is no media type", [](auto& r) { setHeader(r, "Content-Type", "json"); },
       "unknown content type"},
      {"content type with a broken parameter",
       [](auto& r) { setHeader(r, "Content-Type", "application/json; charset"); },
       "unknown content type"},
      {"content type not implemented", [](auto& r) { setHeader(r, "Content-Type", "text/plain"); },
       "content type text/plain is not implemented"},
      {"no invoke key", [](auto& r) { removeHeader(r, "Shell-Invoke-Key"); },
       "missing Shell-Invoke-Key header"},
      {"invoke key with a control byte",
       [](auto& r) { setHeader(r, "Shell-Invoke-Key", "abc\x01"); },
       "Shell invoke key header value must be a string"},
      {"invoke key with a non-ASCII byte",
       [](auto& r) { setHeader(r, "Shell-Invoke-Key", "abc\xC3\xA9"); },
       "Shell invoke key header value must be a string"},
      {"no origin", [](auto& r) { removeHeader(r, "Origin"); }, "missing Origin header"},
      {"origin with a control byte",
       [](auto& r) { setHeader(r, "Origin", "https://a.example\x7F"); },
       "Origin header value must be a string"},
      {"opaque origin", [](auto& r) { setHeader(r, "Origin", "null"); },
       "Origin header is not a valid URL"},
      {"no callback", [](auto& r) { removeHeader(r, "Shell-Callback"); },
       "missing Shell-Callback header"},
      {"callback with a non-ASCII byte", [](auto& r) { setHeader(r, "Shell-Callback", "1\xFF"); },
       "Shell callback header value must be a string"},
      {"callback one above u32", [&](auto& r) { setHeader(r, "Shell-Callback", tooBig); },
       "Shell callback header value must be a numeric string"},
      {"negative callback", [](auto& r) { setHeader(r, "Shell-Callback", "-1"); },
       "Shell callback header value must be a numeric string"},
      {"empty callback", [](auto& r) { setHeader(r, "Shell-Callback", ""); },
       "Shell callback header value must be a numeric string"},
      {"callback with a space", [](auto& r) { setHeader(r, "Shell-Callback", "1 "); },
       "Shell callback header value must be a numeric string"},
      {"no error id", [](auto& r) { removeHeader(r, "Shell-Error"); },
       "missing Shell-Error header"},
      {"error id with a control byte", [](auto& r) { setHeader(r, "Shell-Error", "\n"); },
       "Shell error header value must be a string"},
      {"error id not a number", [](auto& r) { setHeader(r, "Shell-Error", "x"); },
       "Shell error header value must be a numeric string"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Starts from a new good request, so that the spoiled part is the single fault and the text
    // can be tied to it.
    SchemeRequest request = goodRequest();
    testCase.spoil(request);
    auto call = readSchemeRequest(request);
    ASSERT_FALSE(call.ok());
    EXPECT_EQ(call.error().message, testCase.expected);
    // An unreadable request gets status 500 and plain text without Shell-Response, whereas a
    // command that ran and failed gets 200 with Shell-Response set to "error".
    const SchemeResponse reply = unreadableRequestReply(call.error().message);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, testCase.expected);
    EXPECT_EQ(headerOf(reply, "Content-Type"), "text/plain");
    EXPECT_EQ(headerOf(reply, "Shell-Response"), "<absent>");
  }
}

TEST(SchemeRequestReader, ChecksRunInTheirFixedOrder) {
  // Everything is wrong at once: the content type is reported first, then each header in turn.
  SchemeRequest request{"POST", "ipc://localhost/x", {{"Content-Type", "nonsense"}}, "{"};
  const std::string expected[] = {"unknown content type", "missing Shell-Invoke-Key header",
                                  "missing Origin header", "missing Shell-Callback header",
                                  "missing Shell-Error header"};
  // Runs parallel to the expected texts: entry i cures fault i. Round 0 fails on "nonsense" and
  // sets application/json, so round 1 gets as far as the missing key, and so on.
  const std::pair<std::string, std::string> fixes[] = {{"Content-Type", "application/json"},
                                                       {"Shell-Invoke-Key", kKey},
                                                       {"Origin", "http://127.0.0.1:8080"},
                                                       {"Shell-Callback", "1"},
                                                       {"Shell-Error", "2"}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i]);
    auto call = readSchemeRequest(request);
    ASSERT_FALSE(call.ok());
    EXPECT_EQ(call.error().message, expected[i]);
    // Applied after the check, so the next round must report the next fault; a changed order of
    // checks shows up as a wrong text here.
    setHeader(request, fixes[i].first, fixes[i].second);
  }
  // Last comes the body, with the JSON parser's own message.
  auto call = readSchemeRequest(request);
  ASSERT_FALSE(call.ok());
  // Searches for a part of the message, because the rest is worded by the JSON library.
  EXPECT_NE(call.error().message.find("parse error"), std::string::npos) << call.error().message;
}

TEST(SchemeRequestReader, ReadsBodiesByContentType) {
  struct Case {
    const char* name;
    // No value means that the request is sent without the header, which differs from an empty one.
    std::optional<std::string> contentType;
    std::string body;
    InvokeBody expected;
  };
  // An empty JSON body counts as {} instead of a parse error, and the media type matches in upper
  // case too. A content type that is not plain text is treated like a missing one and gives bytes,
  // not an error. The byte strings pass their length, as the leading zero byte would otherwise end
  // them.
  const Case cases[] = {
      {"empty JSON body is an empty object", "application/json", "", nlohmann::json::object()},
      {"JSON with a charset", "application/json; charset=utf-8", "[1,2]",
       nlohmann::json::array({1, 2})},
      {"JSON type in upper case", "Application/JSON", "null", nlohmann::json()},
      {"bytes", "application/octet-stream", std::string("\x00\xFF", 2),
       RawBytes{std::string("\x00\xFF", 2)}},
      {"empty bytes", "application/octet-stream", "", RawBytes{""}},
      {"no content type means bytes", std::nullopt, "{}", RawBytes{"{}"}},
      {"content type that is not text means bytes", "application/json\xC3\xA9", "{}",
       RawBytes{"{}"}},
      {"tab inside the content type is text", "application/json;\tcharset=utf-8", "{}",
       nlohmann::json::object()},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    SchemeRequest request = goodRequest();
    // Removed first, so that the cases without a content type really send none.
    removeHeader(request, "Content-Type");
    if (testCase.contentType) setHeader(request, "Content-Type", *testCase.contentType);
    request.body = testCase.body;
    auto call = readSchemeRequest(request);
    ASSERT_TRUE(call.ok()) << call.error().message;
    EXPECT_EQ(call->body, testCase.expected);
  }
}

TEST(SchemeRequestReader, DecodesTheCommandFromThePath) {
  struct Case {
    std::string url;
    std::string expected;
  };
  // Decoding applies to the path without query or fragment. An encoded slash becomes part of the
  // command, as in a%2Fb to a/b. %FF is not valid UTF-8 and turns into the replacement character,
  // bytes EF BF BD. A URL without a path gives an empty command, not a failure.
  const Case cases[] = {
      {"ipc://localhost/plugin%3A__SHELL_CHANNEL__%7Cfetch", "plugin:__SHELL_CHANNEL__|fetch"},
      {"http://ipc.localhost/plugin%3Awindow%7Cset_title", "plugin:window|set_title"},
      {"ipc://localhost/a%2Fb?query#fragment", "a/b"},
      {"ipc://localhost/%E2%82%AC", "\xE2\x82\xAC"},
      {"ipc://localhost/%FF", "\xEF\xBF\xBD"},
      {"ipc://localhost/", ""},
      {"ipc://localhost", ""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.url);
    SchemeRequest request = goodRequest();
    request.url = testCase.url;
    auto call = readSchemeRequest(request);
    ASSERT_TRUE(call.ok()) << call.error().message;
    EXPECT_EQ(call->cmd, testCase.expected);
  }
}

TEST(SchemeRequestReader, HeaderNamesMatchWhateverTheirCase) {
  SchemeRequest request = goodRequest();
  for (auto& [name, value] : request.headers) {
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // can hold.
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  auto call = readSchemeRequest(request);
  ASSERT_TRUE(call.ok()) << call.error().message;
  EXPECT_EQ(call->callbackId, 12u);
}

TEST(SchemeRequestReader, MethodDecidesTheKindOfRequest) {
  EXPECT_EQ(schemeRequestKind({"POST", "", {}, ""}), SchemeRequestKind::Call);
  EXPECT_EQ(schemeRequestKind({"OPTIONS", "", {}, ""}), SchemeRequestKind::Preflight);
  // Method names are case-sensitive in HTTP, so "post" is refused like GET.
  for (const char* method : {"GET", "PUT", "HEAD", "post"}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(schemeRequestKind({method, "", {}, ""}), SchemeRequestKind::MethodNotAllowed);
  }
}

TEST(SchemeReplies, EveryReplyCarriesTheCorsHeadersAndItsOwn) {
  struct Case {
    const char* name;
    SchemeResponse reply;
    int status;
    std::string shellResponse;
    std::string contentType;
    std::string body;
  };
  // A failed command still has status 200; Shell-Response tells it from a success, and its text is
  // sent as a JSON string, quotes included. Status 500 is kept for calls that could not be carried
  // out, such as one whose view is gone.
  const Case cases[] = {
      {"preflight", preflightReply(), 200, "<absent>", "<absent>", ""},
      {"method", methodNotAllowedReply(), 405, "<absent>", "text/plain",
       "only POST and OPTIONS are allowed"},
      {"view gone", viewGoneReply(), 500, "<absent>", "text/plain",
       "failed to acquire webview reference"},
      {"JSON success", invokeReply(InvokeSuccessJson{R"({"a":1})"}), 200, "ok", "application/json",
       R"({"a":1})"},
      {"bytes success", invokeReply(InvokeSuccessBytes{"\x01\x02"}), 200, "ok",
       "application/octet-stream", "\x01\x02"},
      {"failure", invokeReply(InvokeFailure{"Command x not found"}), 200, "error",
       "application/json", R"("Command x not found")"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(testCase.reply.status, testCase.status);
    EXPECT_EQ(headerOf(testCase.reply, "Access-Control-Allow-Origin"), "*");
    // Browsers hide custom response headers from cross-origin scripts unless they are listed here,
    // so without it a page could not tell "ok" from "error".
    EXPECT_EQ(headerOf(testCase.reply, "Access-Control-Expose-Headers"), "Shell-Response");
    EXPECT_EQ(headerOf(testCase.reply, "Shell-Response"), testCase.shellResponse);
    EXPECT_EQ(headerOf(testCase.reply, "Content-Type"), testCase.contentType);
    EXPECT_EQ(testCase.reply.body, testCase.body);
  }
  // Calls send custom headers such as Shell-Invoke-Key, and a browser sends those across origins
  // after a preflight reply has allowed them.
  EXPECT_EQ(headerOf(preflightReply(), "Access-Control-Allow-Headers"), "*");
}

}  // namespace
}  // namespace marovel
