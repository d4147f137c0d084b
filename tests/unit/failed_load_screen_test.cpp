/*
 * Checks how a load failure is turned into the words and choices of a screen. failedLoadScreen
 * speaks of the service, failedLoadScreenOfSite names another site's host, and
 * endedWebProcessScreen covers a page process that ended. All three return a FailedLoadScreen,
 * whose retriesByItself flag separates failures that are tried again unasked from those that wait
 * for the user. Headlines are compared exactly, advice by a telling fragment.
 */
#include "window/failed_load_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace marovel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(FailedLoadScreen, EachCauseHasItsPlainReasonAndOnlyUnshowableAddressesWaitForTheUser) {
  struct Case {
    LoadFailureCause cause;
    const char* reason;
    const char* advicePart;
    bool retriesByItself;
  };
  // UnsupportedAddress is the one row with false: trying the same address again would not make it
  // a page. Several causes share a headline, so the advice fragment is what tells them apart.
  const Case cases[] = {
      {LoadFailureCause::NameNotResolved, "Marovel Pelto cannot reach the service",
       "could not be looked up", true},
      {LoadFailureCause::ConnectionRefused, "Marovel Pelto cannot reach the service",
       "did not accept the connection", true},
      {LoadFailureCause::ConnectionLost, "Marovel Pelto cannot reach the service", "broken off",
       true},
      {LoadFailureCause::NetworkUnreachable, "Marovel Pelto cannot reach the service", "no route",
       true},
      {LoadFailureCause::TimedOut, "The service is not answering", "too long", true},
      {LoadFailureCause::CertificateInvalid, "The service's certificate is not valid",
       "identity it cannot confirm", true},
      {LoadFailureCause::SecureConnectionFailed,
       "Marovel Pelto cannot make a secure connection to the service", "secure connection", true},
      {LoadFailureCause::ProxyFailed, "Marovel Pelto cannot reach the proxy server", "proxy", true},
      {LoadFailureCause::UnsupportedAddress, "Marovel Pelto cannot open this address", "not a page",
       false},
      {LoadFailureCause::Other, "Marovel Pelto cannot reach the service", "could not be loaded",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const FailedLoadScreen screen =
        failedLoadScreen({c.cause, "https://desk.example.com/login", "engine text", {}});
    EXPECT_TRUE(isShownAsFailure(c.cause));
    EXPECT_EQ(screen.reason, c.reason);
    EXPECT_THAT(screen.advice, HasSubstr(c.advicePart));
    EXPECT_EQ(screen.address, "https://desk.example.com/login");
    EXPECT_EQ(screen.detail, "engine text");
    EXPECT_EQ(screen.button, ScreenButton::TryAgain);
    EXPECT_EQ(screen.retriesByItself, c.retriesByItself);
  }
  // A superseded load is not presented as a failure, which is why it has no row in the table.
  EXPECT_FALSE(isShownAsFailure(LoadFailureCause::Superseded));
}

TEST(FailedLoadScreen, AnotherSitesFailureNamesItsHostAndWaitsForTheUser) {
  struct Case {
    LoadFailureCause cause;
    const char* reason;
  };
  // The host takes the place of "the service" in the headline, except for ProxyFailed, where the
  // proxy is what could not be reached.
  const Case cases[] = {
      {LoadFailureCause::ConnectionRefused, "Marovel Pelto cannot reach charts.example.org"},
      {LoadFailureCause::TimedOut, "charts.example.org is not answering"},
      {LoadFailureCause::CertificateInvalid, "charts.example.org's certificate is not valid"},
      {LoadFailureCause::SecureConnectionFailed,
       "Marovel Pelto cannot make a secure connection to charts.example.org"},
      {LoadFailureCause::ProxyFailed, "Marovel Pelto cannot reach the proxy server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const FailedLoadScreen screen = failedLoadScreenOfSite(
        {c.cause, "https://charts.example.org/bdi", "engine text", {}}, "charts.example.org");
    EXPECT_EQ(screen.reason, c.reason);
    // The advice must not blame the service for a page of another site, so the wording needs its
    // own variant and not just a new headline.
    EXPECT_THAT(screen.advice, Not(HasSubstr("service")));
    // The same causes give true on the service's own screen, so the flag depends on whose page
    // failed and not just on the cause.
    EXPECT_FALSE(screen.retriesByItself);
    EXPECT_EQ(screen.detail, "engine text");
  }
}

TEST(FailedLoadScreen, ACertificateFailureNamesEveryProblemFound) {
  // With problems listed, a sentence built from them replaces the engine's text. The problems keep
  // their given order, joined by a comma and, before the last, by "and": three give "A, B and C",
  // one gives "A" alone.
  const FailedLoadScreen screen =
      failedLoadScreen({LoadFailureCause::CertificateInvalid,
                        "https://127.0.0.1:47634/login",
                        "TLS certificate flags 3",
                        {CertificateProblem::UnknownIssuer, CertificateProblem::WrongHost,
                         CertificateProblem::Expired}});
  EXPECT_EQ(screen.detail,
            "The certificate cannot be trusted: it is not signed by a trusted authority, it "
            "belongs to another site and it has expired.");
  EXPECT_EQ(describeCertificateProblems({CertificateProblem::Revoked}),
            "The certificate cannot be trusted: it has been revoked.");
}

TEST(FailedLoadScreen, APageProcessThatKeepsEndingOffersOnlyTheUsersReload) {
  // Both ends are shown through the same screen type as a failed load. Here the button is Reload
  // and retriesByItself is false, so a page that keeps crashing is not restarted in a loop.
  const FailedLoadScreen crashed =
      endedWebProcessScreen("https://desk.example.com/deals", WebProcessEnd::Crashed);
  EXPECT_EQ(crashed.button, ScreenButton::Reload);
  EXPECT_FALSE(crashed.retriesByItself);
  EXPECT_EQ(crashed.address, "https://desk.example.com/deals");
  EXPECT_THAT(crashed.advice, HasSubstr("ended unexpectedly"));
  const FailedLoadScreen memory =
      endedWebProcessScreen("https://desk.example.com/deals", WebProcessEnd::ExceededMemoryLimit);
  // Running out of memory gets its own advice, so the user is told more than that the page ended.
  EXPECT_THAT(memory.advice, HasSubstr("memory"));
}

}  // namespace
}  // namespace marovel
