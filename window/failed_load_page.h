#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "window/failed_load_screen.h"

namespace marovel {

// The page's content security policy: no script but the page's own countdown (by its hash),
// nothing from outside, and its forms go to the shell's own addresses.
inline constexpr std::string_view kFailedLoadPagePolicy =
    "default-src 'none'; script-src 'sha256-QoaFQ/j6pQnVLKRet6VCgDuIDd1D0ReZUPCRPrXpHEc='; "
    "style-src 'unsafe-inline'; form-action marovel-shell:; base-uri 'none'";

// How much of the address and of the engine's text the page shows; the rest is cut off.
inline constexpr std::size_t kShownTextLimit = 2048;

// The failed-load screen as a self-contained page: nothing loaded from anywhere, every value
// escaped, and no script but a fixed one that counts down to the next try when
// `secondsToNextTry` is given for a screen that tries again by itself. Its colours follow the
// view's light or dark scheme, and its button leads to kTryAgainAddress.
std::string failedLoadPageHtml(const FailedLoadScreen& screen,
                               std::optional<int> secondsToNextTry = std::nullopt);

// `text` made safe to place in HTML text or a quoted attribute: the five markup characters as
// entities, control characters as spaces, and at most `limit` bytes of it, cut at a character
// boundary and ended with an ellipsis.
std::string escapeHtmlText(std::string_view text, std::size_t limit = kShownTextLimit);

}  // namespace marovel
