#include "resources/packaged_assets.h"

#include <gtest/gtest.h>

#include "resources/local_origin.h"

namespace marovel {
namespace {

constexpr std::string_view kPageOrigin = "https://desk.example.com";

SchemeRequest get(std::string url) { return SchemeRequest{"GET", std::move(url), {}, {}}; }

std::string header(const SchemeResponse& response, std::string_view name) {
  const std::string* value = findHeader(response.headers, name);
  return value ? *value : "<absent>";
}

TEST(PackagedAssets, ResolvesRequestUrlsToAssetPaths) {
  struct Case {
    const char* url;
    const char* path;
  };
  const Case cases[] = {
      {"marovel://localhost/", "index.html"},
      {"marovel://localhost", "index.html"},
      {"marovel://localhost/app.js?v=3#top", "app.js"},
      {"marovel://localhost/app.js#top?v=3", "app.js"},
      {"marovel://localhost/a%20b/", "a b"},
      {"marovel://localhost/deals/list", "deals/list"},
      {"marovel://localhost/deals//", "deals/"},
      {"marovel://localhost//twice", "/twice"},
      {"marovel://localhost//", "index.html"},
      {"marovel://localhost/%C3%A9t%C3%A9.html", "\xC3\xA9t\xC3\xA9.html"},
      {"marovel://localhost/bad%FF", "bad\xEF\xBF\xBD"},
      {"marovel://localhost/%2F", "/"},
      {"marovel://localhost/?only=query", "index.html"},
      {"ipc://localhost/app.js", "index.html"},
      {"http://marovel.localhost/app.js", "index.html"},
      {"", "index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(resolveAssetPath(c.url, kLocalOriginScheme), c.path);
  }
}

TEST(PackagedAssets, EmptyTableAnswersEveryRequestNotFound) {
  struct Case {
    const char* url;
    const char* body;
  };
  const Case cases[] = {
      {"marovel://localhost/", "asset not found: index.html"},
      {"marovel://localhost/app.js?v=3#top", "asset not found: app.js"},
      {"marovel://localhost/a%20b/", "asset not found: a b"},
      {"marovel://localhost/index.html", "asset not found: index.html"},
  };
  const PackagedAssets empty;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto response = serveLocalOrigin(empty, get(c.url), kLocalOriginScheme, kPageOrigin);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body, c.body);
    EXPECT_EQ(header(response, "Content-Type"), "text/plain");
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), kPageOrigin);
    EXPECT_EQ(header(response, "Content-Security-Policy"), "<absent>");
  }
  EXPECT_FALSE(lookupAsset(empty, "index.html"));
}

TEST(PackagedAssets, FallsBackThroughHtmlThenFolderIndexThenRootIndex) {
  PackagedAssets assets;
  assets.files = {{"index.html", "root"},
                  {"about.html", "about"},
                  {"deals/index.html", "deals"},
                  {"deals.css", "css"}};
  struct Case {
    const char* path;
    const char* found;
  };
  const Case cases[] = {
      {"about", "about.html"},    {"about.html", "about.html"},   {"deals", "deals/index.html"},
      {"deals.css", "deals.css"}, {"missing/page", "index.html"}, {"index.html", "index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto asset = findAsset(assets, c.path);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->path, c.found);
  }
}

TEST(PackagedAssets, ServesFoundAssetsWithTypeAndPolicyOnHtmlOnly) {
  PackagedAssets assets;
  assets.files = {{"index.html", "<p>hi</p>"}, {"app.js", "run()"}};

  const auto page = serveLocalOrigin(assets, get("marovel://localhost/"), kLocalOriginScheme,
                                     kPageOrigin, "default-src 'self'");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<p>hi</p>");
  EXPECT_EQ(header(page, "Content-Type"), "text/html");
  EXPECT_EQ(header(page, "Access-Control-Allow-Origin"), kPageOrigin);
  EXPECT_EQ(header(page, "Content-Security-Policy"), "default-src 'self'");

  const auto script = serveLocalOrigin(assets, get("marovel://localhost/app.js"),
                                       kLocalOriginScheme, kPageOrigin, "default-src 'self'");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.body, "run()");
  EXPECT_EQ(header(script, "Content-Type"), "text/javascript");
  EXPECT_EQ(header(script, "Content-Security-Policy"), "<absent>");
}

}  // namespace
}  // namespace marovel
