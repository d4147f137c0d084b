/*
 * Answers requests for front-end files from an in-memory table. serveLocalOrigin() turns the URL
 * into an asset path, findAsset() tries that path and its fallbacks, and the path that matched
 * decides the media type and whether the content security policy is sent.
 */
#include "resources/packaged_assets.h"

#include <array>
#include <utility>

#include "base/url.h"

namespace marovel {
namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Only the kinds a web front end is made of; anything else is served as opaque bytes.
std::string_view mediaTypeOf(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/vnd.microsoft.icon"},
      {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain"},
  }};
  // The comparison is case-sensitive: "logo.PNG" is served as application/octet-stream.
  for (const auto& [extension, type] : kTypes) {
    if (endsWith(path, extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace

std::optional<std::string> lookupAsset(const PackagedAssets& assets, std::string_view path) {
  // Assets are stored as plain bytes. A build that packages front-end files would store them
  // compressed and decompress here; with an empty table there is nothing to compress.
  const auto found = assets.files.find(path);
  if (found == assets.files.end()) return std::nullopt;
  return found->second;
}

std::string resolveAssetPath(std::string_view url, std::string_view scheme) {
  // Cut before decoding, so an encoded "%3F" stays part of the file name. Without a query or
  // fragment the find gives npos and the whole URL is kept.
  url = url.substr(0, url.find_first_of("?#"));
  const std::string prefix = std::string(scheme) + "://localhost";
  std::string_view path;
  if (url.size() > prefix.size() && url.substr(0, prefix.size()) == prefix) {
    path = url.substr(prefix.size());
  }
  if (endsWith(path, "/")) path.remove_suffix(1);
  std::string decoded = percentDecodeLossy(path);
  if (!decoded.empty() && decoded.front() == '/') decoded.erase(0, 1);
  // The root however it is spelt ("/", "//", "/%2F"), never an empty name.
  if (decoded.empty()) return "index.html";
  return decoded;
}

std::optional<FoundAsset> findAsset(const PackagedAssets& assets, std::string_view path) {
  // For "docs" the order is "docs", "docs.html", "docs/index.html", "index.html". The last one
  // makes an unknown path yield the start page, so nothing is found only when the table lacks
  // "index.html" as well.
  const std::string candidates[] = {std::string(path), std::string(path) + ".html",
                                    std::string(path) + "/index.html", "index.html"};
  for (const auto& candidate : candidates) {
    if (auto bytes = lookupAsset(assets, candidate))
      return FoundAsset{candidate, std::move(*bytes)};
  }
  return std::nullopt;
}

SchemeResponse serveLocalOrigin(const PackagedAssets& assets, const SchemeRequest& request,
                                std::string_view scheme, std::string_view pageOrigin,
                                std::optional<std::string_view> contentSecurityPolicy) {
  const std::string path = resolveAssetPath(request.url, scheme);
  SchemeResponse response;
  auto asset = findAsset(assets, path);
  if (!asset) {
    response.status = 500;
    response.headers = {{"Content-Type", "text/plain"},
                        {"Access-Control-Allow-Origin", std::string(pageOrigin)}};
    response.body = "asset not found: " + path;
    return response;
  }
  // Typed by the matched path, not the requested one: "docs" answered by "docs.html" goes out as
  // text/html, and so does a missing "logo.png" answered by "index.html".
  response.headers = {{"Content-Type", std::string(mediaTypeOf(asset->path))},
                      {"Access-Control-Allow-Origin", std::string(pageOrigin)}};
  if (contentSecurityPolicy && endsWith(asset->path, ".html")) {
    response.headers.emplace_back("Content-Security-Policy", std::string(*contentSecurityPolicy));
  }
  // The bytes are already a copy made by lookupAsset(), so moving them leaves the table intact.
  response.body = std::move(asset->bytes);
  return response;
}

}  // namespace marovel
