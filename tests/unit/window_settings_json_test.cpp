/*
 * Checks how readWindowSettings turns JSON options into a window record. Options come as an object
 * read by key or as an array read by position, and in both forms a member left out or null keeps
 * its unset value. A value of the wrong type, shape or range fails the whole read with a message
 * that names the key. The tests start from the unset record, whose values the later ones rely on
 * to tell a member that was read from one that was not.
 */
#include "settings/window_settings_json.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

using nlohmann::json;

TEST(WindowSettingsJson, EmptyObjectGivesTheUnsetRecord) {
  auto settings = readWindowSettings(json::object());
  ASSERT_TRUE(settings.ok()) << settings.error().message;
  EXPECT_EQ(settings->label, "main");
  EXPECT_EQ(settings->title, "Shell App");
  // The line above fixes the text itself and this one ties it to kShellName, so a change to either
  // alone fails.
  EXPECT_EQ(settings->title, std::string(kShellName) + " App");
  EXPECT_EQ(settings->width, 800);
  EXPECT_EQ(settings->height, 600);
  EXPECT_TRUE(settings->create);
  EXPECT_TRUE(settings->resizable);
  EXPECT_TRUE(settings->decorations);
  EXPECT_TRUE(settings->visible);
  EXPECT_TRUE(settings->focus);
  EXPECT_TRUE(settings->shadow);
  EXPECT_TRUE(settings->dragDropEnabled);
  EXPECT_FALSE(settings->center);
  // With no url given the window opens a path inside the application, not an absolute address.
  ASSERT_TRUE(std::holds_alternative<ApplicationPath>(settings->url));
  EXPECT_EQ(std::get<ApplicationPath>(settings->url).path, "index.html");
  // These stay empty instead of taking a zero or an empty text, so "not given" can be told from a
  // given value.
  EXPECT_FALSE(settings->userAgent);
  EXPECT_FALSE(settings->minWidth);
  EXPECT_FALSE(settings->proxyUrl);
  EXPECT_EQ(settings->titleBarStyle, TitleBarStyle::Visible);
  EXPECT_EQ(settings->scrollBarStyle, ScrollBarStyle::Default);
  EXPECT_TRUE(settings->allowLinkPreview);
  EXPECT_TRUE(settings->generalAutofillEnabled);
}

// Where the test above checks an unset value, the value given here differs from it, so a key that
// is skipped by mistake fails. `someFutureKey` belongs to no member and is there to show that
// unknown keys do not fail the read.
TEST(WindowSettingsJson, ReadsEveryKindOfValueFromAnObject) {
  const auto options = json::parse(R"({
    "label": "second", "create": false, "url": "https://desk.example.com/deals",
    "userAgent": "UA/1", "dragDropEnabled": false, "center": true, "x": 10, "y": 20.5,
    "width": 1440, "height": 900, "minWidth": 1024, "minHeight": 640, "maxWidth": 3000,
    "maxHeight": 2000, "preventOverflow": {"width": 8, "height": 4}, "resizable": false,
    "maximizable": false, "minimizable": false, "closable": false, "title": "Deals",
    "fullscreen": true, "focus": false, "focusable": false, "transparent": true,
    "maximized": true, "visible": false, "decorations": false, "alwaysOnBottom": true,
    "alwaysOnTop": true, "visibleOnAllWorkspaces": true, "contentProtected": true,
    "skipTaskbar": true, "windowClassname": "DealsClass", "theme": "dark",
    "titleBarStyle": "overlay", "trafficLightPosition": {"x": 5, "y": 6}, "hiddenTitle": true,
    "acceptFirstMouse": true, "tabbingIdentifier": "tabs", "additionalBrowserArgs": "--x",
    "shadow": false,
    "windowEffects": {"effects": ["mica", "blur"], "state": "active", "radius": 3.5,
                      "color": [1, 2, 3]},
    "incognito": true, "parent": "main", "proxyUrl": "socks5://127.0.0.1:1080",
    "zoomHotkeysEnabled": true, "browserExtensionsEnabled": true, "useHttpsScheme": true,
    "devtools": false, "backgroundColor": "#102030cc", "backgroundThrottling": "suspend",
    "javascriptDisabled": true, "allowLinkPreview": false, "disableInputAccessoryView": true,
    "dataDirectory": "/tmp/profile",
    "dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255],
    "scrollBarStyle": "fluentOverlay", "activityName": "a", "createdByActivityName": "b",
    "requestedBySceneIdentifier": "c", "generalAutofillEnabled": false,
    "someFutureKey": {"ignored": true}
  })");
  auto read = readWindowSettings(options);
  ASSERT_TRUE(read.ok()) << read.error().message;
  const WindowSettings& s = *read;
  EXPECT_EQ(s.label, "second");
  EXPECT_FALSE(s.create);
  // A text with a scheme such as https becomes a Url; a bare name such as `tools.html` in the
  // array test becomes an ApplicationPath.
  ASSERT_TRUE(std::holds_alternative<Url>(s.url));
  EXPECT_EQ(std::get<Url>(s.url).text, "https://desk.example.com/deals");
  EXPECT_EQ(s.userAgent, "UA/1");
  EXPECT_FALSE(s.dragDropEnabled);
  EXPECT_TRUE(s.center);
  EXPECT_EQ(s.x, 10);
  // The fraction has to survive, so positions cannot be read as whole numbers.
  EXPECT_EQ(s.y, 20.5);
  EXPECT_EQ(s.width, 1440);
  EXPECT_EQ(s.height, 900);
  EXPECT_EQ(s.minWidth, 1024);
  EXPECT_EQ(s.minHeight, 640);
  EXPECT_EQ(s.maxWidth, 3000);
  EXPECT_EQ(s.maxHeight, 2000);
  ASSERT_TRUE(s.preventOverflow && std::holds_alternative<OverflowMargin>(*s.preventOverflow));
  EXPECT_EQ(std::get<OverflowMargin>(*s.preventOverflow).width, 8u);
  EXPECT_EQ(std::get<OverflowMargin>(*s.preventOverflow).height, 4u);
  // Joined with || under EXPECT_FALSE, each flag has to be false; the && groups below need each
  // flag to be true. A failure does not say which flag was wrong.
  EXPECT_FALSE(s.resizable || s.maximizable || s.minimizable || s.closable);
  EXPECT_EQ(s.title, "Deals");
  EXPECT_TRUE(s.fullscreen);
  EXPECT_FALSE(s.focus || s.focusable || s.visible || s.decorations || s.shadow);
  EXPECT_TRUE(s.transparent && s.maximized && s.alwaysOnBottom && s.alwaysOnTop &&
              s.visibleOnAllWorkspaces && s.contentProtected && s.skipTaskbar);
  EXPECT_EQ(s.windowClassname, "DealsClass");
  EXPECT_EQ(s.theme, Theme::Dark);
  EXPECT_EQ(s.titleBarStyle, TitleBarStyle::Overlay);
  ASSERT_TRUE(s.trafficLightPosition);
  EXPECT_EQ(s.trafficLightPosition->x, 5);
  EXPECT_EQ(s.trafficLightPosition->y, 6);
  EXPECT_TRUE(s.hiddenTitle && s.acceptFirstMouse);
  EXPECT_EQ(s.tabbingIdentifier, "tabs");
  EXPECT_EQ(s.additionalBrowserArgs, "--x");
  ASSERT_TRUE(s.windowEffects);
  EXPECT_EQ(s.windowEffects->effects, (std::vector<std::string>{"mica", "blur"}));
  EXPECT_EQ(s.windowEffects->state, WindowEffectState::Active);
  EXPECT_EQ(s.windowEffects->radius, 3.5);
  // Three channels are enough for a colour; the alpha left out becomes 255.
  EXPECT_EQ(s.windowEffects->color, (Color{1, 2, 3, 255}));
  EXPECT_TRUE(s.incognito);
  EXPECT_EQ(s.parent, "main");
  ASSERT_TRUE(s.proxyUrl);
  EXPECT_EQ(s.proxyUrl->scheme, "socks5");
  EXPECT_EQ(s.proxyUrl->port, 1080);
  EXPECT_TRUE(s.zoomHotkeysEnabled && s.browserExtensionsEnabled && s.useHttpsScheme);
  EXPECT_EQ(s.devtools, false);
  // The text is read as pairs of hex digits with alpha last: 10, 20, 30, cc.
  EXPECT_EQ(s.backgroundColor, (Color{0x10, 0x20, 0x30, 0xcc}));
  EXPECT_EQ(s.backgroundThrottling, BackgroundThrottling::Suspend);
  EXPECT_TRUE(s.javascriptDisabled && s.disableInputAccessoryView);
  EXPECT_FALSE(s.allowLinkPreview);
  EXPECT_EQ(s.dataDirectory, std::filesystem::path("/tmp/profile"));
  ASSERT_TRUE(s.dataStoreIdentifier);
  EXPECT_EQ((*s.dataStoreIdentifier)[1], 1);
  // The identifier has sixteen elements, 0 to 15. The last is 255, the largest value of a byte,
  // which would come back as -1 from a signed one.
  EXPECT_EQ((*s.dataStoreIdentifier)[15], 255);
  EXPECT_EQ(s.scrollBarStyle, ScrollBarStyle::FluentOverlay);
  EXPECT_EQ(s.activityName, "a");
  EXPECT_EQ(s.createdByActivityName, "b");
  EXPECT_EQ(s.requestedBySceneIdentifier, "c");
  EXPECT_FALSE(s.generalAutofillEnabled);
}

TEST(WindowSettingsJson, ArrayGivesMembersInDeclarationOrder) {
  // label, create, url, userAgent, dragDropEnabled, center, x, y, width, height
  auto read = readWindowSettings(
      json::parse(R"(["tools", false, "tools.html", null, true, true, null, null, 640, 480])"));
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->label, "tools");
  EXPECT_FALSE(read->create);
  ASSERT_TRUE(std::holds_alternative<ApplicationPath>(read->url));
  EXPECT_EQ(std::get<ApplicationPath>(read->url).path, "tools.html");
  // A null at index 3 holds the place of userAgent, so that `true` at index 5 still reaches center
  // and 640 at index 8 reaches width.
  EXPECT_FALSE(read->userAgent);
  EXPECT_TRUE(read->center);
  EXPECT_EQ(read->width, 640);
  EXPECT_EQ(read->height, 480);
  // Members after the last element keep their unset values.
  EXPECT_EQ(read->title, "Shell App");
  EXPECT_TRUE(read->resizable);
  EXPECT_TRUE(read->generalAutofillEnabled);
}

// Sixty nulls fill indexes 0 to 59, so the `false` lands at index 60, the last member. A member
// added to the record shifts that index, and the count here has to follow.
TEST(WindowSettingsJson, ArrayOfSixtyOneElementsReachesTheLastMember) {
  json options = json::array();
  for (int i = 0; i < 60; ++i) options.push_back(nullptr);
  options.push_back(false);
  auto read = readWindowSettings(options);
  ASSERT_TRUE(read.ok()) << read.error().message;
  // The unset value is true, so false proves that the last element was read.
  EXPECT_FALSE(read->generalAutofillEnabled);
  EXPECT_EQ(read->label, "main");

  // A sixty-second element has no member to go to and fails the read, unlike an unknown key in an
  // object, which is ignored.
  options.push_back(true);
  EXPECT_FALSE(readWindowSettings(options).ok());
}

// Null is not zero: width goes back to 800, and minWidth, which has no default, stays empty.
TEST(WindowSettingsJson, NullLeavesAMemberUnset) {
  auto read = readWindowSettings(json::parse(R"({"width": null, "minWidth": null})"));
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->width, 800);
  EXPECT_FALSE(read->minWidth);
}

TEST(WindowSettingsJson, PreventOverflowTakesAFlagOrAMargin) {
  auto flag = readWindowSettings(json::parse(R"({"preventOverflow": true})"));
  ASSERT_TRUE(flag.ok());
  ASSERT_TRUE(flag->preventOverflow);
  // std::get throws if the variant holds a margin, so this also checks which alternative was
  // chosen. The object test above covers the margin.
  EXPECT_EQ(std::get<bool>(*flag->preventOverflow), true);
}

TEST(WindowSettingsJson, BadInputNamesTheKey) {
  struct Case {
    const char* options;
    // Includes the backticks, so that `width` is not found inside a message about `minWidth`.
    const char* keyInError;
  };
  // Several cases sit just past a limit: 256 is one more than a colour channel holds, 4294967296
  // is 2^32 and one more than 32 unsigned bits hold, `#12345` is a digit short, and `#12345g` has
  // six but g is not hex. Enum names are case-sensitive, and 1 does not pass for true. Inside
  // windowEffects a bad radius is reported under its own key, a bad effect under the outer one.
  // The last case is an array, yet its error still names the member at index 1.
  const Case cases[] = {
      {R"({"width": "800"})", "`width`"},
      {R"({"label": 7})", "`label`"},
      {R"({"center": 1})", "`center`"},
      {R"({"minWidth": true})", "`minWidth`"},
      {R"({"url": "https://"})", "`url`"},
      {R"({"url": 5})", "`url`"},
      {R"({"proxyUrl": "not a url"})", "`proxyUrl`"},
      {R"({"theme": "sepia"})", "`theme`"},
      {R"({"titleBarStyle": "Visible"})", "`titleBarStyle`"},
      {R"({"scrollBarStyle": "overlay"})", "`scrollBarStyle`"},
      {R"({"backgroundThrottling": true})", "`backgroundThrottling`"},
      {R"({"backgroundColor": [1, 2]})", "`backgroundColor`"},
      {R"({"backgroundColor": [1, 2, 256]})", "`backgroundColor`"},
      {R"({"backgroundColor": "#12345"})", "`backgroundColor`"},
      {R"({"backgroundColor": "#12345g"})", "`backgroundColor`"},
      {R"({"preventOverflow": {"width": -1}})", "`preventOverflow`"},
      {R"({"preventOverflow": {"width": 4294967296}})", "`preventOverflow`"},
      {R"({"preventOverflow": "yes"})", "`preventOverflow`"},
      {R"({"trafficLightPosition": [1, 2]})", "`trafficLightPosition`"},
      {R"({"windowEffects": {"radius": "big"}})", "`radius`"},
      {R"({"windowEffects": {"effects": ["mica", 3]}})", "`windowEffects`"},
      {R"({"dataStoreIdentifier": [1, 2, 3]})", "`dataStoreIdentifier`"},
      {R"({"devtools": "on"})", "`devtools`"},
      {R"(["main", "yes"])", "`create`"},
  };
  for (const auto& c : cases) {
    // Adds the input to any failure message, as all cases share the same checks below.
    SCOPED_TRACE(c.options);
    auto read = readWindowSettings(json::parse(c.options));
    // The error is read only after a failed read is certain. ASSERT leaves the whole test, so the
    // cases after the first wrongly accepted one do not run.
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().message.find(c.keyInError), std::string::npos) << read.error().message;
  }
}

// Null is accepted for a single member but not for the options as a whole; a caller with nothing
// to set passes an empty object.
TEST(WindowSettingsJson, RejectsOptionsThatAreNeitherObjectNorArray) {
  for (const auto& options : {json(nullptr), json("main"), json(3), json(true)}) {
    SCOPED_TRACE(options.dump());
    EXPECT_FALSE(readWindowSettings(options).ok());
  }
}

}  // namespace
}  // namespace marovel
