#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "base/url.h"

namespace marovel {

enum class ProxyScheme { Http, Socks5 };

// The proxy a browser view sends its traffic through.
struct ProxyEndpoint {
  ProxyScheme scheme = ProxyScheme::Http;
  std::string host;  // IPv6 hosts keep their brackets
  std::uint16_t port = 0;

  // "http://host:port" or "socks5://host:port".
  std::string address() const;
};

// Only http and socks5 proxies with a host are accepted; anything else is "Invalid proxy url".
// Without a port, http uses 80 and socks5 its registered port 1080.
Result<ProxyEndpoint> parseProxyEndpoint(const Url& proxyUrl);

}  // namespace marovel
