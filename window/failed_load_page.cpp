/*
 * Builds the failed-load screen as one HTML string, appended in document order. Texts from the
 * screen go through escapeHtmlText, while the style, script, policy, addresses and button labels
 * are constants placed as they are. One flag, worked out before the body's retry line, decides
 * both the countdown's element and its script, so neither appears without the other.
 */
#include "window/failed_load_page.h"

#include "window/markup_escape.h"
#include "window/shell_pages.h"
#include "window/utf8_prefix.h"

namespace marovel {
namespace {

// Goes into the page's own style element, which the policy permits as inline style. The policy's
// default of 'none' blocks fonts and images, so this relies on installed fonts and plain colours.
constexpr const char* kStyle = R"(
:root { color-scheme: light dark; --page: #f4f6f9; --card: #ffffff; --text: #17212e;
  --muted: #5a6675; --rule: #d9dee5; --accent: #1f4f8b; --on-accent: #ffffff; }
@media (prefers-color-scheme: dark) {
  :root { --page: #15191f; --card: #1f252d; --text: #e7eaee; --muted: #9aa5b3;
    --rule: #333b46; --accent: #6e9fe0; --on-accent: #0d1520; }
}
html, body { height: 100%; margin: 0; }
body { background: var(--page); color: var(--text); display: flex; align-items: center;
  justify-content: center; font: 15px/1.5 system-ui, "Cantarell", "DejaVu Sans", sans-serif; }
main { background: var(--card); border: 1px solid var(--rule); border-radius: 10px;
  box-sizing: border-box; max-width: 640px; width: calc(100% - 48px); padding: 36px 40px; }
.product { color: var(--accent); font-weight: 700; letter-spacing: 0.04em; margin: 0 0 18px;
  text-transform: uppercase; font-size: 13px; }
h1 { font-size: 24px; line-height: 1.3; margin: 0 0 10px; }
.advice { margin: 0 0 18px; }
.address { color: var(--muted); margin: 0 0 24px; overflow-wrap: anywhere; }
form { margin: 0 0 24px; }
button { background: var(--accent); color: var(--on-accent); border: 0; border-radius: 6px;
  font: inherit; font-weight: 600; padding: 9px 22px; cursor: pointer; }
button:focus-visible { outline: 3px solid var(--rule); outline-offset: 2px; }
.actions { display: flex; flex-wrap: wrap; gap: 12px; margin: 0 0 24px; }
.actions form { margin: 0; }
button.secondary { background: transparent; color: var(--accent);
  box-shadow: inset 0 0 0 1px var(--rule); }
.detail { border-top: 1px solid var(--rule); color: var(--muted); font-size: 12px;
  margin: 0; padding-top: 12px; overflow-wrap: anywhere; white-space: pre-wrap; }
)";

// Counts the line down once a second. Its text is fixed, so the page's policy names it by hash;
// the number it starts from comes in the line's data attribute.
constexpr std::string_view kCountdownScript = R"((function () {
  const line = document.getElementById('next-try');
  let left = Number(line.dataset.seconds);
  const tick = () => {
    left -= 1;
    line.textContent = left > 0 ? 'Trying again in ' + left + ' s.' : 'Trying again now.';
    if (left > 0) setTimeout(tick, 1000);
  };
  setTimeout(tick, 1000);
})();
)";

}  // namespace

// The limit counts bytes of `text` before escaping, so the result can be longer than `limit`.
// Cutting first also keeps an entity from being split in the middle.
std::string escapeHtmlText(std::string_view text, std::size_t limit) {
  const std::string_view kept = utf8Prefix(text, limit);
  std::string shown(kept);
  for (char& c : shown) {
    // Where char is signed, the bytes of a non-ASCII character are negative; without the cast they
    // would pass as below 0x20 and be blanked.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) c = ' ';
  }
  std::string escaped = escapeMarkup(shown);
  // Compares the lengths before escaping: afterwards the text may have grown and would no longer
  // tell whether something was cut.
  if (kept.size() < text.size()) escaped += "\xE2\x80\xA6";  // …
  return escaped;
}

std::string failedLoadPageHtml(const FailedLoadScreen& screen,
                               std::optional<int> secondsToNextTry) {
  // The button's label is all that changes here: each of the three submits to kTryAgainAddress.
  const char* button = "Try again";
  if (screen.button == ScreenButton::Reload) button = "Reload";
  if (screen.button == ScreenButton::OpenAgain) button = "Open again";
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n";
  html += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  // Comes ahead of the style and script because a policy in a meta element does not govern what
  // precedes it. Its text sits in a double-quoted attribute and so must hold no double quotes.
  html += kFailedLoadPagePolicy;
  html += "\">\n<meta name=\"color-scheme\" content=\"light dark\">\n";
  html += "<title>Marovel Pelto</title>\n<style>";
  html += kStyle;
  html += "</style></head>\n<body><main>\n<p class=\"product\">Marovel Pelto</p>\n<h1>";
  html += escapeHtmlText(screen.reason);
  html += "</h1>\n<p class=\"advice\">";
  html += escapeHtmlText(screen.advice);
  html += "</p>\n";
  // A missing, zero or negative number gives no countdown; a screen that retries by itself then
  // still says that it keeps trying.
  const bool countdown = screen.retriesByItself && secondsToNextTry && *secondsToNextTry > 0;
  if (screen.retriesByItself) {
    html +=
        "<p class=\"advice\">Marovel Pelto keeps trying and shows the service as soon as it "
        "answers.";
    if (countdown) {
      const std::string seconds = std::to_string(*secondsToNextTry);
      // Written out in full so that the line reads properly before the script's first tick.
      // Starting from 5, it shows "5 s." at once and "4 s." a second later. The number needs no
      // escaping.
      html += " <span id=\"next-try\" data-seconds=\"" + seconds + "\">Trying again in " + seconds +
              " s.</span>";
    }
    html += "</p>\n";
  }
  html += "<p class=\"address\">";
  html += escapeHtmlText(screen.address);
  html += "</p>\n<div class=\"actions\"><form method=\"get\" action=\"";
  html += kTryAgainAddress;
  html += "\"><button type=\"submit\" autofocus>";
  html += button;
  html += "</button></form>";
  if (screen.offersGoBack) {
    html += "<form method=\"get\" action=\"";
    html += kGoBackAddress;
    html += "\"><button type=\"submit\" class=\"secondary\">Go back</button></form>";
  }
  html += "</div>\n";
  // The detail has a rule drawn above it, so an empty one is left out altogether rather than
  // leaving a stray line.
  if (!screen.detail.empty()) {
    html += "<p class=\"detail\">";
    html += escapeHtmlText(screen.detail);
    html += "</p>\n";
  }
  html += "</main>";
  // Placed after the main element because the script looks up the countdown's line as soon as it
  // runs.
  if (countdown) {
    html += "<script>";
    // Nothing may be added between the tags, not even a line break: the hash covers the element's
    // exact text, and the browser would refuse to run the script.
    html += kCountdownScript;
    html += "</script>";
  }
  html += "</body></html>\n";
  return html;
}

}  // namespace marovel
