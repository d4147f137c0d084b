// The failed-load screen in the shipped view glue: what the page holds, and what its button and
// the desktop's network reports set off.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "tests/support/bridge_page.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_http.h"
#include "tests/support/result_assertions.h"
#include "tests/support/x_queries.h"
#include "window/shell_pages.h"

namespace marovel {
namespace {

using nlohmann::json;
using testing::BridgePage;
using ::testing::HasSubstr;

// Looks through the lines gathered since the page was made, so a match may come from an earlier
// load. Use it to ask whether something has happened at all; to ask whether it has happened again,
// count with linesWith.
bool linesContain(const BridgePage& page, const std::string& text) {
  return std::any_of(page.errorLines.begin(), page.errorLines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Loads an address that refuses connections and waits until the screen stands in its place.
std::string showScreen(BridgePage& page) {
  // The tests expect a refusal, so nothing may listen on this port; a live listener would turn the
  // failed load into an ordinary page.
  const std::string address =
      "http://127.0.0.1:" + std::to_string(e2e::unusedLoopbackPort()) + "/login";
  // This call only starts the load. The failure arrives later through the main loop, hence the
  // wait that follows.
  webkit_web_view_load_uri(page.webView(), address.c_str());
  page.waitFor(
      [&] {
        // The error line shows that the load failed, the address that the screen has taken its
        // place, and the loading flag that scripts can now run against a finished document. The
        // null check comes before the std::string is built, which must not be given a null
        // pointer.
        const char* uri = webkit_web_view_get_uri(page.webView());
        return linesContain(page, "cannot reach the service: " + address) && uri != nullptr &&
               std::string(uri) == kFailedLoadPageAddress &&
               !webkit_web_view_is_loading(page.webView());
      },
      "the failed-load screen");
  return address;
}

TEST(FailedLoadScreenEngine, TheScreenShowsTheFailureAndHoldsNothingOfTheBridge) {
  BridgePage page({});
  const std::string address = showScreen(page);
  // One script reads everything, so the values belong to one document; a retry between separate
  // runs could swap the screen under the test. An element missing from the page makes the script
  // throw instead of returning a value.
  auto seen = page.run(R"(return {
      heading: document.querySelector('h1').textContent,
      address: document.querySelector('.address').textContent,
      detail: document.querySelector('.detail').textContent,
      buttons: [...document.querySelectorAll('button, a, input')].map((e) => e.textContent),
      internals: typeof window.__SHELL_INTERNALS__,
      ipc: typeof window.ipc,
      scripts: document.scripts.length,
      nextTry: document.getElementById('next-try').textContent,
      html: document.documentElement.outerHTML,
      origin: location.origin,
    };)");
  ASSERT_OK(seen);
  EXPECT_EQ((*seen)["heading"], "Marovel Pelto cannot reach the service");
  EXPECT_EQ((*seen)["address"], address);
  EXPECT_THAT((*seen)["detail"].get<std::string>(), HasSubstr("Connection refused"));
  // The selector takes in links and inputs as well as buttons, so a further control of those kinds
  // would lengthen the list and fail here.
  EXPECT_EQ((*seen)["buttons"], json::array({"Try again"}));
  EXPECT_EQ((*seen)["internals"], "undefined");
  EXPECT_EQ((*seen)["ipc"], "undefined");
  EXPECT_EQ((*seen)["scripts"], 1) << "the countdown's, and nothing of the bridge";
  // The countdown runs: the page's policy lets its one script through by its hash.
  EXPECT_THAT((*seen)["nextTry"].get<std::string>(), ::testing::StartsWith("Trying again in "));
  const std::string first = (*seen)["nextTry"];
  // A different text from the first reading is enough, such as 1 s after 2 s. A run of the script
  // that fails counts as "not yet" and the polling goes on.
  EXPECT_TRUE(page.waitFor(
      [&] {
        auto now = page.run("return document.getElementById('next-try').textContent;");
        return now && *now != first;
      },
      "the countdown to count"));
  // outerHTML includes the text of inline scripts, so a key written into the countdown's script
  // would be found here too.
  EXPECT_EQ((*seen)["html"].get<std::string>().find(page.application().invokeKey()),
            std::string::npos);
}

// Counts lines, not occurrences: a line that holds the text twice adds one. This tells a second
// failure from the first, which linesContain cannot do.
int linesWith(const BridgePage& page, const std::string& text) {
  return static_cast<int>(
      std::count_if(page.errorLines.begin(), page.errorLines.end(),
                    [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

TEST(FailedLoadScreenEngine, ClickingTryAgainTriesTheAddressAtOnce) {
  BridgePage page({});
  const std::string address = showScreen(page);
  // The click comes just after the view's own first attempt, well before the next is due.
  const std::string failed = "cannot reach the service: " + address;
  // showScreen has already seen failure 1, so 2 is the view's own retry. No further attempt is due
  // for 4 s, which gives the exact comparison time to see that count.
  ASSERT_TRUE(page.waitFor([&] { return linesWith(page, failed) == 2; }, "the first attempt"));
  // The screen comes up afresh with the next wait; the click is for that one.
  ASSERT_TRUE(page.waitFor(
      [&] {
        // The optional chaining covers a moment when the document has no countdown element; the
        // result is then not a string and the wait goes on. The text "4 s" matches only before the
        // first tick, so nearly the whole wait is left for the click.
        auto counting = page.run("return document.getElementById('next-try')?.textContent;");
        return counting && counting->is_string() &&
               counting->get<std::string>().starts_with("Trying again in 4 s") &&
               !webkit_web_view_is_loading(page.webView());
      },
      "the screen with the next wait"));
  // Finds the button's centre relative to the view: a button at x = 100 that is 80 wide gives 140.
  auto box = page.run(R"(const r = document.querySelector('button').getBoundingClientRect();
      return [r.x + r.width / 2, r.y + r.height / 2];)");
  ASSERT_OK(box);
  GtkWidget* view = GTK_WIDGET(page.webView());
  GtkWidget* toplevel = gtk_widget_get_toplevel(view);
  gtk_window_present(GTK_WINDOW(toplevel));
  int x = 0, y = 0, originX = 0, originY = 0;
  // Two steps turn the view's coordinates into the screen's. With the centre at (400, 300), the
  // view 30 below the top of the toplevel and the toplevel at (100, 50), the click goes to (500,
  // 380). get<int>() drops half pixels.
  gtk_widget_translate_coordinates(view, toplevel, (*box)[0].get<int>(), (*box)[1].get<int>(), &x,
                                   &y);
  gdk_window_get_origin(gtk_widget_get_window(toplevel), &originX, &originY);
  // The X connection is a temporary that lives until the full expression ends, so its display is
  // still open while clickAt uses it.
  ASSERT_OK(e2e::clickAt(e2e::XQueries::connect(g_getenv("DISPLAY")).value()->display(),
                         {originX + x, originY + y}));
  EXPECT_TRUE(page.waitFor([&] { return linesContain(page, "(asked by the user)"); },
                           "the click to set off an attempt"));
  // The attempt runs its course: the address refuses again, under the same screen.
  EXPECT_TRUE(page.waitFor(
      [&] {
        // Three failures are the first load, the view's own retry and the click's attempt.
        return std::count_if(
                   page.errorLines.begin(), page.errorLines.end(), [&](const std::string& line) {
                     return line.find("cannot reach the service: " + address) != std::string::npos;
                   }) == 3;
      },
      "the attempt to fail"));
}

TEST(FailedLoadScreenEngine, TheNetworkComingBackTriesTheAddressAtOnce) {
  BridgePage page({});
  (void)showScreen(page);
  // Emits the signal by hand on the process-wide default monitor, so the machine's network is left
  // alone. TRUE is the signal's "network available" argument.
  g_signal_emit_by_name(g_network_monitor_get_default(), "network-changed", TRUE);
  // The logged reason is what counts here; the port still refuses, so the attempt itself cannot
  // succeed.
  EXPECT_TRUE(page.waitFor([&] { return linesContain(page, "(the network came back)"); },
                           "the network report to set off an attempt"));
}

}  // namespace
}  // namespace marovel
