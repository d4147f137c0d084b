/*
 * Words what the user is told about downloads: notifications for saved and failed files, a
 * progress line and fraction, and the question asked before a window closes. The texts are
 * computed afresh from the arguments on each call. Only the notification pace keeps state, a queue
 * of recent send times that limits how many are let through in a period.
 */
#include "window/download_notices.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "window/markup_escape.h"
#include "window/utf8_prefix.h"

namespace marovel {
namespace {

// Applied to the finished sentence, so a very long file name costs the end of the text, the folder
// name first.
std::string summaryOf(const std::string& text) {
  return std::string(utf8Prefix(text, DesktopNotification::kMaxSummaryBytes));
}

std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

// Asks `isA` about one listed type after another and stops at the first yes. How types are
// compared, and whether a subtype counts as its parent, is up to the callback.
bool opensOnlyItsFolder(const std::function<bool(std::string_view mimeType)>& isA) {
  constexpr auto kStarted = std::to_array<std::string_view>({
      "application/x-executable",
      "application/x-sharedlib",
      "application/x-shellscript",
      "application/x-perl",
      "application/x-python",
      "text/x-python",
      "application/x-ruby",
      "application/x-desktop",
      "application/java-archive",
      "application/x-java-jnlp-file",
      "application/x-ms-dos-executable",
      "application/x-msdownload",
      "application/x-msi",
      "application/x-ms-shortcut",
      "application/vnd.microsoft.portable-executable",
      "application/vnd.debian.binary-package",
      "application/x-rpm",
      "application/vnd.flatpak",
      "application/vnd.flatpak.ref",
      "application/vnd.flatpak.repo",
      "application/vnd.appimage",
      "application/x-iso9660-appimage",
  });
  return std::any_of(kStarted.begin(), kStarted.end(), isA);
}

DesktopNotification planDownloadSaved(std::string_view applicationName,
                                      std::string_view applicationId, std::string_view fileName,
                                      std::string_view folderName) {
  DesktopNotification notification = desktopNotificationFrom(applicationName, applicationId);
  notification.summary =
      summaryOf("Saved " + std::string(fileName) + " in " + std::string(folderName));
  notification.actions = {std::string(kOpenDownloadAction), "Open",
                          std::string(kShowDownloadAction), "Show in folder"};
  return notification;
}

DesktopNotification planDownloadFailed(std::string_view applicationName,
                                       std::string_view applicationId, std::string_view fileName,
                                       std::string_view reason) {
  // The actions stay empty: there is no saved file to open or show.
  DesktopNotification notification = desktopNotificationFrom(applicationName, applicationId);
  notification.summary = summaryOf(std::string(fileName) + " was not saved");
  // The service may read the body as markup; the reason comes from the network.
  notification.body = escapeMarkup(utf8Prefix(reason, DesktopNotification::kMaxBodyBytes));
  return notification;
}

std::string byteCountText(std::uint64_t bytes) {
  constexpr double kKilo = 1000.0;
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const double value = static_cast<double>(bytes);
  // Kilobytes are whole and rounded down, so 1999 bytes read "1 kB"; from a million on there is
  // one decimal, and 2,340,000 bytes read "2.3 MB".
  if (value < kKilo * kKilo) return std::to_string(bytes / 1000) + " kB";
  if (value < kKilo * kKilo * kKilo) return oneDecimal(value / (kKilo * kKilo)) + " MB";
  return oneDecimal(value / (kKilo * kKilo * kKilo)) + " GB";
}

std::string downloadProgressText(const std::vector<DownloadProgress>& running) {
  if (running.empty()) return {};
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  bool totalKnown = true;
  for (const auto& download : running) {
    received += download.received;
    if (download.total) {
      total += *download.total;
    } else {
      // One unknown size makes the sum meaningless as a total, so the " of …" part is then left
      // out; the received bytes are still counted.
      totalKnown = false;
    }
  }
  std::string text = running.size() == 1 ? "Saving " + running.front().fileName
                                         : "Saving " + std::to_string(running.size()) + " files";
  // One file with 1,500,000 of 3,000,000 bytes received reads "Saving a.zip: 1.5 MB of 3.0 MB".
  text += ": " + byteCountText(received);
  if (totalKnown) text += " of " + byteCountText(total);
  return text;
}

std::optional<double> downloadProgressFraction(const std::vector<DownloadProgress>& running) {
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  for (const auto& download : running) {
    // A single download of unknown size leaves the whole group without a fraction, as a share of
    // the known ones would mislead.
    if (!download.total) return std::nullopt;
    received += download.received;
    total += *download.total;
  }
  // Covers an empty list as well as downloads that are all announced as empty, and keeps the
  // division below from dividing by zero.
  if (total == 0) return std::nullopt;
  // More bytes can arrive than were announced; the fraction stays at 1 then.
  return std::min(1.0, static_cast<double>(received) / static_cast<double>(total));
}

std::string tooManyDownloadsText() {
  return "A download was not saved: " + std::to_string(kMaxRunningDownloads) +
         " downloads are running already";
}

DownloadCloseQuestion planDownloadCloseQuestion(const std::vector<DownloadProgress>& running) {
  DownloadCloseQuestion question{"", "", "_Keep Saving", "_Close and Stop"};
  // The single case names the file. An empty list would take the other branch and speak of 0
  // downloads, so the question makes sense only while something is running.
  if (running.size() == 1) {
    question.title = "A download is still running";
    question.detail = "Closing the window stops saving " + running.front().fileName + ".";
  } else {
    question.title = std::to_string(running.size()) + " downloads are still running";
    question.detail = "Closing the window stops saving them.";
  }
  return question;
}

// A sliding window over the queue, which stays in time order as long as callers pass times that do
// not go backwards. A send exactly kWindow old no longer counts.
bool NotificationPace::take(Clock::time_point now) {
  while (!sent_.empty() && now - sent_.front() >= kWindow) sent_.pop_front();
  // A refused attempt is not recorded, so a steady flood does not prolong its own blocking: a
  // place frees up as soon as the oldest accepted send leaves the window.
  if (sent_.size() >= kBurst) return false;
  sent_.push_back(now);
  return true;
}

}  // namespace marovel
