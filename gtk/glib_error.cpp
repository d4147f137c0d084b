/*
 * Builds "context: message", leaving out the separator when the context is empty and accepting a
 * null error.
 */
#include "gtk/glib_error.h"

#include <string>

namespace marovel {

Error toError(const GError* error, std::string_view context) {
  std::string message(context);
  if (!message.empty()) message += ": ";
  message += error != nullptr && error->message != nullptr ? error->message : "unknown GLib error";
  return Error{std::move(message)};
}

}  // namespace marovel
