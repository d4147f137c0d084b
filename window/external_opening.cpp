#include "window/external_opening.h"

#include <algorithm>
#include <array>

#include "base/ascii_case.h"
#include "window/site_permissions.h"

namespace marovel {
namespace {

constexpr auto kSchemesTheViewShows = std::to_array<std::string_view>(
    {"http", "https", "about", "data", "blob", "file", "javascript", "webkit-pdfjs-viewer"});

}  // namespace

std::optional<std::string> externalSchemeOf(std::string_view address,
                                            const std::vector<std::string>& viewSchemes) {
  if (address.size() > kMaxOpenedAddressBytes) return std::nullopt;
  const auto colon = address.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string scheme = lowerAscii(address.substr(0, colon));
  if (!isOpenableScheme(scheme)) return std::nullopt;
  const auto shown = [&scheme](std::string_view other) { return other == scheme; };
  if (std::any_of(kSchemesTheViewShows.begin(), kSchemesTheViewShows.end(), shown) ||
      std::any_of(viewSchemes.begin(), viewSchemes.end(), shown)) {
    return std::nullopt;
  }
  return scheme;
}

std::string openingPromptText(const std::string& origin, const std::string& scheme,
                              const std::string& programName) {
  if (scheme == "mailto") return origin + " wants to open your e-mail program";
  return origin + " wants to open " + programName + " for a " + scheme + ": link";
}

std::string noProgramText(const std::string& scheme) {
  return "Nothing on this computer opens " + scheme + ": links";
}

std::string openingFailedText(const std::string& programName, const std::string& reason) {
  return programName + " could not be opened: " + reason;
}

bool OpeningPace::mayOpen(Clock::time_point now) const {
  return !inFlight_ && (!last_ || now - *last_ >= kInterval);
}

void OpeningPace::started(Clock::time_point now) {
  last_ = now;
  inFlight_ = true;
}

}  // namespace marovel
