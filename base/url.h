#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace marovel {

// An absolute URL, reduced to what origin checks need. Scheme and host are lower case, a port
// equal to the scheme's default counts as absent, and user-info never ends up in `host`.
struct Url {
  std::string text;  // the normalised URL text
  std::string scheme;
  std::string host;  // empty when the URL has no authority; IPv6 hosts keep their brackets
  std::optional<std::uint16_t> port;  // explicit, non-default port
  std::string path;                   // encoded, as written
  std::string query;                  // encoded, without "?"
  std::string fragment;               // encoded, without "#"
  bool hasAuthority = false;

  bool isWeb() const { return scheme == "http" || scheme == "https"; }
  // The scheme's default port when none is given; -1 for schemes without one.
  int effectivePort() const;
  // "scheme://host[:port]" for URLs with an authority; "null" otherwise (an opaque origin).
  std::string origin() const;
};

Result<Url> parseAbsoluteUrl(std::string_view text);

// The same, always through the general parser: parseAbsoluteUrl reads origins in the spelling
// browsers send them on a short path, which must give exactly what this gives.
Result<Url> parseAbsoluteUrlInFull(std::string_view text);

// The origin of `url` as an address of its own ("scheme://host[:port]/"), spelt as the URL of
// an Origin header naming it would be; an error for URLs of an opaque origin.
Result<Url> originAddress(const Url& url);

// Resolves `reference` (absolute or relative) against `base`.
Result<Url> resolveUrl(const Url& base, std::string_view reference);

// Same scheme, host and effective port.
bool sameOrigin(const Url& a, const Url& b);

// Decodes %XX escapes; byte sequences that are not UTF-8 become U+FFFD.
std::string percentDecodeLossy(std::string_view text);

}  // namespace marovel
