#include "gtk/instance_server.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace marovel {
namespace {

// Later starts come one at a time; more connections than this at once are not theirs.
constexpr std::size_t kConnectionLimit = 4;

bool peerIsThisUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

}  // namespace

InstanceServer::InstanceServer(int listening, PresentHandler present, ErrorLineSink refused)
    : listening_(listening), present_(std::move(present)), refused_(std::move(refused)) {
  incoming_ = g_unix_fd_add(listening_, G_IO_IN, onIncoming, this);
}

InstanceServer::~InstanceServer() {
  if (incoming_ != 0) g_source_remove(incoming_);
  while (!connections_.empty()) close(*connections_.begin()->second);
}

gboolean InstanceServer::onIncoming(gint, GIOCondition, gpointer self) {
  static_cast<InstanceServer*>(self)->accept();
  return G_SOURCE_CONTINUE;
}

void InstanceServer::accept() {
  UniqueFd fd(accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!fd) return;  // gone again, or out of descriptors: the caller times out and takes over
  if (!peerIsThisUser(fd.get())) {
    refused_("Refused a connection to the desk's socket from another user");
    return;
  }
  if (connections_.size() >= kConnectionLimit) {
    refused_("Refused a connection to the desk's socket: too many at once");
    return;
  }
  auto connection = std::make_unique<Connection>();
  Connection* raw = connection.get();
  raw->server = this;
  raw->fd = std::move(fd);
  raw->readable = g_unix_fd_add(raw->fd.get(), G_IO_IN, onReadable, raw);
  raw->deadline = g_timeout_add(static_cast<guint>(kInstanceRequestWait.count()), onDeadline, raw);
  connections_.emplace(raw, std::move(connection));
}

gboolean InstanceServer::onReadable(gint, GIOCondition, gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  connection->server->read(*connection);
  // read() removed the source itself when it closed the connection.
  return G_SOURCE_CONTINUE;
}

gboolean InstanceServer::onDeadline(gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  connection->deadline = 0;  // this source ends with the callback
  connection->server->refused_("Refused a request on the desk's socket: nothing came in time");
  connection->server->close(*connection);
  return G_SOURCE_REMOVE;
}

void InstanceServer::read(Connection& connection) {
  // One byte past the limit is enough to know the request is too long.
  char buffer[kInstanceMessageLimit + 1];
  const std::size_t room = kInstanceMessageLimit + 1 - connection.received.size();
  const ssize_t got = recv(connection.fd.get(), buffer, room, 0);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got > 0) connection.received.append(buffer, static_cast<std::size_t>(got));
  const bool ended = got <= 0 || connection.received.find('\n') != std::string::npos ||
                     connection.received.size() > kInstanceMessageLimit;
  if (ended) answer(connection);
}

void InstanceServer::answer(Connection& connection) {
  auto request = parsePresentRequest(connection.received);
  if (!request) {
    refused_("Refused a request on the desk's socket: " + request.error().message);
  } else {
    present_(*request);
    const std::string reply = presentedReplyText();
    // The reply fits any socket buffer; a peer that left misses it, which is its affair.
    (void)send(connection.fd.get(), reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  close(connection);
}

void InstanceServer::close(Connection& connection) {
  if (connection.readable != 0) g_source_remove(connection.readable);
  if (connection.deadline != 0) g_source_remove(connection.deadline);
  connections_.erase(&connection);
}

}  // namespace marovel
