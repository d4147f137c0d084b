#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/result.h"

namespace marovel::e2e {

struct HttpReply {
  int status = 0;
  // Header names in lower case.
  std::multimap<std::string, std::string> headers;
  std::string body;

  std::string header(const std::string& lowerCaseName) const;
};

struct HttpRequest {
  std::string method = "GET";
  std::string target = "/";
  std::string body;
  std::string contentType;
  // The Host header; 127.0.0.1:<port> when empty.
  std::string host;

  static HttpRequest get(std::string target);
  static HttpRequest post(std::string target, std::string body, std::string contentType = "");
};

// One HTTP/1.1 exchange with a server on `address` (a loopback address) and `port`, closed
// after the reply. `timeout` bounds connecting, sending and the whole wait for the reply.
Result<HttpReply> exchange(std::uint16_t port, const HttpRequest& request,
                           std::chrono::milliseconds timeout,
                           const std::string& address = "127.0.0.1");

// Percent-encodes everything but unreserved characters, for a value inside a query.
std::string encodeQueryValue(std::string_view value);

// A loopback port nothing listens on: one the system handed out and took back, free for a test
// to offer or to find refused.
int unusedLoopbackPort();

}  // namespace marovel::e2e
