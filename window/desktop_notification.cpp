#include "window/desktop_notification.h"

namespace marovel {
namespace {

// The longest start of `text` of at most `limit` bytes that ends between two UTF-8 characters.
std::string_view cutAtCharacter(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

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
  notification.summary = std::string(cutAtCharacter(title, DesktopNotification::kMaxSummaryBytes));
  notification.body = escapeMarkup(cutAtCharacter(body, DesktopNotification::kMaxBodyBytes));
  notification.actions = {std::string(DesktopNotification::kClickAction), "Open"};
  return notification;
}

}  // namespace marovel
