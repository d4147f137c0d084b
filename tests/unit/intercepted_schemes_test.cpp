#include "window/intercepted_schemes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/result_assertions.h"

namespace marovel {
namespace {

// Each handler answers with its own scheme's name, which tells which one a match reached.
SchemeHandler namedHandler(std::string name) {
  return [name](const std::string&, SchemeRequest, SchemeResponder respond) {
    respond(SchemeResponse{200, {}, {}, name});
  };
}

std::string answerOf(const SchemeHandler& handler) {
  std::string answer;
  handler("main", SchemeRequest{}, [&](SchemeResponse reply) { answer = reply.body; });
  return answer;
}

InterceptedSchemes viewSchemes(bool https) {
  return InterceptedSchemes({{"ipc", namedHandler("ipc")},
                             {"marovel", namedHandler("marovel")},
                             {"marovel-shell", namedHandler("marovel-shell")}},
                            https);
}

TEST(InterceptedSchemes, EachAddressReachesItsOwnSchemesHandler) {
  struct Case {
    bool https;
    std::string address;
    std::string handler;
    std::string url;
  };
  const Case cases[] = {
      {false, "http://ipc.localhost/plugin%3Aecho%7Cecho", "ipc",
       "ipc://localhost/plugin%3Aecho%7Cecho"},
      {false, "http://marovel.localhost/app.js", "marovel", "marovel://localhost/app.js"},
      {true, "https://marovel-shell.localhost/failed", "marovel-shell",
       "marovel-shell://localhost/failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const InterceptedSchemes schemes = viewSchemes(c.https);
    const auto match = schemes.match(c.address);
    ASSERT_OK(match);
    EXPECT_EQ(answerOf(*match->handler), c.handler);
    EXPECT_EQ(match->url, c.url);
  }
  EXPECT_FALSE(viewSchemes(false).match("http://elsewhere.localhost/").ok());
}

TEST(InterceptedSchemes, AnAddressOnOneOfTheSchemesIsLoadedAtItsWebForm) {
  struct Case {
    bool https;
    std::string address;
    std::optional<std::string> web;
  };
  const Case cases[] = {
      {false, "marovel-shell://localhost/failed-load",
       "http://marovel-shell.localhost/failed-load"},
      {true, "marovel-shell://localhost/try-again?", "https://marovel-shell.localhost/try-again?"},
      {false, "Marovel://LOCALHOST", "http://marovel.localhost"},
      {false, "marovel://localhost#top", "http://marovel.localhost#top"},
      {false, "marovel://localhost:8080/", std::nullopt},
      {false, "marovel://localhost.example/", std::nullopt},
      {false, "marovel://example.com/", std::nullopt},
      {false, "other://localhost/", std::nullopt},
      {false, "https://desk.example.com/login", std::nullopt},
      {false, "marovel-shellx://localhost/", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(viewSchemes(c.https).webAddressOf(c.address), c.web);
  }
}

TEST(InterceptedSchemes, OneFilterPerScheme) {
  EXPECT_EQ(viewSchemes(false).filterPatterns(),
            (std::vector<std::string>{"http://ipc.localhost/*", "http://marovel.localhost/*",
                                      "http://marovel-shell.localhost/*"}));
  EXPECT_EQ(viewSchemes(true).filterPatterns().front(), "https://ipc.localhost/*");
}

}  // namespace
}  // namespace marovel
