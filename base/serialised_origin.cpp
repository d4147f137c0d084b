#include "base/serialised_origin.h"

#include <algorithm>
#include <charconv>

namespace marovel {
namespace {

bool isLowerAlpha(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSchemeText(std::string_view scheme) {
  if (scheme.empty() || !isLowerAlpha(scheme.front())) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return isLowerAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
  });
}

// Only characters the general parser keeps as they are in a host: no escapes, no brackets.
bool isPlainHost(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return isLowerAlpha(c) || isDigit(c) || c == '-' || c == '.';
  });
}

int defaultPortOf(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

// A port as the header writes one: 1 to 65535, no sign, no leading zero.
std::optional<int> readPort(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 || digits.front() == '0') return std::nullopt;
  // from_chars takes a leading minus; a port never has one.
  if (!std::all_of(digits.begin(), digits.end(), isDigit)) return std::nullopt;
  int port = 0;
  const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (status != std::errc() || end != digits.data() + digits.size() || port > 65535) {
    return std::nullopt;
  }
  return port;
}

}  // namespace

std::optional<Url> readSerialisedOrigin(std::string_view text) {
  const auto separator = text.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  Url url;
  url.scheme = std::string(text.substr(0, separator));
  if (!isSchemeText(url.scheme)) return std::nullopt;
  const std::string_view authority = text.substr(separator + 3);
  const auto colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (!isPlainHost(host)) return std::nullopt;
  url.host = std::string(host);
  url.hasAuthority = true;
  std::optional<int> port;
  if (colon != std::string_view::npos) {
    port = readPort(authority.substr(colon + 1));
    if (!port) return std::nullopt;
  }
  std::string_view portText;
  if (port && *port != defaultPortOf(url.scheme)) {
    url.port = static_cast<std::uint16_t>(*port);
    portText = authority.substr(colon);
  }
  // Web addresses always have a path; an origin's is the root.
  if (url.isWeb()) url.path.push_back('/');
  const std::string_view origin = text.substr(0, separator + 3 + host.size());
  url.text.reserve(origin.size() + portText.size() + url.path.size());
  url.text.append(origin.data(), origin.size());
  url.text.append(portText.data(), portText.size());
  url.text.append(url.path);
  return url;
}

}  // namespace marovel
