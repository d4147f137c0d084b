/*
 * Pins the settings that `makeApplicationSettings` builds for a fixed login address, and compares
 * them with the desktop files in the source tree. All tests but the rejection test, which needs
 * the error itself, start from `shipped`. The helpers don't stop a test: `shipped` records a
 * failure and returns default settings, and `readSourceFile` returns an empty string. A test
 * therefore has to assert sizes and non-empty text before it indexes or searches.
 */
#include "settings/application_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "resources/default_window_icon.h"

namespace marovel {
namespace {

constexpr std::string_view kLoginPage = "https://desk.example.com/login";

ApplicationSettings shipped() {
  auto settings = makeApplicationSettings(kLoginPage);
  // ADD_FAILURE is used because the ASSERT macros return without a value, which doesn't compile in
  // a function that returns settings.
  if (!settings.ok()) {
    ADD_FAILURE() << settings.error().message;
    return {};
  }
  return std::move(settings).value();
}

std::string readSourceFile(const std::string& relative) {
  const char* source = std::getenv("MAROVEL_SOURCE_DIR");
  // Without the variable the path is relative to the working directory. A file that can't be
  // opened adds nothing to the stream, so the result is empty.
  std::ifstream in(std::filesystem::path(source ? source : ".") / relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ApplicationSettings, ShipsOneCentredMainWindowOnTheFrontendAddress) {
  const auto settings = shipped();
  // Fatal, because the next line would index an empty list.
  ASSERT_EQ(settings.windows.size(), 1u);
  const WindowSettings& window = settings.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_TRUE(window.create);
  EXPECT_EQ(window.title, "Marovel Pelto");
  EXPECT_EQ(window.width, 1440);
  EXPECT_EQ(window.height, 900);
  EXPECT_EQ(window.minWidth, 1024);
  EXPECT_EQ(window.minHeight, 640);
  EXPECT_FALSE(window.maxWidth);
  EXPECT_FALSE(window.maxHeight);
  EXPECT_TRUE(window.center);
  EXPECT_TRUE(window.resizable);
  EXPECT_TRUE(window.decorations);
  // Passes only when neither coordinate is set, which fits a window that is to be centred.
  EXPECT_FALSE(window.x || window.y);
  ASSERT_TRUE(std::holds_alternative<ApplicationPath>(window.url));
  EXPECT_EQ(std::get<ApplicationPath>(window.url).path, "index.html");
  ASSERT_TRUE(settings.frontendAddress);
  EXPECT_EQ(settings.frontendAddress->text, kLoginPage);
  EXPECT_FALSE(settings.developmentAddress);
}

TEST(ApplicationSettings, UserAgentCarriesTheApplicationVersion) {
  const auto settings = shipped();
  ASSERT_EQ(settings.windows.size(), 1u);
  EXPECT_EQ(settings.windows[0].userAgent, "Mozilla/5.0 MarovelPeltoDesktop/0.1.0");
  EXPECT_EQ(settings.applicationVersion, "0.1.0");
  // Ties the two values to each other, so raising the version in one place alone fails here even
  // if the literals above were edited to match.
  EXPECT_EQ(*settings.windows[0].userAgent,
            "Mozilla/5.0 MarovelPeltoDesktop/" + settings.applicationVersion);
}

TEST(ApplicationSettings, IdentityAndPackage) {
  const auto settings = shipped();
  EXPECT_EQ(settings.applicationName, "Marovel Pelto");
  EXPECT_EQ(settings.applicationId, "com.marovelpelto.desktop");
  EXPECT_EQ(settings.package.name, "Marovel Pelto");
  // The outer parentheses keep the macro from taking the commas inside the braces as argument
  // separators.
  EXPECT_EQ(settings.package.version, (SemanticVersion{0, 1, 0, "", ""}));
  EXPECT_EQ(settings.package.authors, "Marovel Labs");
  EXPECT_EQ(settings.package.description, "Marovel Pelto, a ship broking desk");
  EXPECT_EQ(settings.package.packageName, "marovel-pelto");
}

TEST(ApplicationSettings, NothingIsPackagedSecuredOrInjected) {
  const auto settings = shipped();
  // Looks up the very path the main window names, so this shows that the page isn't bundled with
  // the application.
  EXPECT_FALSE(lookupAsset(settings.assets, "index.html"));
  EXPECT_TRUE(settings.assets.files.empty());
  EXPECT_FALSE(settings.security.contentSecurityPolicy);
  EXPECT_FALSE(settings.security.developmentContentSecurityPolicy);
  EXPECT_FALSE(settings.security.freezeObjectPrototype);
  EXPECT_EQ(bridgePatternName(settings.security.pattern), "brownfield");
  EXPECT_TRUE(settings.security.grantedCapabilities.empty());
  EXPECT_FALSE(settings.globalApiScripts);
  EXPECT_FALSE(settings.applicationIcon);
  EXPECT_TRUE(settings.moduleSettings.empty());
}

TEST(ApplicationSettings, BundleNamesNoFixedRuntimeFolder) {
  const auto settings = shipped();
  EXPECT_EQ(fixedRuntimeFolder(settings.bundle.browserRuntimeInstall), nullptr);
  EXPECT_EQ(
      settings.bundle.iconFiles,
      (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(settings.bundle.minimumMacosVersion, "10.13");
  EXPECT_EQ(settings.bundle.minimumIosVersion, "14.0");

  // The shipped settings reach only the null result, so a value made by hand covers the case where
  // a folder is named.
  const BrowserRuntimeInstall fixed = FixedRuntimeFolder{"/opt/runtime"};
  ASSERT_NE(fixedRuntimeFolder(fixed), nullptr);
  EXPECT_EQ(*fixedRuntimeFolder(fixed), "/opt/runtime");
}

TEST(ApplicationSettings, DefaultWindowIconIsTheConstantPixelsNotACopy) {
  const auto settings = shipped();
  ASSERT_TRUE(settings.defaultWindowIcon);
  EXPECT_EQ(settings.defaultWindowIcon->width, 32u);
  EXPECT_EQ(settings.defaultWindowIcon->height, 32u);
  // 32 x 32 pixels at 4 bytes each make 4096.
  EXPECT_EQ(settings.defaultWindowIcon->pixels.size(), 4096u);
  // Compares addresses, not contents: an equal icon in other storage would fail.
  EXPECT_EQ(settings.defaultWindowIcon->pixels.data(), defaultWindowIcon().pixels.data());
}

TEST(ApplicationSettings, RejectsAFrontendAddressThatIsNotAbsolute) {
  // In order: nothing at all, a host without a scheme, a bare path, and a scheme without a host.
  for (const char* text : {"", "desk.example.com/login", "/login", "https://"}) {
    SCOPED_TRACE(text);
    auto settings = makeApplicationSettings(text);
    // Fatal, since there is no error to read after a success; it also ends the loop, so later
    // inputs go untried. The trace names the input that failed.
    ASSERT_FALSE(settings.ok());
    EXPECT_NE(settings.error().message.find("frontend address"), std::string::npos);
  }
}

// The desktop identity files are written by hand; they must name the same application.
TEST(ApplicationSettings, DesktopIdentityFilesMatchTheSettings) {
  const auto settings = shipped();
  // An empty id would turn the searches below into "\nIcon=\n" and "<id></id>", which blank
  // entries would satisfy.
  ASSERT_FALSE(settings.applicationId.empty());
  const std::string desktop = readSourceFile("resources/com.marovelpelto.desktop.desktop");
  ASSERT_FALSE(desktop.empty());
  // The newlines on both sides demand a whole line: "GenericName=Marovel Pelto" or a longer name
  // doesn't count. A key on the file's first line, or on a last line without a newline, isn't
  // found either.
  EXPECT_NE(desktop.find("\nName=" + settings.applicationName + "\n"), std::string::npos);
  EXPECT_NE(desktop.find("\nIcon=" + settings.applicationId + "\n"), std::string::npos);
  EXPECT_NE(desktop.find("\nStartupWMClass=" + settings.applicationId + "\n"), std::string::npos);
  // Matches the bare command only, so adding an argument such as %U to the Exec line fails here.
  EXPECT_NE(desktop.find("\nExec=" + std::string(settings.package.packageName) + "\n"),
            std::string::npos);

  const std::string metainfo = readSourceFile("resources/com.marovelpelto.desktop.metainfo.xml");
  ASSERT_FALSE(metainfo.empty());
  EXPECT_NE(metainfo.find("<id>" + settings.applicationId + "</id>"), std::string::npos);
  // Stops after the version's closing quote, so further attributes may follow. Any release entry
  // with this version satisfies it, not just the first.
  EXPECT_NE(metainfo.find("<release version=\"" + settings.applicationVersion + "\""),
            std::string::npos);
  EXPECT_NE(metainfo.find("<summary>" + std::string(settings.package.description) + "</summary>"),
            std::string::npos);
}

}  // namespace
}  // namespace marovel
