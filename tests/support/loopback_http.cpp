/*
 * A small HTTP/1.1 client for tests, built on non-blocking sockets and poll. One exchange builds
 * the request text, connects, sends, reads until the server closes the connection, and only then
 * parses the bytes into a reply. A single deadline is passed through all the network steps, so
 * time spent connecting is no longer there for the reply. Failures come back as errors with a
 * message. Two helpers stand apart from this path: one encodes query values, the other finds a
 * free port.
 */
#include "tests/support/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "tests/support/deadline.h"

namespace marovel::e2e {
namespace {

class Socket {
 public:
  // Non-blocking, so that connect, send and recv return at once and the waiting happens in
  // waitFor, under the deadline.
  Socket() : descriptor_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  ~Socket() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  // A copy would close the same descriptor a second time.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// False means either that time ran out or that poll failed. True can also mean an error or hang-up
// on the socket, which the caller learns from its next socket call.
bool waitFor(int descriptor, short events, const Deadline& deadline) {
  while (!deadline.passed()) {
    pollfd ready{descriptor, events, 0};
    // Capping the remaining time at itself gives poll all that is left. After a signal the loop
    // polls again with the shorter remainder.
    int count = poll(&ready, 1, deadline.pollSlice(deadline.remaining()));
    if (count > 0) return true;
    if (count < 0 && errno != EINTR) return false;
  }
  return false;
}

Result<void> connectTo(const Socket& socket, const std::string& address, std::uint16_t port,
                       const Deadline& deadline) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) {
    return Error{"not an IPv4 address: " + address};
  }
  if (connect(socket.get(), reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) {
    return success();
  }
  if (errno != EINPROGRESS) return Error{std::string("connect: ") + std::strerror(errno)};
  // A pending connect makes the socket writable when it ends, whether it succeeded or was refused;
  // SO_ERROR then tells which.
  if (!waitFor(socket.get(), POLLOUT, deadline)) return Error{"connect timed out"};
  int failure = 0;
  socklen_t length = sizeof failure;
  getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &failure, &length);
  if (failure != 0) return Error{std::string("connect: ") + std::strerror(failure)};
  return success();
}

Result<void> sendAll(const Socket& socket, std::string_view bytes, const Deadline& deadline) {
  while (!bytes.empty()) {
    if (!waitFor(socket.get(), POLLOUT, deadline)) return Error{"send timed out"};
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
    // that would end the test process.
    ssize_t sent = send(socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return Error{std::string("send: ") + std::strerror(errno)};
    }
    // send may take only part: if it accepts 4000 of 10000 bytes, the next round offers the last
    // 6000.
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return success();
}

Result<std::string> receiveAll(const Socket& socket, const Deadline& deadline) {
  std::string bytes;
  while (true) {
    if (!waitFor(socket.get(), POLLIN, deadline)) return Error{"no complete reply in time"};
    char buffer[8192];
    ssize_t count = recv(socket.get(), buffer, sizeof buffer, 0);
    // The server's close marks the end of the reply, which is why exchange asks for Connection:
    // close. Content-Length is not consulted.
    if (count == 0) return bytes;
    if (count < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return Error{std::string("recv: ") + std::strerror(errno)};
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

std::string lowerCase(std::string text) {
  // The parameter is unsigned because tolower is undefined for negative char values.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trimmed(std::string_view text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

Result<HttpReply> parseReply(const std::string& bytes) {
  auto headEnd = bytes.find("\r\n\r\n");
  if (headEnd == std::string::npos || !bytes.starts_with("HTTP/1.")) {
    return Error{"not an HTTP reply: " + bytes.substr(0, 80)};
  }
  HttpReply reply;
  // In "HTTP/1.1 404 Not Found" the first space is at index 8, so atoi reads from index 9 and
  // stops after 404.
  reply.status = std::atoi(bytes.c_str() + bytes.find(' ') + 1);
  std::size_t lineStart = bytes.find("\r\n") + 2;
  // The last header line ends exactly at headEnd, so the search for its line end succeeds. With no
  // headers, lineStart is already headEnd + 2 and the loop is skipped.
  while (lineStart < headEnd) {
    auto lineEnd = bytes.find("\r\n", lineStart);
    std::string_view line(bytes.data() + lineStart, lineEnd - lineStart);
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      reply.headers.emplace(lowerCase(std::string(line.substr(0, colon))),
                            trimmed(line.substr(colon + 1)));
    }
    lineStart = lineEnd + 2;
  }
  // Kept as received: no transfer coding is undone.
  reply.body = bytes.substr(headEnd + 4);
  return reply;
}

}  // namespace

HttpRequest HttpRequest::get(std::string target) {
  HttpRequest request;
  request.target = std::move(target);
  return request;
}

HttpRequest HttpRequest::post(std::string target, std::string body, std::string contentType) {
  HttpRequest request;
  request.method = "POST";
  request.target = std::move(target);
  request.body = std::move(body);
  request.contentType = std::move(contentType);
  return request;
}

// The name must be given in lower case, as parseReply stores it. A missing header and an empty one
// both give an empty string; for a repeated header, read the multimap itself.
std::string HttpReply::header(const std::string& lowerCaseName) const {
  auto found = headers.find(lowerCaseName);
  return found == headers.end() ? std::string() : found->second;
}

Result<HttpReply> exchange(std::uint16_t port, const HttpRequest& request,
                           std::chrono::milliseconds timeout, const std::string& address) {
  Deadline deadline(timeout);
  Socket socket;
  if (socket.get() < 0) return Error{std::string("socket: ") + std::strerror(errno)};
  if (auto connected = connectTo(socket, address, port, deadline); !connected) {
    return connected.error();
  }
  std::string host = request.host.empty() ? address + ":" + std::to_string(port) : request.host;
  std::string message = request.method + " " + request.target + " HTTP/1.1\r\nHost: " + host +
                        "\r\nUser-Agent: marovel-e2e-tests\r\nConnection: close\r\n";
  if (!request.contentType.empty()) message += "Content-Type: " + request.contentType + "\r\n";
  // A POST states its length even when the body is empty, as Content-Length: 0.
  if (!request.body.empty() || request.method == "POST") {
    message += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
  }
  message += "\r\n" + request.body;
  if (auto sent = sendAll(socket, message, deadline); !sent) return sent.error();
  auto bytes = receiveAll(socket, deadline);
  if (!bytes) return bytes.error();
  return parseReply(*bytes);
}

std::string encodeQueryValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // Works on bytes, so a UTF-8 "é" becomes %C3%A9 and a space %20. Unsigned values keep both hex
  // digit indexes within 0 to 15.
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xF];
    }
  }
  return encoded;
}

int unusedLoopbackPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still zero here, which asks the system to choose one; getsockname then reads the
  // choice back in network byte order.
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

}  // namespace marovel::e2e
