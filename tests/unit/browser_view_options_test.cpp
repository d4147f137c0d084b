/*
 * Checks how window settings, application settings and the user's environment become the options a
 * browser view is created with. The first three tests run resolveBrowserViewOptions as a whole,
 * for the shipped window, a heavily changed one and a bad proxy. The tables after them take single
 * steps on their own: start address, page origin, browser arguments, profile folder and language
 * tags. Each row is traced by name or input, so a failure tells which one broke.
 */
#include "window/browser_view_options.h"

#include <gtest/gtest.h>

#include "window/language_tags.h"

namespace marovel {
namespace {

// The two literals join into one string, and the space ending the first keeps the switches apart.
// The comparison is exact, so the order of the switches matters as well as their text.
constexpr const char* kShippedArguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    "--autoplay-policy=no-user-gesture-required";

// Uses EXPECT because ASSERT needs a function returning void. A bad address therefore marks the
// test failed and hands back an empty Url instead of reading a value that is not there.
Url url(std::string_view text) {
  auto parsed = parseAbsoluteUrl(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? *parsed : Url{};
}

ApplicationSettings shippedSettings() {
  auto settings = makeApplicationSettings("https://desk.example.com/login");
  EXPECT_TRUE(settings.ok());
  return settings.ok() ? std::move(settings).value() : ApplicationSettings{};
}

// The user data folder, then the preferred languages in order. Tests that need a desktop which
// names neither pass an empty UserEnvironment instead.
const UserEnvironment kEnvironment{"/home/broker/.local/share", {"en-GB", "en"}};

TEST(BrowserViewOptions, ShippedMainViewOpensTheLoginPageWithItsOwnProfile) {
  const auto settings = shippedSettings();
  // Stops the test here if the count is wrong, since windows[0] is read next.
  ASSERT_EQ(settings.windows.size(), 1u);
  auto options = resolveBrowserViewOptions(settings.windows[0], settings, kEnvironment);
  ASSERT_TRUE(options.ok()) << options.error().message;
  EXPECT_EQ(options->label, "main");
  EXPECT_EQ(options->startAddress.text, "https://desk.example.com/login");
  EXPECT_EQ(options->pageOrigin, "https://desk.example.com");
  EXPECT_EQ(options->userAgent, "Mozilla/5.0 MarovelPeltoDesktop/0.1.0");
  // The user data folder joined with the application identifier, as no data directory is set for
  // this window.
  EXPECT_EQ(options->profileFolder,
            std::filesystem::path("/home/broker/.local/share/com.marovelpelto.desktop"));
  EXPECT_FALSE(options->proxy);
  EXPECT_TRUE(options->autoplayWithoutUserGesture);
  EXPECT_EQ(options->languages, (std::vector<std::string>{"en-GB", "en"}));
  // The same languages in the same order, but with an underscore: "en-GB" becomes "en_GB", while
  // "en" has no region to join and stays as it is.
  EXPECT_EQ(options->spellingLanguages, (std::vector<std::string>{"en_GB", "en"}));
  EXPECT_EQ(options->permissionFile, *options->profileFolder / "site-permissions.json");
  EXPECT_EQ(options->applicationName, "Marovel Pelto");
  EXPECT_EQ(options->applicationId, "com.marovelpelto.desktop");
  EXPECT_FALSE(options->privateMode);
  EXPECT_TRUE(options->takeFocus);
  EXPECT_FALSE(options->transparent);
  EXPECT_FALSE(options->backgroundColor);
  EXPECT_FALSE(options->zoomHotkeysEnabled);
  EXPECT_FALSE(options->developerTools);
  EXPECT_TRUE(options->defaultContextMenu);
  EXPECT_TRUE(options->browserAcceleratorKeys);
  EXPECT_TRUE(options->scriptingEnabled);
  EXPECT_FALSE(options->swipeNavigation);
  EXPECT_TRUE(options->shellFileDropHandling);
  EXPECT_FALSE(options->useHttpsScheme);
}

// Moves many settings away from the values the shipped window resolves to, so that one which is
// not passed on shows up. Only the window is built by hand; the application settings are still the
// shipped ones.
TEST(BrowserViewOptions, WindowSettingsReachTheView) {
  const auto settings = shippedSettings();
  WindowSettings window;
  window.label = "tools";
  window.devtools = true;
  window.javascriptDisabled = true;
  window.incognito = true;
  window.focus = false;
  window.dragDropEnabled = false;
  window.zoomHotkeysEnabled = true;
  window.backgroundColor = Color{1, 2, 3, 4};
  // Absolute in the platform's own form: "/var/tmp/…" has no drive on Windows.
  const auto toolsProfile = std::filesystem::temp_directory_path() / "tools-profile";
  window.dataDirectory = toolsProfile;
  window.proxyUrl = url("socks5://127.0.0.1:9050");
  // The empty environment has no user data folder and no languages. The profile still resolves
  // because its data directory is absolute, and the languages fall back to en-US.
  auto options = resolveBrowserViewOptions(window, settings, UserEnvironment{});
  ASSERT_TRUE(options.ok()) << options.error().message;
  EXPECT_EQ(options->label, "tools");
  EXPECT_EQ(options->languages, std::vector<std::string>{"en-US"}) << "a desktop naming none";
  EXPECT_EQ(options->spellingLanguages, std::vector<std::string>{"en_US"});
  EXPECT_FALSE(options->developerTools) << "no setting turns developer tools on in this build";
  EXPECT_FALSE(options->scriptingEnabled);
  EXPECT_TRUE(options->privateMode);
  EXPECT_EQ(options->permissionFile, std::nullopt) << "private answers are kept in memory only";
  EXPECT_FALSE(options->takeFocus);
  EXPECT_FALSE(options->shellFileDropHandling);
  EXPECT_TRUE(options->zoomHotkeysEnabled);
  EXPECT_EQ(options->backgroundColor, (Color{1, 2, 3, 4}));
  EXPECT_EQ(options->profileFolder, toolsProfile);
  ASSERT_TRUE(options->proxy);
  EXPECT_EQ(options->proxy->address(), "socks5://127.0.0.1:9050");
}

// Resolving a view checks the proxy even though the given arguments would replace the switch made
// from it. browserArguments alone behaves differently: its table has a row where given arguments
// win over an ftp proxy without an error.
TEST(BrowserViewOptions, InvalidProxyFailsEvenWhenArgumentsAreGiven) {
  const auto settings = shippedSettings();
  WindowSettings window;
  window.additionalBrowserArgs = "--own";
  window.proxyUrl = url("https://proxy.example:8443");
  auto options = resolveBrowserViewOptions(window, settings, kEnvironment);
  ASSERT_FALSE(options.ok());
  EXPECT_EQ(options.error().message, "Invalid proxy url");
}

TEST(BrowserViewOptions, ResolvesTheStartAddress) {
  struct Case {
    const char* name;
    WindowUrl windowUrl;
    std::optional<std::string> frontend;
    const char* expected;  // nullptr: an error
  };
  // The path and query are there to show what joining does with them. By the usual URL rules
  // "deals/list" replaces the last segment, "login", giving /app/deals/list, while "/settings"
  // starts again from the root; both drop the query. Only "index.html" keeps the whole address,
  // query included. "//evil.example/x" would name another host, so it is an error.
  const std::string login = "https://desk.example.com/app/login?next=deals";
  const Case cases[] = {
      {"index.html is the frontend address itself", ApplicationPath{"index.html"}, login,
       "https://desk.example.com/app/login?next=deals"},
      {"other paths are joined", ApplicationPath{"deals/list"}, login,
       "https://desk.example.com/app/deals/list"},
      {"rooted paths are joined", ApplicationPath{"/settings"}, login,
       "https://desk.example.com/settings"},
      {"a path with its own query", ApplicationPath{"deals?id=4"}, login,
       "https://desk.example.com/app/deals?id=4"},
      {"a path may not leave the origin", ApplicationPath{"//evil.example/x"}, login, nullptr},
      {"absolute addresses stand", url("https://other.example/a"), login,
       "https://other.example/a"},
      {"absolute addresses stand without a frontend", url("http://127.0.0.1:8080/"), std::nullopt,
       "http://127.0.0.1:8080/"},
      {"without a frontend, the local origin", ApplicationPath{"index.html"}, std::nullopt,
       "marovel://localhost/"},
      {"without a frontend, paths on the local origin", ApplicationPath{"app.html"}, std::nullopt,
       "marovel://localhost/app.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Url> frontend;
    // Parsed inside the loop, after the trace is set, so that a bad frontend address is reported
    // under its row's name.
    if (c.frontend) frontend = url(*c.frontend);
    auto resolved = resolveStartAddress(c.windowUrl, frontend);
    if (c.expected == nullptr) {
      EXPECT_FALSE(resolved.ok());
    } else {
      // Guards the read of the result below. A failure here leaves the whole test, so later rows
      // do not run.
      ASSERT_TRUE(resolved.ok()) << resolved.error().message;
      EXPECT_EQ(resolved->text, c.expected);
    }
  }
}

TEST(BrowserViewOptions, PageOriginOfTheStartAddress) {
  struct Case {
    const char* start;
    bool useHttpsScheme;
    const char* origin;
  };
  const Case cases[] = {
      {"https://desk.example.com/login", false, "https://desk.example.com"},
      {"https://desk.example.com:443/login", false, "https://desk.example.com"},
      {"https://desk.example.com:8443/login", false, "https://desk.example.com:8443"},
      {"http://127.0.0.1:47613/login", false, "http://127.0.0.1:47613"},
      {"http://[::1]:8080/", false, "http://[::1]:8080"},
      {"https://desk.example.com/login", true, "https://desk.example.com"},
      {"marovel://localhost/index.html", false, "http://marovel.localhost"},
      {"marovel://localhost/index.html", true, "https://marovel.localhost"},
      {"data:text/html,hello", false, "null"},
      {"data:text/html,hello", true, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(pageOriginOf(url(c.start), c.useHttpsScheme), c.origin);
  }
}

TEST(BrowserViewOptions, BrowserArguments) {
  struct Case {
    const char* name;
    // Unset and empty differ: unset builds the default switches, while an empty string counts as
    // given and results in no arguments at all.
    std::optional<std::string> additional;
    std::optional<std::string> proxy;
    Autoplay autoplay;
    const char* expected;  // nullptr: "Invalid proxy url"
  };
  // The switches come in a fixed order: disabled features, then autoplay if allowed without a
  // gesture, then the proxy. The proxy's port is always written out, so http without one gets 80
  // and socks5 gets 1080. Only http and socks5 are accepted; "socks5:proxy" fails because, without
  // the slashes, it names no host.
  const Case cases[] = {
      {"shipped", {}, {}, Autoplay::WithoutUserGesture, kShippedArguments},
      {"without autoplay",
       {},
       {},
       Autoplay::RequiresUserGesture,
       "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"},
      {"given arguments replace everything", "--lang=fi", "ftp://bad.example",
       Autoplay::WithoutUserGesture, "--lang=fi"},
      {"given empty arguments stay empty", "", {}, Autoplay::WithoutUserGesture, ""},
      {"http proxy",
       {},
       "http://proxy.example:3128",
       Autoplay::WithoutUserGesture,
       "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
       "--autoplay-policy=no-user-gesture-required --proxy-server=http://proxy.example:3128"},
      {"http proxy on its default port",
       {},
       "http://proxy.example/",
       Autoplay::WithoutUserGesture,
       "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
       "--autoplay-policy=no-user-gesture-required --proxy-server=http://proxy.example:80"},
      {"socks5 proxy",
       {},
       "socks5://127.0.0.1:9050",
       Autoplay::RequiresUserGesture,
       "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
       "--proxy-server=socks5://127.0.0.1:9050"},
      {"socks5 proxy without a port",
       {},
       "socks5://proxy.example",
       Autoplay::RequiresUserGesture,
       "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
       "--proxy-server=socks5://proxy.example:1080"},
      {"IPv6 proxy",
       {},
       "http://[::1]:3128",
       Autoplay::RequiresUserGesture,
       "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
       "--proxy-server=http://[::1]:3128"},
      {"https proxy", {}, "https://proxy.example:8443", Autoplay::WithoutUserGesture, nullptr},
      {"socks4 proxy", {}, "socks4://proxy.example:1080", Autoplay::WithoutUserGesture, nullptr},
      {"proxy without a host", {}, "socks5:proxy", Autoplay::WithoutUserGesture, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Url> proxy;
    if (c.proxy) proxy = url(*c.proxy);
    auto arguments = browserArguments(c.additional, proxy, c.autoplay);
    if (c.expected == nullptr) {
      ASSERT_FALSE(arguments.ok());
      // The rows that fail share one message, whether the scheme or the host is at fault.
      EXPECT_EQ(arguments.error().message, "Invalid proxy url");
    } else {
      ASSERT_TRUE(arguments.ok()) << arguments.error().message;
      EXPECT_EQ(*arguments, c.expected);
    }
  }
}

TEST(BrowserViewOptions, ProfileFolder) {
  using Path = std::filesystem::path;
  struct Case {
    const char* name;
    std::optional<Path> dataDirectory;
    std::string applicationId;
    std::optional<Path> userData;
    std::optional<Path> expected;
    // Kept apart from `expected` because an empty folder is also a valid success: it leaves the
    // choice to the engine when the user data folder is unknown.
    bool fails;
  };
  const Path data = "/home/broker/.local/share";
  // Built from the temporary folder so that it is absolute in the platform's own form, drive
  // included on Windows.
  const Path absolute = std::filesystem::temp_directory_path() / "profile";
  // A data directory wins over the identifier: an absolute one stands as given, and a relative one
  // is joined to the user data folder and fails without it. Otherwise the identifier becomes a
  // single folder name, so an empty one, ".." and "a/b" are errors.
  const Case cases[] = {
      {"named after the application",
       {},
       "com.marovelpelto.desktop",
       data,
       data / "com.marovelpelto.desktop",
       false},
      {"unknown user data folder leaves it to the engine",
       {},
       "com.marovelpelto.desktop",
       {},
       {},
       false},
      {"an absolute data directory stands", absolute, "com.marovelpelto.desktop", data, absolute,
       false},
      {"a relative data directory sits in the user data folder", Path("deals/profile"),
       "com.marovelpelto.desktop", data, data / "deals/profile", false},
      {"a relative data directory needs the user data folder",
       Path("deals"),
       "com.marovelpelto.desktop",
       {},
       {},
       true},
      {"an empty identifier names no folder", {}, "", data, {}, true},
      {"an identifier may not climb out", {}, "..", data, {}, true},
      {"an identifier may not hold a path", {}, "a/b", data, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = resolveProfileFolder(c.dataDirectory, c.applicationId, c.userData);
    if (c.fails) {
      EXPECT_FALSE(folder.ok());
    } else {
      ASSERT_TRUE(folder.ok()) << folder.error().message;
      EXPECT_EQ(*folder, c.expected);
    }
  }
}

TEST(LanguageTags, FromLocaleNames) {
  struct Case {
    std::vector<std::string> localeNames;
    std::vector<std::string> tags;
  };
  // The codeset and modifier are cut off, the underscore becomes a hyphen, and repeats are dropped
  // with the first one keeping its place: "en_GB.UTF-8" and "en_GB" both give "en-GB", once. "C"
  // and "POSIX" name no language, and en-US stands in only when nothing else is left.
  // "toolongsubtag" fails because a language subtag has at most eight characters.
  const Case cases[] = {
      {{"en_GB.UTF-8", "en_GB", "en.UTF-8", "en", "C.UTF-8", "C"}, {"en-GB", "en"}},
      {{"fi_FI.utf8@euro", "fi_FI", "fi"}, {"fi-FI", "fi"}},
      {{"sr_RS@latin", "sr"}, {"sr-RS", "sr"}},
      {{"C"}, {"en-US"}},
      {{"C.UTF-8", "C"}, {"en-US"}},
      {{"POSIX"}, {"en-US"}},
      {{}, {"en-US"}},
      {{"de_DE", "C"}, {"de-DE"}},
      // Names that make no language tag are left out, not passed on as one.
      {{"", "_", "en__GB", "1a_FI", "de_DE;q=1", "toolongsubtag", "fi"}, {"fi"}},
      {{"en_GB-", "-en"}, {"en-US"}},
  };
  for (const auto& c : cases) {
    // Calling front() on an empty vector is undefined, so the row without names gets a label of
    // its own.
    SCOPED_TRACE(c.localeNames.empty() ? "<none>" : c.localeNames.front());
    EXPECT_EQ(languageTagsFromLocaleNames(c.localeNames), c.tags);
  }
}

}  // namespace
}  // namespace marovel
