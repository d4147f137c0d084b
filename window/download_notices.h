#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window/desktop_notification.h"

namespace marovel {

// What the user hears of downloads, which are saved without a question: a desktop
// notification for each one that ends, a strip below the page for those still running after a
// moment, and a question before a window closes on one.

// The keys of a finished download's notification actions.
inline constexpr std::string_view kOpenDownloadAction = "open";
inline constexpr std::string_view kShowDownloadAction = "show-in-folder";

// Whether a saved file is shown in its folder rather than opened: the desktop would start what
// it holds (a program, a script, a launcher, a package, an archive of code) instead of showing
// it. `isA` tells whether the file's type is, or is a kind of, a MIME type, as the desktop's
// type database knows its aliases and parents.
bool opensOnlyItsFolder(const std::function<bool(std::string_view mimeType)>& isA);

// "Saved charter-party.pdf in Downloads", with Open and Show in folder.
DesktopNotification planDownloadSaved(std::string_view applicationName,
                                      std::string_view applicationId, std::string_view fileName,
                                      std::string_view folderName);
// "charter-party.pdf was not saved", with the reason.
DesktopNotification planDownloadFailed(std::string_view applicationName,
                                       std::string_view applicationId, std::string_view fileName,
                                       std::string_view reason);

// A download as the strip counts it.
struct DownloadProgress {
  std::string fileName;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;  // unknown when the response gave no length
};

// A page may start downloads in a loop: past this many at once, a new one is stopped at its
// start and the strip says so.
inline constexpr std::size_t kMaxRunningDownloads = 32;
std::string tooManyDownloadsText();

// A download shows in the strip once it has run this long: a short one comes and goes with its
// notification alone.
inline constexpr std::chrono::milliseconds kDownloadStripDelay{1000};

// "Saving charter-party.pdf: 12.4 MB of 30.0 MB"; several: "Saving 3 files: …".
std::string downloadProgressText(const std::vector<DownloadProgress>& running);
// The share done, 0 to 1; nothing when any size is unknown.
std::optional<double> downloadProgressFraction(const std::vector<DownloadProgress>& running);
// "12.4 MB", "812 kB", "17 bytes".
std::string byteCountText(std::uint64_t bytes);

// The question before a window closes while `running` downloads are under way.
struct DownloadCloseQuestion {
  std::string title;
  std::string detail;
  std::string stayLabel;
  std::string closeLabel;
};
DownloadCloseQuestion planDownloadCloseQuestion(const std::vector<DownloadProgress>& running);

// A page may start downloads in a loop; the desktop hears of no more than kBurst of them in
// any kWindow. The files are saved all the same.
class NotificationPace {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kBurst = 5;
  static constexpr std::chrono::seconds kWindow{10};

  // Whether a notification may go now; counts it when it may.
  bool take(Clock::time_point now);

 private:
  std::deque<Clock::time_point> sent_;
};

}  // namespace marovel
