/*
 * Covers what the user is told about downloads: notifications for saved and failed files, the
 * progress strip, the question asked on closing, and the notice that too many are running. Most of
 * it turns download records into text that is compared literally, so a changed wording fails here.
 * Two further rules are checked: which file types lead to their folder instead of being opened,
 * and how many notifications may appear within a span of time.
 */
#include "window/download_notices.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace marovel {
namespace {

TEST(DownloadNotices, NotificationsNameTheFileTheFolderAndTheReasonSafely) {
  const auto saved = planDownloadSaved("Marovel Pelto", "com.marovelpelto.desktop",
                                       "charter-party.pdf", "Downloads");
  EXPECT_EQ(saved.summary, "Saved charter-party.pdf in Downloads");
  // Key and label alternate, so the list holds two actions, \"open\" and \"show-in-folder\".
  EXPECT_EQ(saved.actions,
            (std::vector<std::string>{"open", "Open", "show-in-folder", "Show in folder"}));
  EXPECT_EQ(saved.desktopEntry, "com.marovelpelto.desktop");
  const auto failed = planDownloadFailed("Marovel Pelto", "com.marovelpelto.desktop", "a<b>.pdf",
                                         "Connection <reset> & gone");
  EXPECT_EQ(failed.summary, "a<b>.pdf was not saved") << "the summary is never markup";
  EXPECT_EQ(failed.body, "Connection &lt;reset&gt; &amp; gone");
  EXPECT_TRUE(failed.actions.empty());
  const auto longName = planDownloadSaved("M", "m", std::string(1000, 'x'), "Downloads");
  // The thousand-byte name alone could exceed what a summary may hold, so the limit must apply to
  // the finished sentence.
  EXPECT_LE(longName.summary.size(), DesktopNotification::kMaxSummaryBytes);
}

TEST(DownloadNotices, TheStripCountsBytesOfOneOrSeveralDownloads) {
  struct Case {
    std::vector<DownloadProgress> running;
    std::string text;
    std::optional<double> fraction;
  };
  // Sizes use steps of 1000. Several downloads are summed: 500 and 1500 of 1000 and 3000 bytes
  // give 2 kB of 4 kB, a fraction of 0.5. One unknown total removes both the overall total and the
  // fraction, since the sum would mislead. A total of zero still appears in the text but gives no
  // fraction, as there is nothing to divide by.
  const Case cases[] = {
      {{{"charter-party.pdf", 12'400'000, 30'000'000}},
       "Saving charter-party.pdf: 12.4 MB of 30.0 MB",
       12.4 / 30.0},
      {{{"log.txt", 812'000, std::nullopt}}, "Saving log.txt: 812 kB", std::nullopt},
      {{{"a", 1, 17}}, "Saving a: 1 byte of 17 bytes", 1.0 / 17.0},
      {{{"a", 500, 1000}, {"b", 1500, 3000}}, "Saving 2 files: 2 kB of 4 kB", 0.5},
      {{{"a", 500, 1000}, {"b", 2'000'000'000, std::nullopt}},
       "Saving 2 files: 2.0 GB",
       std::nullopt},
      {{{"a", 0, 0}}, "Saving a: 0 bytes of 0 bytes", std::nullopt},
      {{}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(downloadProgressText(c.running), c.text);
    const auto fraction = downloadProgressFraction(c.running);
    // Stops the test if only one side has a value, because the next step dereferences both.
    ASSERT_EQ(fraction.has_value(), c.fraction.has_value());
    if (fraction) {
      EXPECT_NEAR(*fraction, *c.fraction, 1e-9);
    }
  }
}

TEST(DownloadNotices, TheCloseQuestionNamesWhatStops) {
  const auto one = planDownloadCloseQuestion({{"charter-party.pdf", 1, 2}});
  EXPECT_EQ(one.title, "A download is still running");
  EXPECT_EQ(one.detail, "Closing the window stops saving charter-party.pdf.");
  const auto two = planDownloadCloseQuestion({{"a", 1, 2}, {"b", 1, 2}});
  EXPECT_EQ(two.title, "2 downloads are still running");
  EXPECT_EQ(tooManyDownloadsText(), "A download was not saved: 32 downloads are running already");
}

TEST(DownloadNotices, FilesTheDesktopWouldRunAreShownInTheirFolder) {
  // Types with the parents a desktop's type database gives them.
  const std::map<std::string, std::set<std::string>> kinds{
      {"application/pdf", {"application/pdf"}},
      {"text/plain", {"text/plain"}},
      {"text/csv", {"text/csv", "text/plain"}},
      {"application/x-shellscript",
       {"application/x-shellscript", "text/plain", "application/x-executable"}},
      {"application/x-pie-executable",
       {"application/x-pie-executable", "application/x-executable"}},
      {"application/x-desktop", {"application/x-desktop", "text/plain"}},
      {"application/vnd.debian.binary-package", {"application/vnd.debian.binary-package"}},
      {"application/java-archive", {"application/java-archive", "application/zip"}},
  };
  // The desktop entry type has only text/plain as a parent in the table above, so a check for
  // executable parents alone would miss it. The archive and package types need naming for the same
  // reason.
  const std::set<std::string> folderOnly{
      "application/x-shellscript", "application/x-pie-executable", "application/x-desktop",
      "application/vnd.debian.binary-package", "application/java-archive"};
  for (const auto& [type, parents] : kinds) {
    // The predicate answers whether the file's type is the given type or descends from it, which
    // lets the function be tested without a type database.
    const bool folder = opensOnlyItsFolder(
        [&parents](std::string_view mime) { return parents.count(std::string(mime)) > 0; });
    EXPECT_EQ(folder, folderOnly.count(type) > 0) << type;
  }
}

TEST(DownloadNotices, APageThatDownloadsInALoopIsHeardAFewTimesAWindow) {
  using namespace std::chrono_literals;
  NotificationPace pace;
  const auto start = NotificationPace::Clock::time_point{} + 1h;
  for (std::size_t i = 0; i < NotificationPace::kBurst; ++i) EXPECT_TRUE(pace.take(start));
  // A refused request must not use up a place: if this one counted, the last request at eleven
  // seconds below would be turned away.
  EXPECT_FALSE(pace.take(start + 9s));
  EXPECT_TRUE(pace.take(start + 10s)) << "the first burst is out of the window";
  for (std::size_t i = 1; i < NotificationPace::kBurst; ++i) EXPECT_TRUE(pace.take(start + 11s));
  // The window slides: the oldest accepted request is now the one at ten seconds, only nine
  // seconds back, so the burst is still full.
  EXPECT_FALSE(pace.take(start + 19s));
}

}  // namespace
}  // namespace marovel
