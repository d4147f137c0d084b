/*
 * Covers the URL parser and its helpers: origins, normalised text, refused input, relative
 * references and percent decoding. Parsing has a short path for origins as browsers write them and
 * a full parser for the rest, and one test holds the two to the same answers. Several cases are
 * there because a wrong reading of the host would assign an address to another site.
 */
#include "base/url.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

TEST(Url, OriginIgnoresCaseDefaultPortAndUserInfo) {
  struct Case {
    const char* text;
    const char* origin;
  };
  const Case cases[] = {
      {"https://Desk.Example.COM/login", "https://desk.example.com"},
      {"HTTPS://desk.example.com:443/login", "https://desk.example.com"},
      {"http://desk.example.com:80", "http://desk.example.com"},
      {"https://desk.example.com:8443/a", "https://desk.example.com:8443"},
      {"https://desk.example.com@evil.example.net/", "https://evil.example.net"},
      {"https://user:pw@desk.example.com/", "https://desk.example.com"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"data:text/html,hello", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = parseAbsoluteUrl(c.text);
    ASSERT_TRUE(url.ok()) << url.error().message;
    EXPECT_EQ(url->origin(), c.origin);
  }
}

TEST(Url, NormalisedTextReadsBackAsTheSameUrl) {
  struct Case {
    const char* text;
    const char* normalised;
  };
  const Case cases[] = {
      {"http://a", "http://a/"},
      {"https://desk.example.com:443", "https://desk.example.com/"},
      {"http://a:8080?q#f", "http://a:8080/?q#f"},
      {"http://a:/x", "http://a/x"},
      {"marovel://localhost", "marovel://localhost"},
      {"about:blank", "about:blank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = parseAbsoluteUrl(c.text);
    ASSERT_TRUE(url.ok()) << url.error().message;
    EXPECT_EQ(url->text, c.normalised);
    // Parsing the normalised text again must change nothing, so it can be stored or compared in
    // place of the original.
    auto again = parseAbsoluteUrl(url->text);
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(again->text, url->text);
  }
}

TEST(Url, AcceptsAddressesBrowsersAcceptBeyondTheAuthority) {
  struct Case {
    const char* text;
    const char* origin;
  };
  // Characters that a strict grammar forbids in the path, query or fragment are accepted, since
  // they cannot move the host. The backslash row has no expected origin and is judged by another
  // rule below.
  const Case cases[] = {
      {"https://desk.example.com/login?filter[name]=x", "https://desk.example.com"},
      {"https://desk.example.com/a|b", "https://desk.example.com"},
      {"https://desk.example.com/?q={}&r=^", "https://desk.example.com"},
      {"https://desk.example.com/deals#a#b", "https://desk.example.com"},
      {"https://desk.example.com/?q=two words", "https://desk.example.com"},
      {"https://desk.example.com/100%", "https://desk.example.com"},
      {"https://desk.example.com/voyage/\xC3\xA5", "https://desk.example.com"},
      {"https://evil.example\\@desk.example.com/", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = parseAbsoluteUrl(c.text);
    if (c.origin == nullptr) {
      // Refusing the text or reading another host both pass; the one wrong outcome is to take
      // desk.example.com, which stands after the backslash and the @, as the host.
      EXPECT_FALSE(url.ok() && url->host == "desk.example.com");
      continue;
    }
    ASSERT_TRUE(url.ok()) << url.error().message;
    EXPECT_EQ(url->origin(), c.origin);
  }
}

TEST(Url, RejectsTextThatIsNotAnAbsoluteUrl) {
  // Besides relative text, this holds missing hosts, a space in the host and the port 99999, which
  // is above the limit of 65535.
  for (const char* text : {"", "/login", "desk.example.com/login", "https://", "https:///x",
                           "https://host:99999/", "null", "https://a b/",
                           // A port that is not a number would read back as another host.
                           "http://a:b/", "http://marovel.localhost:evil.example/",
                           "https://desk.example.com:443x/", "http://[::1]:8a/"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseAbsoluteUrl(text).ok());
  }
}

// Origins in the spelling browsers send take a short path; it must agree with the general
// parser on every part, and leave every other spelling to it.
TEST(Url, SerialisedOriginsReadAsTheGeneralParserReadsThem) {
  // The ports cover the edges: 65535 is the highest allowed and 65536 is one too many, while 0443
  // and +1 tempt a number reader that is too lenient.
  const char* const cases[] = {
      "https://desk.marovelpelto.com", "http://127.0.0.1:47613", "http://127.0.0.1:80",
      "https://a.example:443", "https://a.example:8443", "ipc://localhost", "shell://localhost",
      "http://a-b.c-d.example", "https://x:65535",
      // Left to the general parser: case, escapes, brackets, odd ports, paths, user-info.
      "HTTPS://desk.example.com", "https://Desk.example.com", "http://[::1]:8080",
      "https://a.example:", "https://a.example:0443", "https://a.example:65536",
      "https://a.example:+1", "https://a.example:-1", "h://d:-1", "https://a%2eexample",
      "https://u@a.example", "https://a.example/", "https://a.example?q", "https:///", "https://",
      "null", "://a", "1http://a", "http://a:80x"};
  for (const char* text : cases) {
    const auto quick = parseAbsoluteUrl(text);
    const auto full = parseAbsoluteUrlInFull(text);
    // Both parsers must first agree on whether the text is a URL at all. This stops at the first
    // difference, because the fields below exist only when both succeeded.
    ASSERT_EQ(quick.ok(), full.ok()) << text;
    if (!quick) continue;
    EXPECT_EQ(quick->text, full->text) << text;
    EXPECT_EQ(quick->scheme, full->scheme) << text;
    EXPECT_EQ(quick->host, full->host) << text;
    EXPECT_EQ(quick->port, full->port) << text;
    EXPECT_EQ(quick->path, full->path) << text;
    EXPECT_EQ(quick->hasAuthority, full->hasAuthority) << text;
  }
}

TEST(Url, ResolvesRelativeReferences) {
  // A plain name replaces the last segment, so settings takes the place of login under /app/. A
  // leading slash replaces the whole path, and an absolute URL ignores the base.
  auto base = parseAbsoluteUrl("https://desk.example.com/app/login");
  ASSERT_TRUE(base.ok());
  EXPECT_EQ(resolveUrl(*base, "settings")->text, "https://desk.example.com/app/settings");
  EXPECT_EQ(resolveUrl(*base, "/root")->text, "https://desk.example.com/root");
  EXPECT_EQ(resolveUrl(*base, "http://other.example/")->text, "http://other.example/");
}

TEST(Url, PercentDecodingReplacesInvalidUtf8) {
  EXPECT_EQ(percentDecodeLossy("a%20b"), "a b");
  EXPECT_EQ(percentDecodeLossy("plugin%3Awindow%7Cset_title"), "plugin:window|set_title");
  EXPECT_EQ(percentDecodeLossy("%C3%A9"), "\xC3\xA9");
  // The byte FF never occurs in UTF-8, so it becomes the replacement character U+FFFD, here as its
  // three bytes.
  EXPECT_EQ(percentDecodeLossy("%FF"), "\xEF\xBF\xBD");
  // A percent sign without two hex digits after it is no escape and stays as it is.
  EXPECT_EQ(percentDecodeLossy("100%"), "100%");
  EXPECT_EQ(percentDecodeLossy("%zz"), "%zz");
}

}  // namespace
}  // namespace marovel
