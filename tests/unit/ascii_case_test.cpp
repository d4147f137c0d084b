#include "base/ascii_case.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/process_environment.h"
#include "base/scheme_request.h"
#include "bridge/wire/scheme_request_reader.h"

namespace marovel {
namespace {

TEST(AsciiCase, FoldsTheAsciiLettersAndNothingElse) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Case cases[] = {
      {"Shell-Channel-Id", "shell-channel-id", true},
      {"ORIGIN", "origin", true},
      {"Origin", "Origins", false},
      {"", "", true},
      {"a-b", "a_b", false},
      // Bytes past ASCII are compared as they stand: "É" is not "é".
      {"\xC3\x89", "\xC3\xA9", false},
      {"@[`{", "@[`{", true},
      {"@", "`", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
  EXPECT_EQ(lowerAscii("APPLICATION/Json \xC3\x89"), "application/json \xC3\x89");
}

// The toolkit sets the process's locale from the user's environment. Under a Turkish one the C
// library does not fold 'I' to 'i', which once made header names and addresses written in
// another case than the shell's own fail to match.
class UnderATurkishLocale : public ::testing::Test {
 protected:
#ifdef _WIN32
  // Windows' C runtime carries its locales with it.
  static void SetUpTestSuite() {}

  void SetUp() override {
    if (std::setlocale(LC_ALL, "Turkish_Turkey.1254") == nullptr) {
      GTEST_SKIP() << "this C runtime has no Turkish locale";
    }
    if (std::tolower('I') == 'i') GTEST_SKIP() << "this C runtime folds 'I' to 'i' under Turkish";
  }

  void TearDown() override { std::setlocale(LC_ALL, "C"); }
#else
  static void SetUpTestSuite() {
    folder_ = std::filesystem::path(::testing::TempDir()) / "marovel-locales";
    std::filesystem::create_directories(folder_);
    const std::string command =
        "localedef -i tr_TR -f UTF-8 '" + (folder_ / "tr_TR.UTF-8").string() + "' >/dev/null 2>&1";
    made_ = std::system(command.c_str()) == 0;
  }

  void SetUp() override {
    ASSERT_TRUE(made_) << "localedef could not make tr_TR.UTF-8 (Debian package `locales`)";
    setEnvironmentVariable("LOCPATH", folder_.string());
    ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr);
    // Without this the test would show nothing.
    ASSERT_NE(std::tolower('I'), 'i');
  }

  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    removeEnvironmentVariable("LOCPATH");
  }

  static inline std::filesystem::path folder_;
  static inline bool made_ = false;
#endif
};

TEST_F(UnderATurkishLocale, HeaderNamesMatchWhateverTheirCase) {
  // A page's Headers object hands its names over in lower case.
  const HeaderList headers{{"shell-channel-id", "7"}, {"ORIGIN", "https://x.example"}};
  const std::string* id = findHeader(headers, "Shell-Channel-Id");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(*id, "7");
  EXPECT_NE(findHeader(headers, "Origin"), nullptr);
}

TEST_F(UnderATurkishLocale, ACallsContentTypeIsReadWhateverItsCase) {
  const SchemeRequest request{"POST",
                              "ipc://localhost/plugin%3Awindow%7Cset_title",
                              {{"Content-Type", "APPLICATION/JSON; charset=utf-8"},
                               {"origin", "https://desk.marovelpelto.com"},
                               {"shell-invoke-key", "k"},
                               {"shell-callback", "1"},
                               {"shell-error", "2"}},
                              R"({"title":"x"})"};
  const auto call = readSchemeCallHeaders(request);
  ASSERT_TRUE(call.ok()) << call.error().message;
  EXPECT_EQ(call->bodyType, CallBodyType::Json);
}

}  // namespace
}  // namespace marovel
