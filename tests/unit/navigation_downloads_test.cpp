#include "window/navigation_downloads.h"

#include <gtest/gtest.h>

#include <string>

namespace marovel {
namespace {

constexpr char kExport[] = "https://desk.example.com/export/fixtures.pdf?from=2026-01-01";

TEST(ResponseIsDownload, AttachmentsAndTypesTheViewCannotShowAreSaved) {
  struct Case {
    const char* disposition;
    bool viewShowsType;
    bool download;
  };
  const Case cases[] = {
      {"", true, false},
      {"inline", true, false},
      {"inline; filename=\"a.pdf\"", true, false},
      {"attachment", true, true},
      {"Attachment; filename=\"a.pdf\"", true, true},
      {"  ATTACHMENT ;filename=a.pdf", true, true},
      {"attachments", true, false},
      {"", false, true},
      {"inline", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disposition);
    EXPECT_EQ(responseIsDownload({c.disposition, c.viewShowsType}), c.download);
  }
}

TEST(NavigationDownloads, OnlyAPlainLinkToAnAddressThatWasSavedStartsAsADownload) {
  NavigationDownloads downloads;
  EXPECT_FALSE(downloads.startsAsDownload({kExport, "GET"}));
  downloads.navigationSaved(kExport);
  struct Case {
    const char* name;
    MainFrameNavigation navigation;
    bool starts;
  };
  const Case cases[] = {
      {"the same address", {kExport, "GET"}, true},
      {"another query, same path",
       {"https://desk.example.com/export/fixtures.pdf?from=2026-02-01", ""},
       true},
      {"the method in lower case", {kExport, "get"}, true},
      {"another path", {"https://desk.example.com/export/other.pdf", "GET"}, false},
      {"another origin", {"https://desk.example.com:8443/export/fixtures.pdf", "GET"}, false},
      {"a form's post", {kExport, "POST", NavigationCause::Form}, false},
      {"a form's get", {kExport, "GET", NavigationCause::Form}, false},
      {"a post by a link", {kExport, "POST"}, false},
      {"a reload", {kExport, "GET", NavigationCause::Reload}, false},
      {"history", {kExport, "GET", NavigationCause::History}, false},
      {"the shell's own load", {kExport, "GET", NavigationCause::ShellLoad}, false},
      {"a redirect", {kExport, "GET", NavigationCause::Link, true}, false},
      {"not an address", {"not a url", "GET"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(downloads.startsAsDownload(c.navigation), c.starts);
  }
}

TEST(NavigationDownloads, AResponseThatIsAPageAfterAllIsForgottenAndShown) {
  NavigationDownloads downloads;
  downloads.navigationSaved(kExport);
  EXPECT_TRUE(downloads.keepsDownload(kExport, {"attachment; filename=a.pdf", true}));
  EXPECT_TRUE(downloads.startsAsDownload({kExport, "GET"}));
  EXPECT_FALSE(downloads.keepsDownload(kExport, {"", true}));
  EXPECT_FALSE(downloads.startsAsDownload({kExport, "GET"}));
}

TEST(NavigationDownloads, RemembersABoundedNumberAndForgetsTheOldestFirst) {
  NavigationDownloads downloads;
  const auto address = [](std::size_t i) {
    return "https://desk.example.com/export/" + std::to_string(i);
  };
  for (std::size_t i = 0; i <= NavigationDownloads::kRemembered; ++i) {
    downloads.navigationSaved(address(i));
  }
  // Saving an address again makes it the newest instead of adding it twice.
  downloads.navigationSaved(address(1));
  downloads.navigationSaved("https://desk.example.com/export/new");
  EXPECT_EQ(downloads.size(), NavigationDownloads::kRemembered);
  EXPECT_FALSE(downloads.startsAsDownload({address(0), "GET"}));
  EXPECT_TRUE(downloads.startsAsDownload({address(1), "GET"}));
  EXPECT_FALSE(downloads.startsAsDownload({address(2), "GET"}));
  EXPECT_TRUE(downloads.startsAsDownload({address(3), "GET"}));
  // Addresses that are not web addresses are never remembered.
  downloads.navigationSaved("data:text/plain,x");
  EXPECT_FALSE(downloads.startsAsDownload({"data:text/plain,x", "GET"}));
}

}  // namespace
}  // namespace marovel
