/*
 * Turns a parsed proxy URL into an endpoint, and an endpoint back into an address that always
 * names its port.
 */
#include "window/proxy_endpoint.h"

namespace marovel {
namespace {

constexpr std::uint16_t kSocksPort = 1080;

}  // namespace

std::string ProxyEndpoint::address() const {
  return std::string(scheme == ProxyScheme::Http ? "http" : "socks5") + "://" + host + ":" +
         std::to_string(port);
}

Result<ProxyEndpoint> parseProxyEndpoint(const Url& proxyUrl) {
  const Error invalid{"Invalid proxy url"};
  if (!proxyUrl.hasAuthority || proxyUrl.host.empty()) return invalid;
  if (proxyUrl.scheme == "http") {
    return ProxyEndpoint{ProxyScheme::Http, proxyUrl.host,
                         static_cast<std::uint16_t>(proxyUrl.effectivePort())};
  }
  if (proxyUrl.scheme == "socks5") {
    return ProxyEndpoint{ProxyScheme::Socks5, proxyUrl.host, proxyUrl.port.value_or(kSocksPort)};
  }
  // Other schemes, https included, fail just as a missing host does.
  return invalid;
}

}  // namespace marovel
