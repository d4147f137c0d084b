/*
 * Learns from past navigations which addresses answer with downloads, and uses that to choose how
 * the next link starts. A saved navigation records its key, a later link is looked up by it, and a
 * response that is no download removes it. All three steps build the key the same way, so they
 * agree on which addresses are the same.
 */
#include "window/navigation_downloads.h"

#include <algorithm>
#include <optional>

#include "base/ascii_case.h"
#include "base/url.h"

namespace marovel {
namespace {

// Origin and path: an export's query changes with every request, its path does not.
std::optional<std::string> addressKey(std::string_view address) {
  auto url = parseAbsoluteUrl(address);
  if (!url || !url->isWeb()) return std::nullopt;
  // An empty path counts as "/", so both spellings share one key.
  return url->origin() + (url->path.empty() ? "/" : url->path);
}

bool isGet(std::string_view method) {
  return method.empty() || equalsIgnoringAsciiCase(method, "GET");
}

}  // namespace

bool responseIsDownload(const ResponseSummary& response) {
  // The disposition type is a token before any parameters: "attachment; filename=…".
  std::string_view type = response.contentDisposition;
  type = type.substr(0, type.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  return equalsIgnoringAsciiCase(type, "attachment") || !response.viewShowsType;
}

void NavigationDownloads::navigationSaved(std::string_view address) {
  auto key = addressKey(address);
  if (!key) return;
  // Erasing first keeps keys unique and moves a repeated one to the newest end; a 65th distinct
  // key then pushes out the one saved longest ago.
  std::erase(addresses_, *key);
  addresses_.push_back(std::move(*key));
  if (addresses_.size() > kRemembered) addresses_.pop_front();
}

bool NavigationDownloads::startsAsDownload(const MainFrameNavigation& navigation) const {
  if (navigation.cause != NavigationCause::Link || navigation.redirect) return false;
  if (!isGet(navigation.method)) return false;
  const auto key = addressKey(navigation.address);
  return key && std::find(addresses_.begin(), addresses_.end(), *key) != addresses_.end();
}

bool NavigationDownloads::keepsDownload(std::string_view address, const ResponseSummary& response) {
  if (responseIsDownload(response)) return true;
  if (auto key = addressKey(address)) std::erase(addresses_, *key);
  return false;
}

}  // namespace marovel
