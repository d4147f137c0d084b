/*
 * Decides whether a WebDriver client may drive this run, from the build flag, the argument list
 * and the inspector address. decideAutomation first drops runs that did not ask, then has
 * isLoopbackInspectorAddress split the address into host and port. Both halves are judged purely
 * as text, with no name lookup.
 */
#include "app/automation_request.h"

#include <algorithm>
#include <charconv>

namespace marovel {
namespace {

bool isPort(std::string_view text) {
  // Five digits at most keep the number well within unsigned; refusing a leading zero also refuses
  // port 0.
  if (text.empty() || text.size() > 5 || text.front() == '0') return false;
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

bool isOctet(std::string_view text) {
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0')) return false;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value <= 255;
}

bool isLoopbackIpv4(std::string_view host) {
  int parts = 0;
  for (std::string_view rest = host;; ++parts) {
    const auto dot = rest.find('.');
    if (!isOctet(rest.substr(0, dot)) || parts > 3) return false;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return parts == 3 && host.starts_with("127.");
}

}  // namespace

bool isLoopbackInspectorAddress(std::string_view address) {
  // The last colon is the port's, because the IPv6 host has colons too: "[::1]:9222" splits into
  // "[::1]" and "9222".
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos || !isPort(address.substr(colon + 1))) return false;
  const std::string_view host = address.substr(0, colon);
  return host == "[::1]" || isLoopbackIpv4(host);
}

AutomationDecision decideAutomation(bool builtIn, const std::vector<std::string>& arguments,
                                    std::optional<std::string_view> inspectorServer) {
  // The size test comes first because begin() + 1 is invalid on an empty list.
  const bool asked = arguments.size() > 1 && std::find(arguments.begin() + 1, arguments.end(),
                                                       kAutomationArgument) != arguments.end();
  if (!builtIn || !asked) return {};
  if (!inspectorServer) {
    return {false, "Marovel Pelto was asked to be automated, but " +
                       std::string(kInspectorServerVariable) + " is not set; it starts as usual"};
  }
  if (!isLoopbackInspectorAddress(*inspectorServer)) {
    return {false, "Marovel Pelto refuses to be automated on \"" + std::string(*inspectorServer) +
                       "\": only a loopback address may drive it; it starts as usual"};
  }
  return {true, std::nullopt};
}

}  // namespace marovel
