#include "window/intercepted_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/result_assertions.h"

namespace marovel {
namespace {

const std::vector<std::string> kSchemes{"marovel", "ipc", "marovel-shell"};

TEST(InterceptedRequest, AddressesOnAViewSchemeTakeTheCoreForm) {
  struct Case {
    std::string address;
    bool https;
    std::optional<std::size_t> scheme;
    std::string url;
  };
  const Case cases[] = {
      {"http://ipc.localhost/plugin%3Awindow%7Cset_title", false, 1,
       "ipc://localhost/plugin%3Awindow%7Cset_title"},
      {"https://ipc.localhost/plugin%3Awindow%7Cset_title", true, 1,
       "ipc://localhost/plugin%3Awindow%7Cset_title"},
      {"HTTP://IPC.LocalHost/x?y#z", false, 1, "ipc://localhost/x?y#z"},
      {"http://marovel.localhost/index.html", false, 0, "marovel://localhost/index.html"},
      {"http://marovel-shell.localhost/failed", false, 2, "marovel-shell://localhost/failed"},
      {"http://marovel.localhost?q", false, 0, "marovel://localhost?q"},
      {"http://marovel.localhost", false, 0, "marovel://localhost"},
      // The other web scheme than the view uses, other hosts, ports and schemes reach nothing.
      {"https://ipc.localhost/x", false, std::nullopt, ""},
      {"http://ipc.localhost/x", true, std::nullopt, ""},
      {"http://ipc.localhost:8080/x", false, std::nullopt, ""},
      {"http://ipc.localhost.example.com/x", false, std::nullopt, ""},
      {"http://ipc.example.com/x", false, std::nullopt, ""},
      {"http://ipcx.localhost/x", false, std::nullopt, ""},
      {"http://other.localhost/x", false, std::nullopt, ""},
      {"http://localhost/x", false, std::nullopt, ""},
      {"http://.localhost/x", false, std::nullopt, ""},
      {"ipc://localhost/x", false, std::nullopt, ""},
      {"http://ipc.localhost/a b", false, std::nullopt, ""},
      {"http://ipc.localhost/a\r\nb", false, std::nullopt, ""},
      {std::string("http://ipc.localhost/\0", 22), false, std::nullopt, ""},
      {"http://ipc.localhost/\xc3\xa4", false, std::nullopt, ""},
      {"", false, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto reached = interceptedAddressOf(c.address, kSchemes, c.https);
    ASSERT_EQ(reached.ok(), c.scheme.has_value());
    if (!c.scheme) continue;
    EXPECT_EQ(reached->scheme, *c.scheme);
    EXPECT_EQ(reached->url, c.url);
  }
}

TEST(InterceptedRequest, AddressesAreBoundedBeforeTheyAreRead) {
  const std::string prefix = "http://ipc.localhost/";
  const std::string longest =
      prefix + std::string(kMaxInterceptedAddressBytes - prefix.size(), 'a');
  EXPECT_OK(interceptedAddressOf(longest, kSchemes, false));
  const auto tooLong = interceptedAddressOf(longest + "a", kSchemes, false);
  ASSERT_FALSE(tooLong.ok());
  EXPECT_EQ(tooLong.error().message, "the request's address is longer than 65536 bytes");
  EXPECT_OK(checkInterceptedAddressSize(kMaxInterceptedAddressBytes));
  EXPECT_FALSE(checkInterceptedAddressSize(kMaxInterceptedAddressBytes + 1).ok());
  EXPECT_EQ(interceptedAddressOf("http://nowhere.localhost/", kSchemes, false).error().message,
            "the request's address is on none of the view's schemes");
}

TEST(InterceptedRequest, FiltersCatchOnlyTheSchemesOwnHost) {
  EXPECT_EQ(interceptionFilterOf("ipc", false), "http://ipc.localhost/*");
  EXPECT_EQ(interceptionFilterOf("marovel", true), "https://marovel.localhost/*");
}

TEST(InterceptedRequest, MethodsAreShortTokens) {
  struct Case {
    std::string method;
    bool taken;
  };
  const Case cases[] = {
      {"POST", true},
      {"OPTIONS", true},
      {"get", true},
      {std::string(kMaxInterceptedMethodBytes, 'M'), true},
      {std::string(kMaxInterceptedMethodBytes + 1, 'M'), false},
      {"", false},
      {"PO ST", false},
      {"POST\r\nX-Other: 1", false},
      {std::string("PO\0ST", 5), false},
  };
  for (const auto& c : cases) {
    const auto method = interceptedMethodOf(c.method);
    EXPECT_EQ(method.ok(), c.taken) << c.method;
    if (method) {
      EXPECT_EQ(*method, c.method);
    }
  }
}

TEST(InterceptedRequest, HeadersThatCouldPassForOthersRefuseTheRequest) {
  struct Case {
    std::string name;
    std::string value;
    std::string error;  // empty: taken
  };
  const Case cases[] = {
      {"Origin", "http://marovel.localhost", ""},
      {"Shell-Invoke-Key", "Hd5$xQ0v[7rM.Zw!k2Lp", ""},
      {"X-Empty", "", ""},
      {"X-Tab", "a\tb", ""},
      {"X-Text", "caf\xc3\xa9", ""},
      {"", "x", "the request has a header whose name is not a token"},
      {"Bad Name", "x", "the request has a header whose name is not a token"},
      {"Origin:", "x", "the request has a header whose name is not a token"},
      {"X\r\nShell-Invoke-Key", "x", "the request has a header whose name is not a token"},
      {std::string("X\0Y", 3), "x", "the request has a header whose name is not a token"},
      {"X-Other", "a\r\nShell-Invoke-Key: b",
       "the request's X-Other header holds a line break or NUL"},
      {"X-Other", "a\nb", "the request's X-Other header holds a line break or NUL"},
      {"X-Other", "a\rb", "the request's X-Other header holds a line break or NUL"},
      {"X-Other", std::string("a\0b", 3), "the request's X-Other header holds a line break or NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.value);
    InterceptedHeaders headers;
    const auto added = headers.add(c.name, c.value);
    if (c.error.empty()) {
      EXPECT_OK(added);
      EXPECT_EQ(std::move(headers).take(), (HeaderList{{c.name, c.value}}));
    } else {
      ASSERT_FALSE(added.ok());
      EXPECT_EQ(added.error().message, c.error);
      EXPECT_TRUE(std::move(headers).take().empty());
    }
  }
}

TEST(InterceptedRequest, HeadersAreBoundedInCountAndBytes) {
  InterceptedHeaders many;
  for (std::size_t i = 0; i < kMaxInterceptedHeaders; ++i) {
    ASSERT_OK(many.add("X-" + std::to_string(i), "v"));
  }
  const auto oneTooMany = many.add("X-Last", "v");
  ASSERT_FALSE(oneTooMany.ok());
  EXPECT_EQ(oneTooMany.error().message, "the request has more than 128 headers");
  EXPECT_FALSE(many.checkRoomFor(0).ok());

  InterceptedHeaders large;
  ASSERT_OK(large.add("X-Big", std::string(kMaxInterceptedHeaderBytes - 10, 'a')));
  EXPECT_OK(large.checkRoomFor(5));
  EXPECT_FALSE(large.checkRoomFor(6).ok());
  ASSERT_OK(large.add("X-S", "ab"));
  const auto over = large.add("X", "a");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message, "the request's headers are larger than 65536 bytes");
  EXPECT_EQ(std::move(large).take().size(), 2u);
}

}  // namespace
}  // namespace marovel
