#include "window/desktop_notification.h"

#include "window/utf8_prefix.h"

namespace marovel {
namespace {

// The notification service's markup is a small subset of HTML; page text must stay text.
std::string escapeMarkup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

DesktopNotification planDesktopNotification(std::string_view applicationName,
                                            std::string_view applicationId, std::string_view title,
                                            std::string_view body) {
  DesktopNotification notification;
  notification.appName = std::string(applicationName);
  notification.appIcon = std::string(applicationId);
  notification.desktopEntry = std::string(applicationId);
  notification.summary = std::string(utf8Prefix(title, DesktopNotification::kMaxSummaryBytes));
  notification.body = escapeMarkup(utf8Prefix(body, DesktopNotification::kMaxBodyBytes));
  notification.actions = {std::string(DesktopNotification::kClickAction), "Open"};
  return notification;
}

}  // namespace marovel
