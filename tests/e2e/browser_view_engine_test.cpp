// The shipped window and view glue in a real WebKitGTK view, driven as a user and a desktop would:
// theme switches, zoom keys and the wheel, developer-tool keys, and file drags.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/bridge_page.h"
#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/result_assertions.h"
#include "tests/support/x_queries.h"

namespace marovel {

// GoogleTest finds this overload by argument-dependent lookup, which does not look into an unnamed
// namespace, so it stands outside the one below. With it, a failed comparison of themes, or of a
// vector of them, prints their names.
static void PrintTo(Theme theme, std::ostream* out) { *out << themeName(theme); }

namespace {

using nlohmann::json;
using testing::BridgePage;

// Reports to the test, through window.ipc, what the page sees: its colour scheme changing, keys,
// wheel turns and drags.
constexpr char kReportingPage[] = R"(<body style="height: 100vh; margin: 0">
<script>
  const report = (text) => window.ipc.postMessage(text);
  matchMedia('(prefers-color-scheme: dark)')
      .addEventListener('change', (e) => report('dark:' + e.matches));
  addEventListener('keydown', (e) => report('key:' + (e.ctrlKey ? 'C-' : '') + e.key));
  addEventListener('wheel', (e) => report('wheel:' + (e.ctrlKey ? 'C-' : '') + Math.sign(e.deltaY)),
                   { passive: true });
  // Drags are only watched: the engine's own handling of a drop stays as it is.
  for (const kind of ['dragenter', 'drop']) addEventListener(kind, () => report('page-' + kind));
  window.firstDocument = true;
</script></body>)";

// Runs one xdotool command line. Several actions can be chained in `args`, such as a move followed
// by a click, and are then sent by one process. Success only means that runTool gave no error: the
// input may not have reached the window yet, so callers wait for its effect before they check
// anything.
Result<void> xdotool(std::vector<std::string> args) {
  auto ran =
      e2e::runTool("xdotool", std::move(args), e2e::inheritedEnvironment({}), e2e::kDefaultWait);
  if (!ran) return ran.error();
  return success();
}

// Counts exact matches over the whole life of the page object. Messages are not cleared between
// steps, so a caller that expects a new report takes this count first and waits for one more.
std::size_t reportsOf(const BridgePage& page, const std::string& text) {
  return static_cast<std::size_t>(
      std::count(page.postedMessages.begin(), page.postedMessages.end(), text));
}

// `times` is a total, not a number of new reports. With the default of 1 an older report of the
// same text satisfies the wait at once; if the text has been seen once already, pass 2 to wait for
// the next.
bool waitForReport(BridgePage& page, const std::string& text, std::size_t times = 1) {
  return page.waitFor([&] { return reportsOf(page, text) >= times; },
                      "the page to report \"" + text + "\"");
}

// Picks the events of one kind out of the window's mixed list, as copies and in the order they
// came. `Event` has to be one of the alternatives of the event variant, or std::get_if does not
// compile.
template <typename Event>
std::vector<Event> eventsOf(const BridgePage& page) {
  std::vector<Event> found;
  for (const auto& event : page.windowEvents) {
    if (const auto* wanted = std::get_if<Event>(&event)) found.push_back(*wanted);
  }
  return found;
}

// Without a window manager nobody focuses a new window: the window asks for the keyboard itself
// once the server has mapped it, as it would on a click.
void focusWindow(BridgePage& page) {
  GtkWindow* window = page.window().gtkWindow();
  page.waitFor(
      [window] {
        // Fetched again on each poll, because a GTK widget has no GdkWindow until it is realized.
        // Even then the window counts as withdrawn until it is mapped.
        GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
        return gdkWindow != nullptr &&
               (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_WITHDRAWN) == 0;
      },
      "the window to be mapped");
  gtk_window_present(window);
  // The active flag follows the focus event from the X server, not the request above. Keys that
  // xdotool sends before that event could go elsewhere, so tests that type call this function
  // first.
  page.waitFor([window] { return gtk_window_is_active(window) != FALSE; },
               "the window to have the keyboard focus");
}

// A point of `widget`, in root-window coordinates.
e2e::Point rootPoint(GtkWidget* widget, int x, int y) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  int inToplevelX = 0, inToplevelY = 0, originX = 0, originY = 0;
  // Works in two steps: from the widget to its toplevel, then from the toplevel to the root
  // window. If a view sits at (0, 30) in a toplevel whose origin is (100, 50), its point (300,
  // 200) becomes (400, 280). The toplevel must be realized, since its GdkWindow is asked for the
  // origin.
  gtk_widget_translate_coordinates(widget, toplevel, x, y, &inToplevelX, &inToplevelY);
  gdk_window_get_origin(gtk_widget_get_window(toplevel), &originX, &originY);
  return {originX + inToplevelX, originY + inToplevelY};
}

// The toolkit settings a test changes are process-wide; later tests in the same run get them back.
class ToolkitSettingsGuard {
 public:
  // g_object_get hands out a newly allocated copy of the theme name, which this object owns until
  // its destructor has put it back.
  ToolkitSettingsGuard() {
    g_object_get(gtk_settings_get_default(), "gtk-theme-name", &themeName_,
                 "gtk-application-prefer-dark-theme", &prefersDark_, nullptr);
  }
  ~ToolkitSettingsGuard() {
    // The setter takes its own copy of the string, so it can be freed right after, but not before.
    g_object_set(gtk_settings_get_default(), "gtk-theme-name", themeName_,
                 "gtk-application-prefer-dark-theme", prefersDark_, nullptr);
    g_free(themeName_);
  }
  // A copy would share the owned theme name and free it a second time.
  ToolkitSettingsGuard(const ToolkitSettingsGuard&) = delete;
  ToolkitSettingsGuard& operator=(const ToolkitSettingsGuard&) = delete;

 private:
  gchar* themeName_ = nullptr;
  gboolean prefersDark_ = FALSE;
};

// Evaluates the media query afresh in the page. This checks the state itself, apart from the
// change event that the page's listener reports.
Result<json> pageIsDark(BridgePage& page) {
  return page.run("return matchMedia('(prefers-color-scheme: dark)').matches;");
}

TEST(BrowserViewEngine, DesktopThemeChangesReachThePageAndTheWindowReportsThem) {
  // Declared before the page, so it is destroyed after it: the settings are put back once the page
  // is gone.
  ToolkitSettingsGuard guard;
  BridgePage page({});
  page.load(kReportingPage);
  ASSERT_EQ(*pageIsDark(page), false);
  ASSERT_EQ(page.window().theme(), Theme::Light);

  auto setThemeName = [](const char* name) {
    g_object_set(gtk_settings_get_default(), "gtk-theme-name", name, nullptr);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    Theme theme;
  };
  // Each step builds on the state the one before left, and each flips the resulting theme so that
  // there is a change to wait for. The dark preference stays set while HighContrast hides it,
  // which is why going back to Adwaita gives Dark again without setting the preference anew.
  const Step steps[] = {
      {"the desktop prefers dark",
       [&] { page.themes().setDesktopPreferenceForTesting(ColorSchemePreference::PreferDark); },
       Theme::Dark},
      {"a high-contrast theme is chosen", [&] { setThemeName("HighContrast"); }, Theme::Light},
      {"the high-contrast theme is left", [&] { setThemeName("Adwaita"); }, Theme::Dark},
      {"the desktop prefers light",
       [&] { page.themes().setDesktopPreferenceForTesting(ColorSchemePreference::PreferLight); },
       Theme::Light},
  };
  std::vector<Theme> expectedReports;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const bool dark = step.theme == Theme::Dark;
    const std::string report = dark ? "dark:true" : "dark:false";
    // Taken before the step acts, because the same text comes up more than once. In the third step
    // "dark:true" has already been reported by the first, so `before` is 1 and the wait is for 2.
    const std::size_t before = reportsOf(page, report);
    step.act();
    ASSERT_TRUE(waitForReport(page, report, before + 1));
    EXPECT_EQ(*pageIsDark(page), dark);
    EXPECT_EQ(page.window().theme(), step.theme);
    expectedReports.push_back(step.theme);
    std::vector<Theme> reported;
    for (const auto& event : eventsOf<window_events::ThemeChanged>(page)) {
      reported.push_back(event.theme);
    }
    // Compares the whole history rather than the last entry, so a doubled or an additional event
    // fails in the step that caused it.
    EXPECT_EQ(reported, expectedReports);
  }

  // While a high-contrast theme is in use, a dark preference changes nothing at all.
  setThemeName("HighContrast");
  page.themes().setDesktopPreferenceForTesting(ColorSchemePreference::PreferDark);
  EXPECT_EQ(*pageIsDark(page), false);
  EXPECT_EQ(page.window().theme(), Theme::Light);
  EXPECT_EQ(eventsOf<window_events::ThemeChanged>(page).size(), expectedReports.size());
  // The two are from the first and third steps above; the preference set under HighContrast must
  // not add a third.
  EXPECT_EQ(reportsOf(page, "dark:true"), 2u);
}

TEST(BrowserViewEngine, ThePageStaysAtOneHundredPercent) {
  BridgePage page({});
  page.load(kReportingPage);
  focusWindow(page);
  WebKitWebView* view = page.webView();
  // Measured rather than assumed to be 1, since the device pixel ratio depends on the display's
  // scale. The later checks compare against this pair.
  const auto scale = page.run("return [window.devicePixelRatio, window.visualViewport.scale];");
  ASSERT_OK(scale);

  webkit_web_view_set_zoom_level(view, 2.0);
  // Read with no wait in between, so the level has to be back at 1.0 by the time the setter
  // returns.
  EXPECT_EQ(webkit_web_view_get_zoom_level(view), 1.0);
  EXPECT_EQ(*page.run("return [window.devicePixelRatio, window.visualViewport.scale];"), *scale);

  struct Gesture {
    std::vector<std::string> xdotool;
    const char* report;  // what the page sees of it
  };
  const e2e::Point centre =
      rootPoint(GTK_WIDGET(view), gtk_widget_get_allocated_width(GTK_WIDGET(view)) / 2,
                gtk_widget_get_allocated_height(GTK_WIDGET(view)) / 2);
  const std::vector<std::string> moveToCentre = {"mousemove", std::to_string(centre.x),
                                                 std::to_string(centre.y)};
  // X delivers wheel turns as clicks of button 4 (up) and button 5 (down). Ctrl is pressed and
  // released around the click in the same xdotool run, so it is not left held for the next
  // gesture.
  auto wheel = [&](const char* button) {
    std::vector<std::string> args = moveToCentre;
    args.insert(args.end(), {"keydown", "ctrl", "click", button, "keyup", "ctrl"});
    return args;
  };
  // The reports are the prefix "C-" followed by the key or the sign of the turn: ctrl+minus gives
  // "key:C--", and a turn upwards, whose deltaY is negative, gives "wheel:C--1". The keypad keys
  // report the same text as their main-keyboard twins, so the loop below counts reports instead of
  // looking for a first one.
  const Gesture gestures[] = {
      {{"key", "--clearmodifiers", "ctrl+plus"}, "key:C-+"},
      {{"key", "--clearmodifiers", "ctrl+equal"}, "key:C-="},
      {{"key", "--clearmodifiers", "ctrl+KP_Add"}, "key:C-+"},
      {{"key", "--clearmodifiers", "ctrl+minus"}, "key:C--"},
      {{"key", "--clearmodifiers", "ctrl+KP_Subtract"}, "key:C--"},
      {wheel("4"), "wheel:C--1"},
      {wheel("5"), "wheel:C-1"},
  };
  for (const auto& gesture : gestures) {
    SCOPED_TRACE(gesture.report);
    const std::size_t before = reportsOf(page, gesture.report);
    ASSERT_OK(xdotool(gesture.xdotool));
    // The engine acts on what the page left alone only after the page has seen it; the key
    // after it is seen once the gesture is fully handled.
    ASSERT_TRUE(waitForReport(page, gesture.report, before + 1));
    const std::size_t sentinels = reportsOf(page, "key:x");
    ASSERT_OK(xdotool({"key", "--clearmodifiers", "x"}));
    ASSERT_TRUE(waitForReport(page, "key:x", sentinels + 1));
    EXPECT_EQ(webkit_web_view_get_zoom_level(view), 1.0);
    EXPECT_EQ(*page.run("return [window.devicePixelRatio, window.visualViewport.scale];"), *scale);
  }
}

// The stock actions of the context menu a right click at `point` (in the view) brings up, as
// the shell leaves it. The menu is seen, not popped up, so that it holds no pointer grab.
std::vector<WebKitContextMenuAction> contextMenuAt(BridgePage& page, int x, int y,
                                                   std::vector<std::string>* labels = nullptr) {
  struct Menu {
    bool shown = false;
    std::vector<WebKitContextMenuAction> actions;
    std::vector<std::string> labels;
  } menu;
  WebKitWebView* view = page.webView();
  // GObject runs handlers in the order they were connected, so this one sees the menu after
  // earlier handlers have changed it. It writes into `menu` on this stack frame through the data
  // pointer.
  const gulong handler = g_signal_connect(
      view, "context-menu",
      G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* contextMenu, GdkEvent*,
                     WebKitHitTestResult*, gpointer data) -> gboolean {
        auto* seen = static_cast<Menu*>(data);
        for (GList* item = webkit_context_menu_get_items(contextMenu); item; item = item->next) {
          auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
          // Separators have no stock action and are recorded as
          // WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION. They are kept in the list so that callers can
          // check where they stand.
          seen->actions.push_back(webkit_context_menu_item_get_stock_action(entry));
          // The engine keeps an entry's label only on its GtkAction.
          G_GNUC_BEGIN_IGNORE_DEPRECATIONS
          GtkAction* action = webkit_context_menu_item_get_action(entry);
          // An entry without a label still adds an empty string below, so that `labels` and
          // `actions` stay in step and an index into one is valid for the other.
          const char* label = action != nullptr ? gtk_action_get_label(action) : nullptr;
          G_GNUC_END_IGNORE_DEPRECATIONS
          seen->labels.push_back(label != nullptr ? label : "");
        }
        seen->shown = true;
        return TRUE;
      }),
      &menu);
  const e2e::Point at = rootPoint(GTK_WIDGET(view), x, y);
  // An ASSERT macro returns without a value and cannot be used in a function that returns a
  // vector. If the click fails, the test is marked as failed and the wait below still runs.
  EXPECT_OK(xdotool({"mousemove", std::to_string(at.x), std::to_string(at.y), "click", "3"}));
  page.waitFor([&] { return menu.shown; }, "the context menu");
  // Must happen before returning: the view outlives this call while `menu` does not, and a later
  // right click would write through a dangling pointer. It also keeps a second call from filling
  // two menus.
  g_signal_handler_disconnect(view, handler);
  if (labels != nullptr) *labels = menu.labels;
  return menu.actions;
}

TEST(BrowserViewEngine, DeveloperToolsCannotBeOpened) {
  BridgePage page({});
  page.load(kReportingPage);
  focusWindow(page);
  WebKitWebView* view = page.webView();
  EXPECT_FALSE(webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view)));
  GList* toplevels = gtk_window_list_toplevels();
  // GTK returns a list the caller frees, while the windows in it still belong to GTK; hence
  // g_list_free without touching the elements. An inspector in a window of its own would raise
  // this number.
  const guint windowsBefore = g_list_length(toplevels);
  g_list_free(toplevels);

  for (const char* keys : {"F12", "ctrl+shift+i", "ctrl+shift+c", "ctrl+shift+j"}) {
    SCOPED_TRACE(keys);
    const std::size_t sentinels = reportsOf(page, "key:x");
    // The plain "x" goes out in the same run, right after the shortcut. Once the page reports it,
    // the shortcut before it has been delivered, and the checks after the loop are not made too
    // early.
    ASSERT_OK(xdotool({"key", "--clearmodifiers", keys, "x"}));
    ASSERT_TRUE(waitForReport(page, "key:x", sentinels + 1));
  }
  toplevels = gtk_window_list_toplevels();
  EXPECT_EQ(g_list_length(toplevels), windowsBefore);
  g_list_free(toplevels);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
  // The inspector object exists whether or not the tools are open. It has a web view only once its
  // own page has been loaded, so null means that none of the shortcuts opened it.
  EXPECT_EQ(webkit_web_inspector_get_web_view(inspector), nullptr);
  EXPECT_FALSE(webkit_web_inspector_is_attached(inspector));

  // The default context menu is there, without an entry that inspects the page.
  const auto actions = contextMenuAt(page, 40, 40);
  // Without this, the count of zero below would also hold for a menu that was never filled.
  EXPECT_FALSE(actions.empty());
  EXPECT_EQ(std::count(actions.begin(), actions.end(), WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT),
            0);
}

TEST(BrowserViewEngine, LinkAndImageMenusOfferNoNewWindowButKeepTheirCopyEntries) {
  BridgePage page({});
  // A 1x1 PNG, stretched so that a click finds it.
  page.load(
      R"(<body style="margin: 0">
    <a href="/elsewhere" style="display: block; height: 100px; font-size: 60px">a link</a>
    <img style="display: block; width: 100px; height: 100px" src="data:image/png;base64,)"
      R"(iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M/wHwAEBgIApD5fRAAAAABJRU5ErkJggg==">
    <p style="font-size: 30px">Some text to select.</p></body>)");
  focusWindow(page);
  using Actions = std::vector<WebKitContextMenuAction>;
  auto has = [](const Actions& actions, WebKitContextMenuAction action) {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
  };
  // With no body margin the link covers the heights 0 to 100 and the image 100 to 200, so y = 50
  // hits the first and y = 150 the second. Changing the sizes in the markup means changing these
  // points too.
  const Actions link = contextMenuAt(page, 30, 50);
  EXPECT_TRUE(has(link, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK));
  EXPECT_TRUE(has(link, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD));
  EXPECT_FALSE(has(link, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW));

  std::vector<std::string> imageLabels;
  const Actions image = contextMenuAt(page, 50, 150, &imageLabels);
  EXPECT_TRUE(has(image, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD));
  // The image is saved without a question where to, and its entry says no more than that.
  const auto save =
      std::find(image.begin(), image.end(), WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK);
  ASSERT_NE(save, image.end());
  // The position of the save entry among the actions is also its position among the labels, as
  // contextMenuAt adds to both for each entry.
  EXPECT_EQ(imageLabels[static_cast<std::size_t>(save - image.begin())], "Save Image");
  EXPECT_TRUE(has(image, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD));
  EXPECT_FALSE(has(image, WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW));

  // No menu starts or ends with a separator, or holds two in a row.
  for (const Actions& menu : {link, image}) {
    // front() and back() are undefined on an empty vector, so this has to stop the test first.
    ASSERT_FALSE(menu.empty());
    EXPECT_NE(menu.front(), WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION);
    EXPECT_NE(menu.back(), WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION);
    // Two neighbours count only if both are separators. Equal neighbours of another kind are not
    // what this looks for.
    EXPECT_EQ(std::adjacent_find(menu.begin(), menu.end(),
                                 [](auto a, auto b) {
                                   return a == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION && a == b;
                                 }),
              menu.end());
  }
}

// The widget named `name` in the tree under `widget`, or null.
GtkWidget* widgetNamed(GtkWidget* widget, const char* name) {
  // Searches depth first, the widget itself before its children, and returns the first match. GTK
  // gives a widget without a name its class name, such as "GtkLabel", so `name` should be one that
  // was set on purpose.
  if (g_strcmp0(gtk_widget_get_name(widget), name) == 0) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  // GTK allocates the list but not the widgets in it. g_autoptr frees the list on both ways out,
  // including the early return from inside the loop.
  g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* child = children; child != nullptr; child = child->next) {
    if (GtkWidget* found = widgetNamed(GTK_WIDGET(child->data), name)) return found;
  }
  return nullptr;
}

GtkWidget* windowWidget(BridgePage& page, const char* name) {
  return widgetNamed(GTK_WIDGET(page.window().gtkWindow()), name);
}

// A bar that is not in the widget tree counts as not shown, so this can be asked before the first
// Ctrl+F. gtk_widget_is_visible also looks at the parents, so a bar inside a hidden container is
// not shown either.
bool findBarShown(BridgePage& page) {
  GtkWidget* bar = windowWidget(page, "find-bar");
  return bar != nullptr && gtk_widget_is_visible(bar);
}

std::string findCount(BridgePage& page) {
  GtkWidget* count = windowWidget(page, "find-count");
  return count != nullptr ? gtk_label_get_text(GTK_LABEL(count)) : "<no count>";
}

// The window as the screen shows it once it stops changing. After the view changes size (the
// find bar takes a row from it) the engine draws the new size some frames later; a picture
// taken before that shows the old one out of place.
Result<e2e::ArgbImage> settledWindowPicture(BridgePage& page) {
  GtkWidget* window = GTK_WIDGET(page.window().gtkWindow());
  const e2e::Point origin = rootPoint(window, 0, 0);
  auto screen = e2e::XQueries::connect(std::getenv("DISPLAY"));
  if (!screen) return screen.error();
  const e2e::Rect area{origin.x, origin.y, gtk_widget_get_allocated_width(window),
                       gtk_widget_get_allocated_height(window)};
  auto picture = (*screen)->capture(area);
  // Returns as soon as two captures in a row are equal. After 20 pauses of 150 ms, about three
  // seconds, it gives back the last picture even if the window is still changing, such as with a
  // blinking caret. A failed capture ends the loop and is returned as the error.
  for (int attempt = 0; picture && attempt < 20; ++attempt) {
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    // A plain sleep would block the thread that runs the GTK main loop, and the view could not
    // draw the frame this is waiting for.
    page.waitFor([&] { return std::chrono::steady_clock::now() >= later; }, "a pause");
    auto next = (*screen)->capture(area);
    if (!next || *next == *picture) return next;
    picture = std::move(next);
  }
  return picture;
}

// Left as `<name>.png` for people to look at.
void saveWindowPicture(BridgePage& page, const std::string& name) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const char* build = std::getenv("MAROVEL_BINARY_DIR");
  const std::filesystem::path folder = std::filesystem::path(build != nullptr ? build : ".") /
                                       "test-output" /
                                       (std::string(test->test_suite_name()) + "." + test->name());
  std::filesystem::create_directories(folder);
  auto picture = settledWindowPicture(page);
  // Returns from this helper only: the test is marked as failed, but its remaining steps still
  // run.
  ASSERT_OK(picture);
  ASSERT_OK(e2e::writeArgbAsPng(*picture, folder / (name + ".png")));
}

// Three matches of "ship" in three cases, each in a paragraph of its own, and a report of
// every key the page sees.
constexpr char kFindPage[] = R"(<body style="font-size: 40px">
<p id="first">Ship</p><p id="second">the ship</p><p id="third">SHIP ahoy</p>
<script>
  addEventListener('keydown', (e) => window.ipc.postMessage('key:' + (e.ctrlKey ? 'C-' : '') + e.key));
</script></body>)";

// Gives the id of the paragraph and the selected text, or null when nothing is selected. The
// anchor of a match is a text node, so its parent element is the paragraph. The text keeps the
// page's own case, which tells the three matches apart.
Result<json> selectedParagraph(BridgePage& page) {
  return page.run(R"(
    const selection = getSelection();
    if (selection.rangeCount === 0 || selection.isCollapsed) return null;
    return [selection.anchorNode.parentElement.id, selection.toString()];)");
}

TEST(BrowserViewEngine, TheFindBarCountsStepsAroundAndGivesTheKeyboardBack) {
  BridgePage page({});
  page.load(kFindPage);
  focusWindow(page);
  ASSERT_FALSE(findBarShown(page));

  ASSERT_OK(xdotool({"key", "--clearmodifiers", "ctrl+f"}));
  ASSERT_TRUE(page.waitFor([&] { return findBarShown(page); }, "the find bar"));
  GtkWidget* field = windowWidget(page, "find-field");
  // Typing before the field has the focus would send the first letters to the page and leave the
  // search text incomplete.
  ASSERT_TRUE(page.waitFor([&] { return gtk_widget_has_focus(field) != FALSE; },
                           "the search field to have the keyboard"));
  // None of the paragraphs spells the word this way, so a count of 3 shows that the search ignores
  // case.
  ASSERT_OK(xdotool({"type", "--delay", "20", "sHiP"}));
  ASSERT_TRUE(page.waitFor([&] { return findCount(page) == "1 of 3"; }, "\"1 of 3\""))
      << findCount(page);
  EXPECT_EQ(*selectedParagraph(page), json({"first", "Ship"}));
  saveWindowPicture(page, "find-bar");

  struct Step {
    const char* keys;
    const char* count;
    const char* paragraph;
    const char* text;
  };
  // The steps are chained: each starts at the match the one before left. Return goes from 1 to 2
  // to 3 and wraps around to 1; shift+Return wraps from 1 back to 3. The F3 and ctrl+g pairs then
  // cross the same boundary in both directions. Inserting a step changes what those after it must
  // expect.
  const Step steps[] = {
      {"Return", "2 of 3", "second", "ship"}, {"Return", "3 of 3", "third", "SHIP"},
      {"Return", "1 of 3", "first", "Ship"},  {"shift+Return", "3 of 3", "third", "SHIP"},
      {"F3", "1 of 3", "first", "Ship"},      {"shift+F3", "3 of 3", "third", "SHIP"},
      {"ctrl+g", "1 of 3", "first", "Ship"},  {"ctrl+shift+g", "3 of 3", "third", "SHIP"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.keys);
    ASSERT_OK(xdotool({"key", "--clearmodifiers", step.keys}));
    ASSERT_TRUE(page.waitFor([&] { return findCount(page) == step.count; }, step.count))
        << findCount(page);
    const json expected = {step.paragraph, step.text};
    // Polled apart from the count, because the label belongs to the window and the selection to
    // the page, and one may change before the other.
    EXPECT_TRUE(page.waitFor([&] { return *selectedParagraph(page) == expected; },
                             std::string("the match in ") + step.paragraph))
        << selectedParagraph(page)->dump();
  }

  ASSERT_OK(xdotool({"key", "--clearmodifiers", "Escape"}));
  ASSERT_TRUE(page.waitFor([&] { return !findBarShown(page); }, "the find bar to close"));
  // The page has the keyboard again: the next key reaches it.
  const std::size_t sentinels = reportsOf(page, "key:x");
  ASSERT_OK(xdotool({"key", "--clearmodifiers", "x"}));
  EXPECT_TRUE(waitForReport(page, "key:x", sentinels + 1));
  // Checked only after the later "x" has arrived. An Escape that had gone to the page would have
  // been reported before it.
  EXPECT_EQ(reportsOf(page, "key:Escape"), 0u) << "Escape was the find bar's";
}

TEST(BrowserViewEngine, APageThatTakesCtrlFKeepsIt) {
  BridgePage page({});
  page.load(R"(<body><p>ship</p><script>
    addEventListener('keydown', (e) => {
      if (e.ctrlKey && e.key === 'f') { e.preventDefault(); window.ipc.postMessage('own-find'); }
      if (e.key === 'x') window.ipc.postMessage('key:x');
    });
  </script></body>)");
  focusWindow(page);
  // Both keys go out in one run, so "x" follows Ctrl+F directly and marks the point where it has
  // been dealt with.
  ASSERT_OK(xdotool({"key", "--clearmodifiers", "ctrl+f", "x"}));
  ASSERT_TRUE(waitForReport(page, "own-find"));
  // By the time the key after it arrives, the engine is done with Ctrl+F.
  ASSERT_TRUE(waitForReport(page, "key:x"));
  EXPECT_FALSE(findBarShown(page));
}

TEST(BrowserViewEngine, AMisspeltWordIsMarkedAndItsMenuOffersSuggestions) {
  BridgePage page({});
  page.load(R"(<body style="margin: 0">
    <textarea id="note" style="width: 600px; height: 120px; font-size: 40px"></textarea></body>)");
  focusWindow(page);
  WebKitWebView* view = page.webView();
  // The dictionaries wait for the user's first key or click.
  WebKitWebContext* context = webkit_web_view_get_context(view);
  // Together with the same check after the click, this shows that the click is what turns spell
  // checking on. Input sent to the view before this line would spoil it.
  EXPECT_FALSE(webkit_web_context_get_spell_checking_enabled(context));
  const e2e::Point field = rootPoint(GTK_WIDGET(view), 300, 60);
  ASSERT_OK(xdotool({"mousemove", std::to_string(field.x), std::to_string(field.y), "click", "1"}));
  ASSERT_TRUE(page.waitFor([&] { return *page.run("return document.activeElement.id;") == "note"; },
                           "the text field to have the keyboard"));
  EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(context));
  // The checker looks at a word once the caret has left it.
  ASSERT_OK(xdotool({"type", "--delay", "20", "wnat cargo "}));
  ASSERT_TRUE(page.waitFor([&] { return *page.run("return note.value;") == "wnat cargo "; },
                           "the typed text"));
  // Taken before the menu: the click puts the caret back into the word, and a word being
  // edited is not marked.
  saveWindowPicture(page, "misspelt-word");
  // The text area starts at the view's corner and its text is 40px high, so (40, 40) falls on
  // "wnat", the first word. The engine offers spelling entries only for a misspelt word under the
  // pointer.
  const auto menu = contextMenuAt(page, 40, 40);
  EXPECT_NE(std::find(menu.begin(), menu.end(), WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS),
            menu.end());
  EXPECT_NE(std::find(menu.begin(), menu.end(), WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING),
            menu.end());
}

// The parent's script calls the child's `ipc` through contentWindow, which works because a srcdoc
// frame shares its parent's origin. The call has to throw, and the empty message list at the end
// shows that nothing got through despite the refusal.
TEST(BrowserViewEngine, ChildFramesGetARefusingWindowIpcAndNoneOfTheBridge) {
  BridgePage page({});
  page.load(R"(<iframe srcdoc="<p>child</p>"></iframe>)");
  const auto frames = page.run(R"(
    const child = document.querySelector('iframe').contentWindow;
    let refusal = null;
    try { child.ipc.postMessage('from the child'); } catch (e) { refusal = e.message; }
    return {
      child: [typeof child.ipc, Object.isFrozen(child.ipc), typeof child.__SHELL_INTERNALS__],
      refusal,
      top: [typeof window.ipc.postMessage, typeof window.__SHELL_INTERNALS__.invoke],
    };
  )");
  ASSERT_OK(frames);
  EXPECT_EQ((*frames)["child"], json({"object", true, "undefined"}));
  EXPECT_EQ((*frames)["refusal"], "only the top-level document can post to the shell");
  EXPECT_EQ((*frames)["top"], json({"function", "function"}));
  EXPECT_TRUE(page.postedMessages.empty());
}

// A window of this process from which a user drags one thing: a file, or a piece of text.
class DragSource {
 public:
  enum class Offers { File, Text };

  // For File, `data` must already be a URI; for Text it is the text itself. The signal handlers
  // keep `this`, so the object must stay where it is and outlive its window, which the destructor
  // destroys.
  DragSource(Offers offers, std::string data) : offers_(offers), data_(std::move(data)) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(window_, 160, 160);
    gtk_window_move(window_, 0, 0);  // beside the main window, which sits in the middle
    area_ = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window_), area_);
    GtkTargetEntry target{
        const_cast<gchar*>(offers == Offers::File ? "text/uri-list" : "text/plain"), 0, 0};
    // GTK copies the target table, so the local entry may go out of scope. The offered type
    // decides how the receiving side treats the drag.
    gtk_drag_source_set(area_, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(area_, "drag-data-get", G_CALLBACK(onDataGet), this);
    g_signal_connect(area_, "drag-begin",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer self) {
                       static_cast<DragSource*>(self)->began = true;
                     }),
                     this);
    g_signal_connect(area_, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer self) {
                       static_cast<DragSource*>(self)->ended = true;
                     }),
                     this);
    gtk_widget_show_all(GTK_WIDGET(window_));
  }
  ~DragSource() { gtk_widget_destroy(GTK_WIDGET(window_)); }
  DragSource(const DragSource&) = delete;
  DragSource& operator=(const DragSource&) = delete;

  GtkWidget* area() const { return area_; }
  bool mapped() const {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(window_));
    return window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_WITHDRAWN) == 0;
  }

  // Set by GTK's signals while the main loop runs, and polled by drag(). They are not reset, so
  // one source serves one drag.
  bool began = false;
  bool ended = false;

 private:
  // GTK calls this when the receiving side asks for the data, not when the drag starts, so `data_`
  // has to stay unchanged until the drag ends.
  static void onDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                        gpointer self) {
    auto* source = static_cast<DragSource*>(self);
    if (source->offers_ == Offers::Text) {
      gtk_selection_data_set_text(data, source->data_.c_str(), -1);
      return;
    }
    gchar* uris[] = {const_cast<gchar*>(source->data_.c_str()), nullptr};
    gtk_selection_data_set_uris(data, uris);
  }

  Offers offers_;
  std::string data_;
  GtkWindow* window_ = nullptr;
  GtkWidget* area_ = nullptr;
};

std::vector<std::string> moveTo(e2e::Point point) {
  return {"mousemove", std::to_string(point.x), std::to_string(point.y)};
}

// One move of the pointer during a drag, and what it must have caused before the next one.
struct DragStep {
  e2e::Point to;
  std::function<bool()> caused;
  const char* what;
};

// Presses the first button on the source, moves past the drag threshold, takes the steps and
// lets go. Each step waits for what it causes: the drag protocol needs answers from both ends
// between moves.
void drag(BridgePage& page, DragSource& source, const std::vector<DragStep>& steps) {
  // A press on a window that is not mapped yet would land on whatever lies beneath it, and no drag
  // would begin.
  ASSERT_TRUE(page.waitFor([&] { return source.mapped(); }, "the drag source to be mapped"));
  const e2e::Point start = rootPoint(source.area(), 40, 40);
  auto press = moveTo(start);
  press.insert(press.end(), {"mousedown", "1"});
  ASSERT_OK(xdotool(press));
  // A step that fails must not leave the button held for the tests after it on this display.
  struct Release {
    // The failing ASSERT macros below return early, and this destructor then lets go of the
    // button. On the normal way out the flag is cleared just before the final mouseup, so the
    // button is not released twice.
    bool pressed = true;
    ~Release() {
      if (pressed) (void)xdotool({"mouseup", "1"});
    }
  } release;
  // 30 pixels each way is well beyond GTK's default drag threshold of 8, and from (40, 40) it is
  // still inside the source's window of 160 by 160.
  ASSERT_OK(xdotool(moveTo({start.x + 30, start.y + 30})));
  ASSERT_TRUE(page.waitFor([&] { return source.began; }, "the drag to begin"));
  for (const auto& step : steps) {
    ASSERT_OK(xdotool(moveTo(step.to)));
    ASSERT_TRUE(page.waitFor(step.caused, step.what));
  }
  release.pressed = false;
  ASSERT_OK(xdotool({"mouseup", "1"}));
  // Returning earlier would let the caller destroy the source while GTK is still finishing the
  // drag with it.
  ASSERT_TRUE(page.waitFor([&] { return source.ended; }, "the drag to end"));
}

enum class DragKind { Enter, Over, Drop, Leave, None };

DragKind dragKindOf(const WindowEvent& event) {
  if (std::holds_alternative<window_events::DragEnter>(event)) return DragKind::Enter;
  if (std::holds_alternative<window_events::DragOver>(event)) return DragKind::Over;
  if (std::holds_alternative<window_events::DragDrop>(event)) return DragKind::Drop;
  if (std::holds_alternative<window_events::DragLeave>(event)) return DragKind::Leave;
  return DragKind::None;
}

// The drag reports in order, with repeated overs counted once.
std::vector<DragKind> dragReports(const BridgePage& page) {
  std::vector<DragKind> kinds;
  for (const auto& event : page.windowEvents) {
    const DragKind kind = dragKindOf(event);
    if (kind == DragKind::None) continue;
    // Compares with the last kind kept, so events that are not about drags do not break up a run.
    // Enter, Over, Over, Over, Drop becomes Enter, Over, Drop. How many overs one move causes is
    // not fixed, so the tests cannot rely on the number.
    if (kind == DragKind::Over && !kinds.empty() && kinds.back() == DragKind::Over) continue;
    kinds.push_back(kind);
  }
  return kinds;
}

template <typename Event>
bool reported(const BridgePage& page) {
  return !eventsOf<Event>(page).empty();
}

// A path that needs escaping in a URI, with letters beyond ASCII.
std::string draggedFilePath() {
  // In a URI the space becomes %20 and "#" becomes %23; left as it is, "#" would start a fragment
  // and cut the path short. This only builds the name and creates no file.
  return std::string(g_get_home_dir()) + "/Charter party #7 – Ävik.pdf";
}

std::string fileUri(const std::string& path) {
  // g_filename_to_uri accepts only absolute paths, which the home directory in front provides. The
  // C string is copied into the result before g_autofree releases it.
  g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  return uri;
}

TEST(BrowserViewEngine, AFileDroppedOnTheViewIsReportedWithItsPathAndNeverOpened) {
  BridgePage page({});
  page.load(kReportingPage);
  GtkWidget* view = GTK_WIDGET(page.webView());
  const std::string path = draggedFilePath();
  DragSource source(DragSource::Offers::File, fileUri(path));

  drag(page, source,
       {{rootPoint(view, 300, 200), [&] { return reported<window_events::DragEnter>(page); },
         "the drag to enter the view"},
        {rootPoint(view, 340, 260), [&] { return reported<window_events::DragOver>(page); },
         "the drag to move over the view"}});
  // The end of the drag on the source's side and the report on the window's side are separate
  // events, so the drop gets a wait of its own.
  ASSERT_TRUE(page.waitFor([&] { return reported<window_events::DragDrop>(page); },
                           "the drop to be reported"));

  EXPECT_EQ(dragReports(page),
            (std::vector<DragKind>{DragKind::Enter, DragKind::Over, DragKind::Drop}));
  const auto entered = eventsOf<window_events::DragEnter>(page);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0].paths, std::vector<std::string>{path});
  // The pointer was moved to rootPoint(view, 300, 200), and the report must give (300, 200) again:
  // positions are relative to the view, not to the screen. The drop below carries the point of the
  // last move, where the button was released.
  EXPECT_EQ(entered[0].position.x, 300);
  EXPECT_EQ(entered[0].position.y, 200);
  const auto dropped = eventsOf<window_events::DragDrop>(page);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].paths, std::vector<std::string>{path});
  EXPECT_EQ(dropped[0].position.x, 340);
  EXPECT_EQ(dropped[0].position.y, 260);
  // Still the same document, which never saw the drag.
  EXPECT_EQ(*page.run("return window.firstDocument === true;"), true);
  EXPECT_EQ(reportsOf(page, "page-dragenter") + reportsOf(page, "page-drop"), 0u);
}

TEST(BrowserViewEngine, AFileDraggedAcrossTheViewAndOutIsReportedAsLeaving) {
  BridgePage page({});
  page.load(kReportingPage);
  GtkWidget* view = GTK_WIDGET(page.webView());
  DragSource source(DragSource::Offers::File, fileUri(draggedFilePath()));

  drag(page, source,
       {{rootPoint(view, 300, 200), [&] { return reported<window_events::DragEnter>(page); },
         "the drag to enter the view"},
        {rootPoint(view, 340, 260), [&] { return reported<window_events::DragOver>(page); },
         "the drag to move over the view"},
        {rootPoint(source.area(), 20, 20), [&] { return reported<window_events::DragLeave>(page); },
         "the drag to leave the view"}});

  // The last step ends over the source's own window, so the button is released outside the view.
  // The list must therefore end with Leave and hold no Drop.
  EXPECT_EQ(dragReports(page),
            (std::vector<DragKind>{DragKind::Enter, DragKind::Over, DragKind::Leave}));
}

TEST(BrowserViewEngine, DraggedTextIsLeftToThePageAndReportsNothing) {
  BridgePage page({});
  page.load(kReportingPage);
  GtkWidget* view = GTK_WIDGET(page.webView());
  DragSource source(DragSource::Offers::Text, "Laytime 72 hours SHINC");

  drag(page, source,
       {{rootPoint(view, 300, 200), [&] { return reportsOf(page, "page-dragenter") > 0; },
         "the page to see the drag"}});

  // drag() has already waited for the page to see the drag and for the drag to end, so the list is
  // empty because text is not reported, not because the drag never arrived.
  EXPECT_TRUE(dragReports(page).empty());
  EXPECT_EQ(*page.run("return window.firstDocument === true;"), true);
}

}  // namespace
}  // namespace marovel
