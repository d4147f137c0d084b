#include "bridge/page_origin.h"

#include <algorithm>
#include <cctype>

namespace marovel {
namespace {

constexpr std::string_view kLocalhostSuffix = ".localhost";

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Custom scheme S is served to pages from the host "S.localhost".
std::string schemeHost(std::string_view scheme) {
  return lowerAscii(scheme) + std::string(kLocalhostSuffix);
}

bool isLocalOriginHost(const Url& url, const OriginContext& context) {
  return !context.localOriginScheme.empty() && url.isWeb() &&
         url.host == schemeHost(context.localOriginScheme);
}

// WebKit serves the custom schemes under their own names, so the local origin's pages carry
// "S://localhost/..." addresses rather than "http://S.localhost/...".
bool isLocalOriginSchemeForm(const Url& url, const OriginContext& context) {
  return !context.localOriginScheme.empty() &&
         url.scheme == lowerAscii(context.localOriginScheme) && url.hasAuthority &&
         url.host == "localhost" && !url.port;
}

std::optional<Url> baseAddress(const OriginContext& context) {
  if (context.frontendAddress) return context.frontendAddress;
  if (context.localOriginScheme.empty()) return std::nullopt;
  const std::string scheme = context.useHttpsScheme ? "https://" : "http://";
  auto base = parseAbsoluteUrl(scheme + schemeHost(context.localOriginScheme) + "/");
  if (!base) return std::nullopt;
  return *base;
}

bool sharesBaseOrigin(const Url& url, const OriginContext& context) {
  const auto base = baseAddress(context);
  return base && sameOrigin(url, *base);
}

bool isApplicationSchemeHost(const Url& url, const OriginContext& context) {
  if (!url.isWeb()) return false;
  return std::any_of(context.applicationSchemes.begin(), context.applicationSchemes.end(),
                     [&](const std::string& scheme) { return url.host == schemeHost(scheme); });
}

}  // namespace

PageOrigin classifyOrigin(std::string_view pageUrl, const OriginContext& context) {
  auto url = parseAbsoluteUrl(pageUrl);
  if (!url) return PageOrigin::remote(std::string(pageUrl));
  if (isLocalOriginHost(*url, context) || isLocalOriginSchemeForm(*url, context) ||
      sharesBaseOrigin(*url, context) || isApplicationSchemeHost(*url, context)) {
    return PageOrigin::local();
  }
  // The normalised text, so that grant patterns see one spelling of the host and port.
  return PageOrigin::remote(url->text);
}

}  // namespace marovel
