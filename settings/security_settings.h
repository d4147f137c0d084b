#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marovel {

// How pages hand their calls to the bridge. "brownfield" sends them straight through; it is the
// only kind this program has.
enum class BridgePattern { Brownfield };

constexpr std::string_view bridgePatternName(BridgePattern pattern) {
  switch (pattern) {
    case BridgePattern::Brownfield:
      return "brownfield";
  }
  return "brownfield";
}

struct SecuritySettings {
  // Policy text added to what the shell serves; absent: no policy is added.
  std::optional<std::string> contentSecurityPolicy;
  std::optional<std::string> developmentContentSecurityPolicy;
  // Pages get "Object.freeze(Object.prototype)" before any other script.
  bool freezeObjectPrototype = false;
  BridgePattern pattern = BridgePattern::Brownfield;
  // Identifiers of the capabilities the application grants to its pages.
  std::vector<std::string> grantedCapabilities;
};

}  // namespace marovel
