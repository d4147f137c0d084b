/*
 * Decides which addresses leave the view for a desktop program, strips mail links down to their
 * message and words what the user is told. externalSchemeOf returns the scheme in lower case, the
 * form that isPlaceScheme and the wording for "mailto" compare against. The functions keep nothing
 * between calls; the only state is OpeningPace's, where mayOpen merely asks and started and
 * finished must be called around each opening.
 */
#include "window/external_opening.h"

#include <algorithm>
#include <array>

#include "base/ascii_case.h"
#include "window/site_permissions.h"

namespace marovel {
namespace {

// Entries are compared exactly with a lower-case scheme, so they must be lower case themselves.
constexpr auto kSchemesTheViewShows = std::to_array<std::string_view>(
    {"http", "https", "about", "data", "blob", "file", "javascript", "webkit-pdfjs-viewer"});

// The desktop's file manager's locations, the network shares it mounts, and its help readers.
constexpr auto kPlaceSchemes = std::to_array<std::string_view>({"smb",
                                                                "sftp",
                                                                "ftp",
                                                                "ftps",
                                                                "dav",
                                                                "davs",
                                                                "afp",
                                                                "nfs",
                                                                "ssh",
                                                                "fish",
                                                                "network",
                                                                "trash",
                                                                "computer",
                                                                "recent",
                                                                "burn",
                                                                "admin",
                                                                "mtp",
                                                                "gphoto2",
                                                                "afc",
                                                                "archive",
                                                                "google-drive",
                                                                "dns-sd",
                                                                "x-network-view",
                                                                "help",
                                                                "ghelp",
                                                                "man",
                                                                "info",
                                                                "resource"});

// The fields of a mailto: query that make up a message and nothing else.
constexpr auto kMailtoFields =
    std::to_array<std::string_view>({"to", "cc", "bcc", "subject", "body", "in-reply-to"});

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

bool isPlaceScheme(std::string_view scheme) {
  return std::find(kPlaceSchemes.begin(), kPlaceSchemes.end(), scheme) != kPlaceSchemes.end();
}

std::string withoutMailtoAttachments(std::string_view address) {
  const auto question = address.find('?');
  if (question == std::string_view::npos) return std::string(address);
  std::string kept(address.substr(0, question));
  // Stays '?' until a field is kept, so the first kept field opens the query even when earlier
  // ones were dropped, and no bare '?' is left when none is kept.
  char separator = '?';
  std::string_view query = address.substr(question + 1);
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view field = query.substr(0, end);
    // Only the name used for the comparison is lowered; the field itself is copied as written. A
    // field without '=' counts as all name.
    const std::string name = lowerAscii(field.substr(0, field.find('=')));
    if (std::find(kMailtoFields.begin(), kMailtoFields.end(), name) != kMailtoFields.end()) {
      kept += separator;
      kept += field;
      separator = '&';
    }
    // Must come before the step below: npos + 1 wraps to 0, nothing would be removed, and the last
    // field would be read again without end.
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return kept;
}

std::string openingPromptText(const std::string& origin, const std::string& scheme,
                              const std::string& programName) {
  if (scheme == "mailto") return origin + " wants to open your e-mail program";
  return origin + " wants to open " + programName + " for a " + scheme + ": link";
}

std::string noProgramText(const std::string& scheme) {
  return "Nothing on this computer opens " + scheme + ": links";
}

std::string placeRefusedText(const std::string& scheme) {
  return "Marovel Pelto does not open " + scheme + ": links";
}

std::string openingFailedText(const std::string& programName, const std::string& reason) {
  return programName + " could not be opened: " + reason;
}

// The first opening has no earlier one to wait for. After a start at 0 ms that finished at 200 ms,
// 900 ms is refused and 1000 ms allowed; if it is still in flight at 2500 ms, that is refused too.
bool OpeningPace::mayOpen(Clock::time_point now) const {
  return !inFlight_ && (!last_ || now - *last_ >= kInterval);
}

// The interval runs from the start of an opening, not its end. Until finished is called, mayOpen
// stays false however long it takes.
void OpeningPace::started(Clock::time_point now) {
  last_ = now;
  inFlight_ = true;
}

}  // namespace marovel
