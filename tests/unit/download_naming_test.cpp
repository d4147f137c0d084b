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

TEST(DownloadNaming, OnWindowsNamesCannotNameADriveAStreamOrADevice) {
  const struct {
    const char* suggested;
    const char* name;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"D:x", "D_x"},
      {"C:\\Windows\\evil.exe", "evil.exe"},
      {"notes.txt:hidden", "notes.txt_hidden"},
      {"a<b>c\"d|e?f*g.txt", "a_b_c_d_e_f_g.txt"},
      {"trailing. . ", "trailing"},
      {"...", "download"},
      {"CON", "_CON"},
      {"nul.txt", "_nul.txt"},
      {"Com1.log", "_Com1.log"},
      {"lpt9", "_lpt9"},
      {"con .txt", "_con .txt"},
      {"console.txt", "console.txt"},
      {"com10.txt", "com10.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(windowsSafeDownloadName(c.suggested), c.name);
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
