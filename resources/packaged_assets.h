#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/scheme_request.h"

namespace marovel {

// The front-end files built into the program, with the content hashes a content security policy
// would list. This program shows the remote service, so every table is empty.
struct PackagedAssets {
  // Asset path without a leading "/" (for example "index.html") to the file's bytes.
  std::map<std::string, std::string, std::less<>> files;
  // Hashes of scripts and styles shared by every page.
  std::vector<std::string> globalHashes;
  // HTML asset path to the hashes of its inline scripts and styles.
  std::map<std::string, std::vector<std::string>, std::less<>> htmlHashes;
};

// The bytes of the asset at `path`, or nothing.
std::optional<std::string> lookupAsset(const PackagedAssets& assets, std::string_view path);

// The asset path a request URL of the local application origin names, before any fallback:
// query and fragment dropped, one trailing "/" dropped, percent-decoded (invalid UTF-8 becomes
// U+FFFD), the leading "/" dropped, and the origin's root mapped to "index.html". A URL that does
// not start with "<scheme>://localhost" names the root.
std::string resolveAssetPath(std::string_view url, std::string_view scheme);

struct FoundAsset {
  std::string path;  // the path that matched, after the fallbacks
  std::string bytes;
};

// Tries `path`, then `path` + ".html", then `path` + "/index.html", then "index.html".
std::optional<FoundAsset> findAsset(const PackagedAssets& assets, std::string_view path);

// Answers a request to the local application origin. Every answer carries
// "Access-Control-Allow-Origin: <pageOrigin>" so the start page may read it; a missing asset is
// a 500 reply "asset not found: <path>". `contentSecurityPolicy`, when given, is sent with HTML
// assets.
SchemeResponse serveLocalOrigin(const PackagedAssets& assets, const SchemeRequest& request,
                                std::string_view scheme, std::string_view pageOrigin,
                                std::optional<std::string_view> contentSecurityPolicy = {});

}  // namespace marovel
