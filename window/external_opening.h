#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marovel {

// Addresses the view does not show but hands to a program of the desktop, once the user lets
// the site: a "mailto:" link opens the e-mail program, a "tel:" link the phone's.

// Longer addresses are not handed over: no program needs them, and the desktop's launchers
// pass them on command lines.
inline constexpr std::size_t kMaxOpenedAddressBytes = 32 * 1024;

// The scheme of `address`, lower case, when it is one the view does not show and the store of
// answers can keep: neither the web's (http, https), the engine's own (about, data, blob, file,
// its PDF viewer's) nor one of `viewSchemes`, the shell's. Nothing for every other address.
std::optional<std::string> externalSchemeOf(std::string_view address,
                                            const std::vector<std::string>& viewSchemes);

// Whether the desktop is never handed addresses of `scheme`, whatever the user answers: those
// that name places rather than ask a program to do something. The desktop opens them in its
// file manager, mounting the share they name (a page's smb: link would send the user's
// network login to any host), or reads its local help and manual pages with them.
bool isPlaceScheme(std::string_view scheme);

// A mailto: address with only the fields that compose a message (to, cc, bcc, subject, body,
// in-reply-to): mail programs that take "attach" would add a file of the page's choosing.
std::string withoutMailtoAttachments(std::string_view address);

// The question in the strip: "https://desk.example wants to open your e-mail program"; other
// schemes name the program that opens them.
std::string openingPromptText(const std::string& origin, const std::string& scheme,
                              const std::string& programName);
// What the strip says when nothing on the desktop opens the scheme's addresses.
std::string noProgramText(const std::string& scheme);
// What it says for an address of a place scheme.
std::string placeRefusedText(const std::string& scheme);
// What it says when the program could not be started.
std::string openingFailedText(const std::string& programName, const std::string& reason);

// A page may ask to open addresses in a loop, even from one click; the desktop starts a program
// for each one it is handed. Once the site is allowed, a view hands over at most one address a
// second without asking, and none while the last one is still being handed over.
class OpeningPace {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{1000};

  bool mayOpen(Clock::time_point now) const;
  void started(Clock::time_point now);
  void finished() { inFlight_ = false; }

 private:
  std::optional<Clock::time_point> last_;
  bool inFlight_ = false;
};

}  // namespace marovel
