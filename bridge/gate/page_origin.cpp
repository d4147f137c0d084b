#include "bridge/gate/page_origin.h"

#include <algorithm>

#include "base/ascii_case.h"

namespace marovel {
namespace {

constexpr std::string_view kLocalhostSuffix = ".localhost";

// Custom scheme S is served to pages from the host "S.localhost".
std::string schemeHost(std::string_view scheme) {
  return lowerAscii(scheme) + std::string(kLocalhostSuffix);
}

// Whether `url` is a page of custom scheme `scheme` in the form the engine serves it.
bool isCustomSchemePage(const Url& url, std::string_view scheme, const OriginContext& context) {
  if (scheme.empty() || url.port) return false;
  if (context.schemeForm == CustomSchemeForm::OwnScheme) {
    return url.scheme == lowerAscii(scheme) && url.hasAuthority && url.host == "localhost";
  }
  return url.isWeb() && url.host == schemeHost(scheme);
}

bool isLocalOriginPage(const Url& url, const OriginContext& context) {
  if (isCustomSchemePage(url, context.localOriginScheme, context)) return true;
  // Without a frontend address the local origin is the base of the application's pages.
  if (context.frontendAddress) return sameOrigin(url, *context.frontendAddress);
  return false;
}

bool isApplicationSchemePage(const Url& url, const OriginContext& context) {
  return std::any_of(
      context.applicationSchemes.begin(), context.applicationSchemes.end(),
      [&](const std::string& scheme) { return isCustomSchemePage(url, scheme, context); });
}

}  // namespace

PageOrigin classifyOrigin(std::string_view pageUrl, const OriginContext& context) {
  auto url = parseAbsoluteUrl(pageUrl);
  if (!url) return PageOrigin::remote(std::string(pageUrl));
  return classifyOrigin(*url, context);
}

PageOrigin classifyOrigin(const Url& pageAddress, const OriginContext& context) {
  if (isLocalOriginPage(pageAddress, context) || isApplicationSchemePage(pageAddress, context)) {
    return PageOrigin::local();
  }
  // The normalised text, so that grant patterns see one spelling of the host and port.
  return PageOrigin::remote(pageAddress.text);
}

}  // namespace marovel
