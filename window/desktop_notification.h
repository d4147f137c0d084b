#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace marovel {

// What the shell asks the desktop's notification service (org.freedesktop.Notifications) to
// show for a page's notification. The service may read the body as markup, so the page's text
// is escaped; both texts are cut to a length no notification needs.
struct DesktopNotification {
  static constexpr std::size_t kMaxSummaryBytes = 256;
  static constexpr std::size_t kMaxBodyBytes = 2048;
  // The action a click on the notification itself invokes.
  static constexpr std::string_view kClickAction = "default";

  std::string appName;
  std::string appIcon;  // the application identifier, which names its installed icon
  std::string summary;
  std::string body;
  // Pairs of action key and label.
  std::vector<std::string> actions;
  std::string desktopEntry;
};

// A notification in the product's name, with its icon and desktop entry, that says nothing yet.
DesktopNotification desktopNotificationFrom(std::string_view applicationName,
                                            std::string_view applicationId);

DesktopNotification planDesktopNotification(std::string_view applicationName,
                                            std::string_view applicationId, std::string_view title,
                                            std::string_view body);

}  // namespace marovel
