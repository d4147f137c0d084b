/*
 * Builds the record of a desktop notification from the product's identity and a page's texts. The
 * base function fills in the identity alone, and the plan adds cut texts and one click action.
 */
#include "window/desktop_notification.h"

#include "window/markup_escape.h"
#include "window/utf8_prefix.h"

namespace marovel {

DesktopNotification desktopNotificationFrom(std::string_view applicationName,
                                            std::string_view applicationId) {
  DesktopNotification notification;
  notification.appName = std::string(applicationName);
  notification.appIcon = std::string(applicationId);
  notification.desktopEntry = std::string(applicationId);
  return notification;
}

DesktopNotification planDesktopNotification(std::string_view applicationName,
                                            std::string_view applicationId, std::string_view title,
                                            std::string_view body) {
  DesktopNotification notification = desktopNotificationFrom(applicationName, applicationId);
  notification.summary = std::string(utf8Prefix(title, DesktopNotification::kMaxSummaryBytes));
  // Cut first, then escaped: the other order could split an entity such as "&amp;" in the middle.
  // The escaped body may therefore exceed the limit.
  notification.body = escapeMarkup(utf8Prefix(body, DesktopNotification::kMaxBodyBytes));
  notification.actions = {std::string(DesktopNotification::kClickAction), "Open"};
  return notification;
}

}  // namespace marovel
