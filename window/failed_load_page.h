#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "window/failed_load_screen.h"

namespace marovel {

// The page's content security policy: no script at all, nothing from outside, and its one form
// goes to the shell's own address.
inline constexpr std::string_view kFailedLoadPagePolicy =
    "default-src 'none'; style-src 'unsafe-inline'; form-action marovel-shell:; base-uri 'none'";

// How much of the address and of the engine's text the page shows; the rest is cut off.
inline constexpr std::size_t kShownTextLimit = 2048;

// The failed-load screen as a self-contained page: no script, nothing loaded from anywhere, every
// value escaped. Its colours follow the view's light or dark scheme, and its button leads to
// kTryAgainAddress.
std::string failedLoadPageHtml(const FailedLoadScreen& screen);

// `text` made safe to place in HTML text or a quoted attribute: the five markup characters as
// entities, control characters as spaces, and at most `limit` bytes of it, cut at a character
// boundary and ended with an ellipsis.
std::string escapeHtmlText(std::string_view text, std::size_t limit = kShownTextLimit);

}  // namespace marovel
