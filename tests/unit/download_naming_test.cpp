/*
 * Checks how a name suggested for a download becomes a file name that stays inside its folder,
 * fits a length limit and does not collide with an existing file. Cleaning and numbering are
 * separate steps, and the numbering asks a callback whether a name is taken, so no real folder is
 * needed.
 */
#include <gtest/gtest.h>

#include <set>

#include "window/download_naming.h"

namespace marovel {
namespace {

TEST(DownloadNaming, SuggestedNamesCannotLeaveTheDownloadFolder) {
  struct Case {
    const char* suggested;
    const char* expected;
  };
  // Only the part after the last slash or backslash survives, then leading dots go:
  // \"../../.bashrc\" becomes \".bashrc\" and then \"bashrc\". When nothing usable is left, the
  // name falls back to \"download\".
  const Case cases[] = {
      {"report.txt", "report.txt"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"a\\b\\c.pdf", "c.pdf"},
      {"", "download"},
      {"..", "download"},
      {"tab\there.txt", "tab_here.txt"},
      {"  spaced  ", "spaced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(safeDownloadName(c.suggested), c.expected);
  }
}

TEST(DownloadNaming, OverlongNamesAreShortenedKeepingTheExtensionAndWholeCharacters) {
  const std::string longStem(300, 'a');
  const std::string shortened = safeDownloadName(longStem + ".xlsx");
  EXPECT_LE(shortened.size(), 240u);
  EXPECT_TRUE(shortened.ends_with(".xlsx"));
  std::string accented;
  for (int i = 0; i < 150; ++i) accented += "\xC3\xA5";  // 300 bytes of two-byte characters
  const std::string cut = safeDownloadName(accented);
  EXPECT_LE(cut.size(), 240u);
  // Each character takes two bytes, so an odd length would mean the cut fell inside one.
  EXPECT_EQ(cut.size() % 2, 0u) << "a character was split";
}

TEST(DownloadNaming, TakenNamesGetTheFirstFreeNumber) {
  const std::set<std::string> existing{"report.txt", "report (1).txt", "notes"};
  auto taken = [&](const std::string& name) { return existing.count(name) != 0; };
  // Counting starts at 1 and \"report (1).txt\" is taken, so 2 is the first free number.
  EXPECT_EQ(firstFreeName("report.txt", taken), "report (2).txt");
  EXPECT_EQ(firstFreeName("notes", taken), "notes (1)");
  EXPECT_EQ(firstFreeName("fresh.pdf", taken), "fresh.pdf");
  // The number goes before the last dot only, so a double extension is split.
  EXPECT_EQ(numberedVariant("archive.tar.gz", 3), "archive.tar (3).gz");
}

}  // namespace
}  // namespace marovel
