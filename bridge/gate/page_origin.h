#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/url.h"

namespace marovel {

// Whether a calling page counts as the application's own.
struct PageOrigin {
  enum class Kind { Local, Remote };
  Kind kind = Kind::Remote;
  std::string url;  // the page URL; kept for remote pages, whose grants match on it

  static PageOrigin local() { return {Kind::Local, {}}; }
  static PageOrigin remote(std::string pageUrl) { return {Kind::Remote, std::move(pageUrl)}; }
  bool isLocal() const { return kind == Kind::Local; }
};

// How the web engine shows pages of a custom scheme S to the pages themselves.
enum class CustomSchemeForm {
  OwnScheme,           // "S://localhost/...": the scheme is registered with the engine as is
  LocalhostSubdomain,  // "http(s)://S.localhost/...": the engine intercepts requests to that host
};

// What classification needs to know about the application. It is the same for every window:
// a custom scheme's page counts as local over http and https alike, whichever of the two a
// window serves its schemes on.
struct OriginContext {
  std::optional<Url> frontendAddress;           // the base of the application's own pages
  std::string localOriginScheme;                // scheme of the local application origin
  std::vector<std::string> applicationSchemes;  // custom schemes the application registers
  // Only the engine's own form counts: under the other, the same address is an ordinary one
  // that any server could answer.
  CustomSchemeForm schemeForm = CustomSchemeForm::OwnScheme;
};

PageOrigin classifyOrigin(std::string_view pageUrl, const OriginContext& context);
PageOrigin classifyOrigin(const Url& pageAddress, const OriginContext& context);

}  // namespace marovel
