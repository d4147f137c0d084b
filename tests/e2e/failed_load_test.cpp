// The failed-load screen of the real program: what it says, how it looks in light and dark, and
// how the page comes back, by itself and at the user's click.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/app_test.h"
#include "tests/support/loopback_http.h"

namespace marovel::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

double luminance(std::uint32_t pixel) {
  const double r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255.0;
}

double meanLuminance(const ArgbImage& image) {
  double sum = 0;
  for (auto pixel : image.pixels) sum += luminance(pixel);
  return image.pixels.empty() ? 0 : sum / static_cast<double>(image.pixels.size());
}

class FailedLoadTest : public AppTest {
 protected:
  // GTK's own settings file in the test home: the desktop prefers dark.
  void preferDark() {
    std::filesystem::create_directories(home().configHome() / "gtk-3.0");
    std::ofstream(home().configHome() / "gtk-3.0" / "settings.ini")
        << "[Settings]\ngtk-application-prefer-dark-theme=true\n";
  }

  std::string startAddress() const {
    return "http://127.0.0.1:" + std::to_string(kTestServicePort) + "/login";
  }
};

// Milliseconds between two moments, for the figures the tests print.
long long millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

TEST_F(FailedLoadTest, RefusedConnectionsShowTheScreenAndThePageComesBackByItself) {
  stopService();
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  // The first three attempts fail, 2 s and 4 s apart; each line is taken as it comes.
  const std::string failure = "Marovel Pelto cannot reach the service: " + startAddress();
  std::vector<Clock::time_point> failedAt;
  for (const char* wait : {"trying again in 2 s", "trying again in 4 s", "trying again in 8 s"}) {
    auto line =
        (*app)->waitForErrorLine(failure, static_cast<int>(failedAt.size()) + 1, kDefaultWait);
    ASSERT_OK(line);
    failedAt.push_back(Clock::now());
    EXPECT_THAT(*line, HasSubstr("(Could not connect to 127.0.0.1: Connection refused)"));
    EXPECT_THAT(*line, HasSubstr(wait));
  }

  auto shot = waitForScreenButton(*window, kLightScreenButton, "failed-load-light");
  ASSERT_OK(shot);
  EXPECT_GT(meanLuminance(shot->image), 0.75) << "a light window shows a light screen";
  EXPECT_EQ(x().title(*window), kAppTitle);

  // The service comes back; nobody touches the program.
  ASSERT_OK(startService());
  auto login = service().waitForReport("login", std::chrono::seconds(30));
  ASSERT_OK(login) << diagnostics(**app);
  const auto loadedAt = Clock::now();
  auto loaded = (*app)->waitForErrorLine("Loaded " + startAddress() + " again after 3 attempts", 1,
                                         kDefaultWait);
  EXPECT_OK(loaded);
  const std::string errors = (*app)->standardError();
  EXPECT_THAT(errors, HasSubstr("Trying " + startAddress() + " again (after 8 s)"));
  EXPECT_THAT(errors, Not(HasSubstr("asked by the user")));
  std::cout << "retry timings: failure 1 to 2 took "
            << millisecondsBetween(failedAt[0], failedAt[1]) << " ms (wait 2 s), 2 to 3 "
            << millisecondsBetween(failedAt[1], failedAt[2])
            << " ms (wait 4 s), failure 3 to the page "
            << millisecondsBetween(failedAt[2], loadedAt) << " ms (wait 8 s)\n";
  EXPECT_OK(closeAndWait(**app, *window));
}

TEST_F(FailedLoadTest, TryAgainLoadsAtOnceAndTheScreenFollowsADarkWindow) {
  preferDark();
  stopService();
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  auto shot = waitForScreenButton(*window, kDarkScreenButton, "failed-load-dark");
  ASSERT_OK(shot);
  EXPECT_LT(meanLuminance(shot->image), 0.25) << "a dark window shows a dark screen";

  // Long before the next attempt is due, the service comes back and the user clicks.
  ASSERT_OK((*app)->waitForErrorLine("trying again in 8 s", 1, kDefaultWait));
  ASSERT_OK(startService());
  ASSERT_OK(x().activate(*window));
  const auto clickedAt = Clock::now();
  ASSERT_OK(clickAt(display(), shot->button));
  auto login = service().waitForReport("login");
  ASSERT_OK(login) << diagnostics(**app);
  std::cout << "click to page: " << millisecondsBetween(clickedAt, Clock::now()) << " ms\n";
  auto loaded =
      (*app)->waitForErrorLine("Loaded " + startAddress() + " again after", 1, kDefaultWait);
  ASSERT_OK(loaded);
  // The attempt that loaded it was the click's.
  const std::string errors = (*app)->standardError();
  const auto lastTry = errors.rfind("Trying ");
  ASSERT_NE(lastTry, std::string::npos);
  EXPECT_THAT(errors.substr(lastTry), HasSubstr("(asked by the user)"));
  EXPECT_TRUE((*login)["data"]["prefersDark"].get<bool>());
  EXPECT_OK(closeAndWait(**app, *window));
}

// A link to another site that cannot be reached: the screen names the site, tries nothing by
// itself, and its "Go back" returns to the desk page the link was on.
TEST_F(FailedLoadTest, AnotherSitesFailureNamesItAndGoesBackToThePageBefore) {
  const std::string site =
      "http://localhost:" + std::to_string(unusedLoopbackPort()) + "/charter-rates";
  ASSERT_OK(service().steerLoginTo("/step?name=desk&next=" + encodeQueryValue(site)));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_OK(service().waitForNthReport("desk", 1)) << diagnostics(**app);
  auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);
  ASSERT_OK(clickAt(display(), {client->x + client->width / 2, client->y + client->height / 2}));

  ASSERT_OK(
      (*app)->waitForErrorLine("Marovel Pelto cannot reach localhost: " + site, 1, kDefaultWait));
  auto shot = waitForScreenButton(*window, kLightScreenButton, "other-site-failed");
  ASSERT_OK(shot);
  // Try again has the focus; the next button is Go back.
  ASSERT_OK(x().activate(*window));
  ASSERT_OK(pressKeys(display(), "Tab"));
  ASSERT_OK(pressKeys(display(), "Return"));
  ASSERT_OK(service().waitForNthReport("desk", 2)) << "the desk page is back\n"
                                                   << diagnostics(**app);
  EXPECT_THAT((*app)->standardError(), Not(HasSubstr("Trying " + site)))
      << "another site is tried only when the user asks";
  EXPECT_OK(closeAndWait(**app, *window));
}

TEST_F(FailedLoadTest, AnUntrustedCertificateShowsItsScreenAndNoWayPast) {
  ASSERT_OK(startService(kTestServiceTlsPort));
  const std::string secure = service().secureUrl("/check?name=secure");
  ASSERT_OK(service().steerLoginTo(secure));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  const std::string failure = "The service's certificate is not valid: " + secure;
  auto first = (*app)->waitForErrorLine(failure, 1, kDefaultWait);
  ASSERT_OK(first) << diagnostics(**app);
  EXPECT_THAT(*first, HasSubstr("it is not signed by a trusted authority"));
  auto shot = waitForScreenButton(*window, kLightScreenButton, "certificate");
  ASSERT_OK(shot);

  // Trying again checks the certificate again, and fails the same way. The click comes just
  // after an attempt of the program's own, well before the next is due.
  ASSERT_OK((*app)->waitForErrorLine("trying again in 4 s", 1, kDefaultWait));
  ASSERT_OK(x().activate(*window));
  ASSERT_OK(clickAt(display(), shot->button));
  ASSERT_OK((*app)->waitForErrorLine("(asked by the user)", 1, kDefaultWait));
  auto again = (*app)->waitForErrorLine(failure, 3, kDefaultWait);
  ASSERT_OK(again);
  auto requests = service().requests();
  ASSERT_OK(requests);
  for (const auto& request : *requests) {
    EXPECT_THAT(request["target"].get<std::string>(), Not(HasSubstr("secure")))
        << "a page was served over the untrusted connection";
  }
  EXPECT_OK(closeAndWait(**app, *window));
}

TEST_F(FailedLoadTest, TheServicesOwnErrorPagesAreShownAsTheyCome) {
  ASSERT_OK(service().steerLoginTo("/status?code=503&name=unavailable&next=" +
                                   encodeQueryValue("/status?code=404&name=missing")));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  // Each page ran its own script, so the view showed it.
  ASSERT_OK(service().waitForReport("unavailable")) << diagnostics(**app);
  ASSERT_OK(service().waitForReport("missing")) << diagnostics(**app);
  EXPECT_EQ((*app)->standardError(), "");
  EXPECT_OK(closeAndWait(**app, *window));
}

}  // namespace
}  // namespace marovel::e2e
