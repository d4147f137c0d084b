#pragma once

#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/instance_protocol.h"
#include "base/error_line.h"
#include "gtk/unique_fd.h"

namespace marovel {

// Answers later starts of the program on the desk's listening socket, on the UI thread. Only
// processes of the same user are heard; each may send one bounded request within
// kInstanceRequestWait and gets one reply once the window has been presented.
class InstanceServer {
 public:
  using PresentHandler = std::function<void(const PresentRequest&)>;

  // `listening` stays owned by the caller and must outlive the server. Each refused request
  // leaves one line on `refused`.
  InstanceServer(int listening, PresentHandler present, ErrorLineSink refused);
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

 private:
  struct Connection {
    InstanceServer* server;
    UniqueFd fd;
    std::string received;
    guint readable = 0;
    guint deadline = 0;
  };

  void accept();
  void read(Connection& connection);
  void answer(Connection& connection);
  void close(Connection& connection);

  static gboolean onIncoming(gint, GIOCondition, gpointer self);
  static gboolean onReadable(gint, GIOCondition, gpointer connection);
  static gboolean onDeadline(gpointer connection);

  int listening_;
  PresentHandler present_;
  ErrorLineSink refused_;
  guint incoming_ = 0;
  std::map<Connection*, std::unique_ptr<Connection>> connections_;
};

}  // namespace marovel
