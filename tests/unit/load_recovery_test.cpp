/*
 * Drives the recovery of one view through failed loads, ended page processes and pages that stop
 * answering, without an engine, a network or a real timer. An event goes into recovery_ and comes
 * back as a RecoveryStep, which says what to load, when to wake next and how the notice changes.
 * Events have to come in the engine's order: an attempt is followed by loadCommitted and
 * loadFinished, or by loadFailed. Time moves only through advance() and wakeWhenDue(), so waits
 * can be compared exactly.
 */
#include "window/load_recovery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "window/shell_pages.h"

namespace marovel {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Load = RecoveryStep::Load;

constexpr char kStart[] = "https://desk.example.com/login";
constexpr char kDeals[] = "https://desk.example.com/deals";

// By default the failure is at the service's own address, the kind that is tried again on a timer.
// Pass an address on another site for a failure that waits for the user.
LoadFailure refused(std::string address = kStart) {
  return {LoadFailureCause::ConnectionRefused,
          std::move(address),
          "Could not connect to desk.example.com: Connection refused",
          {}};
}

// The empty wake-up is part of what is compared: while an attempt is on its way no timer may be
// pending.
RecoveryStep addressStep(std::string address) {
  return RecoveryStep{Load::Address, std::move(address), std::nullopt};
}

// The reload after the page's process ended by itself, which tells the user what was lost.
RecoveryStep reloadedStep(std::string address) {
  return RecoveryStep{Load::Address, std::move(address), std::nullopt,
                      NoticeChange::ShowReloadedAfterEnd};
}

// The recovery of one view with a clock the test moves, and a view that keeps the wake-up each
// step asks for, as the toolkit's timer does.
class LoadRecoveryTest : public ::testing::Test {
 protected:
  LoadRecoveryTest()
      : recovery_(LoadRecoveryParts{
            .startAddress = kStart,
            .serviceAddress = kStart,
            .now = [this] { return now_; },
            .log = [this](const std::string& line) { lines_.push_back(line); }}) {}

  // Keeps the step's wake-up and hands the step back.
  RecoveryStep seen(RecoveryStep step) {
    // A step without a wake-up cancels the one before it. The recovery therefore has to repeat a
    // wait that is still running in each step it returns, and a test that skips seen() keeps an
    // outdated wakeAt_.
    wakeAt_.reset();
    if (step.wakeIn) wakeAt_ = now_ + *step.wakeIn;
    return step;
  }

  void advance(milliseconds by) { now_ += by; }

  // Moves the clock to the pending wake-up and wakes the recovery.
  RecoveryStep wakeWhenDue() {
    EXPECT_TRUE(wakeAt_) << "no wake-up pending";
    // EXPECT_TRUE records the failure but does not stop the function, so the check is repeated
    // before the empty optional would be read.
    if (wakeAt_) now_ = *wakeAt_;
    return seen(recovery_.wake());
  }

  // now_ starts at the clock's zero point, so the time since then is the time the test has let
  // pass.
  double secondsSinceStart() const {
    return std::chrono::duration<double>(now_ - Clock::time_point{}).count();
  }

  Clock::time_point now_{};
  std::optional<Clock::time_point> wakeAt_;
  std::vector<std::string> lines_;
  // Declared last so that the clock and the log lines its callbacks use are built before it and
  // destroyed after it.
  LoadRecovery recovery_;
};

TEST_F(LoadRecoveryTest, AFailedLoadShowsTheScreenThenTriesAgainOnADoublingWait) {
  RecoveryStep step = seen(recovery_.loadFailed(refused()));
  EXPECT_EQ(step.load, Load::Screen);
  EXPECT_EQ(step.wakeIn, seconds(2));
  EXPECT_TRUE(recovery_.screenShown());

  // Every attempt fails at once; the attempts come 2, 4, 8, 16, 32, then 60 s apart.
  std::vector<double> attemptsAt;
  for (int i = 0; i < 8; ++i) {
    step = wakeWhenDue();
    ASSERT_EQ(step, addressStep(kStart));
    attemptsAt.push_back(secondsSinceStart());
    ASSERT_EQ(seen(recovery_.loadFailed(refused())).load, Load::Screen);
  }
  // These are running sums of the waits: 2, 2 + 4 = 6, 6 + 8 = 14, 14 + 16 = 30, 30 + 32 = 62. The
  // next doubling would give 64 s and is held at 60, hence 122, 182 and 242. The clock stands
  // still between an attempt and its failure, so nothing else adds to them.
  EXPECT_EQ(attemptsAt, (std::vector<double>{2, 6, 14, 30, 62, 122, 182, 242}));
  EXPECT_EQ(lines_.front(),
            "Marovel Pelto cannot reach the service: https://desk.example.com/login (Could not "
            "connect to desk.example.com: Connection refused); trying again in 2 s");
  EXPECT_EQ(lines_[1], "Trying https://desk.example.com/login again (after 2 s)");
}

TEST_F(LoadRecoveryTest, TheServicesPageReplacesTheScreenAndEndsTheRetries) {
  (void)seen(recovery_.loadFailed(refused()));
  ASSERT_EQ(wakeWhenDue(), addressStep(kStart));
  // The engine commits the service's page, then finishes it.
  EXPECT_EQ(seen(recovery_.loadCommitted(kStart)), RecoveryStep{});
  // The screen is gone as soon as the page commits, but the line that reports success comes only
  // once the page has finished.
  EXPECT_FALSE(recovery_.screenShown());
  EXPECT_EQ(seen(recovery_.loadFinished(kStart)), RecoveryStep{});
  EXPECT_EQ(lines_.back(), "Loaded https://desk.example.com/login again after 1 attempt");
  EXPECT_FALSE(wakeAt_);
  // A timer that fires late, after the page has loaded, must not start another load over it.
  EXPECT_EQ(recovery_.wake(), RecoveryStep{});

  // The wait starts over for the next failure.
  EXPECT_EQ(seen(recovery_.loadFailed(refused())).wakeIn, seconds(2));
}

TEST_F(LoadRecoveryTest, APageThatCommitsAndBreaksOffKeepsLengtheningTheWait) {
  (void)seen(recovery_.loadFailed(refused()));
  ASSERT_EQ(wakeWhenDue(), addressStep(kStart));
  (void)seen(recovery_.loadCommitted(kStart));
  LoadFailure lost{LoadFailureCause::ConnectionLost, kStart, "Connection terminated", {}};
  const RecoveryStep step = seen(recovery_.loadFailed(lost));
  EXPECT_EQ(step.load, Load::Screen);
  // The commit did not set the wait back to 2 s. If it did, a service that breaks off each page
  // halfway would be asked again every 2 s without end.
  EXPECT_EQ(step.wakeIn, seconds(4));
  // What the engine finishes after a failure is no success.
  EXPECT_EQ(seen(recovery_.loadFinished(kStart)).wakeIn, seconds(4));
}

TEST_F(LoadRecoveryTest, TheNetworkAndAWakeUpTryAtOnceButNeverBesideAnAttemptInFlight) {
  (void)seen(recovery_.loadFailed(refused()));
  advance(milliseconds(500));
  // Half a second into a wait of 2 s, the returning network starts the attempt without waiting for
  // the timer.
  EXPECT_EQ(seen(recovery_.networkChanged(true)), addressStep(kStart));
  EXPECT_THAT(lines_.back(), HasSubstr("(the network came back)"));
  // One attempt in flight: nothing else starts, the timer included.
  EXPECT_EQ(seen(recovery_.windowFocusedAfterSleep()).load, Load::Nothing);
  EXPECT_EQ(seen(recovery_.networkChanged(true)).load, Load::Nothing);
  EXPECT_FALSE(wakeAt_);

  advance(milliseconds(300));
  EXPECT_EQ(seen(recovery_.loadFailed(refused())).wakeIn, seconds(4));
  // Too soon after the last attempt for another that nobody asked for.
  advance(seconds(1));
  // The last attempt started at 0.5 s and the clock now shows 1.8 s, so 1.3 s between attempts is
  // too short. One second later the gap is 2.3 s and the same event is let through.
  EXPECT_EQ(seen(recovery_.windowFocusedAfterSleep()).load, Load::Nothing);
  advance(seconds(1));
  EXPECT_EQ(seen(recovery_.windowFocusedAfterSleep()), addressStep(kStart));
  EXPECT_THAT(lines_.back(), HasSubstr("(the computer woke up)"));
  EXPECT_EQ(seen(recovery_.loadFailed(refused())).load, Load::Screen);
  advance(seconds(3));
  // Three seconds have passed, so the gap between attempts is not what holds this back: losing the
  // network is no reason to try.
  EXPECT_EQ(seen(recovery_.networkChanged(false)).load, Load::Nothing);
}

// A screen that tries again by itself counts down to the next try, so each failed attempt brings
// it up afresh with the new wait; one that waits for the user stands while it says the same.
TEST_F(LoadRecoveryTest, AFailedAttemptBringsACountingScreenUpAfreshAndLeavesAWaitingOneStanding) {
  // The page is built from the recovery's present state whenever it is served, so one request can
  // be used again and show a different countdown.
  const SchemeRequest screen{"GET", std::string(kFailedLoadPageAddress), {}, {}};
  ASSERT_EQ(seen(recovery_.loadFailed(refused())).load, Load::Screen);
  (void)seen(recovery_.loadCommitted(kFailedLoadPageAddress));
  (void)seen(recovery_.loadFinished(kFailedLoadPageAddress));
  EXPECT_THAT(recovery_.serveShellPage(screen).body, HasSubstr(">Trying again in 2 s.</span>"));
  advance(milliseconds(1500));
  EXPECT_THAT(recovery_.serveShellPage(screen).body, HasSubstr(">Trying again in 1 s.</span>"))
      << "rounded up: half a second left is not now";
  ASSERT_EQ(wakeWhenDue(), addressStep(kStart));
  RecoveryStep step = seen(recovery_.loadFailed(refused()));
  EXPECT_EQ(step.load, Load::Screen);
  EXPECT_EQ(step.wakeIn, seconds(4));
  EXPECT_THAT(recovery_.serveShellPage(screen).body, HasSubstr(">Trying again in 4 s.</span>"));

  const std::string site = "https://charts.example.org/bdi";
  ASSERT_EQ(seen(recovery_.loadFailed(refused(site))).load, Load::Screen);
  (void)seen(recovery_.loadCommitted(kFailedLoadPageAddress));
  // A failure at another site has no timer, so the page has no countdown element either.
  EXPECT_THAT(recovery_.serveShellPage(screen).body, Not(HasSubstr("next-try")));
  EXPECT_TRUE(recovery_.navigationRequested(kTryAgainAddress).allow);
  (void)seen(recovery_.loadCommitted(kTryAgainAddress));
  // The attempt goes to the address that failed last, not to the start address.
  EXPECT_EQ(seen(recovery_.loadFinished(kTryAgainAddress)), addressStep(site));
  // The engine keeps the screen while the attempt fails before it commits anything.
  EXPECT_EQ(seen(recovery_.loadFailed(refused(site))).load, Load::Nothing);
  LoadFailure timedOut{LoadFailureCause::TimedOut, site, "Socket I/O timed out", {}};
  // The address is the same but the reason is not, so the text on the standing screen would be out
  // of date.
  EXPECT_EQ(seen(recovery_.loadFailed(timedOut)).load, Load::Screen) << "it says something new";
}

// The button's own navigation loads first; anything loaded before it would be cancelled by it.
TEST_F(LoadRecoveryTest, TryAgainLoadsOnceTheButtonsNavigationHasLoadedEvenBesideAnAttempt) {
  // A form sent by GET with no fields leaves a bare "?" at the end of its address, so the button
  // has to be recognised with it as well as without.
  const std::string tryAgain = std::string(kTryAgainAddress) + "?";
  NavigationDecision decision = recovery_.navigationRequested(tryAgain);
  EXPECT_FALSE(decision.allow) << "nothing to try while no screen is shown";
  EXPECT_EQ(decision.step.load, Load::Nothing);

  (void)seen(recovery_.loadFailed(refused()));
  (void)seen(recovery_.networkChanged(true));
  // The returning network has already started an attempt. That would hold back another network
  // event or a wake-up, but the user's click still goes through.
  decision = recovery_.navigationRequested(tryAgain);
  EXPECT_TRUE(decision.allow) << "the screen stands at the button's address until replaced";
  EXPECT_EQ(decision.step.load, Load::Nothing);
  EXPECT_EQ(recovery_.serveShellPage({"GET", tryAgain, {}, {}}).status, 200);
  (void)seen(recovery_.loadCommitted(tryAgain));
  EXPECT_EQ(seen(recovery_.loadFinished(tryAgain)), addressStep(kStart));
  EXPECT_THAT(lines_.back(), HasSubstr("(asked by the user)"));
}

TEST_F(LoadRecoveryTest, OnlyTheScreenAndTheServicesAddressesAreNavigatedTo) {
  (void)seen(recovery_.loadFailed(refused()));
  struct Case {
    std::string address;
    bool allow;
  };
  // The shell's own addresses have to match in full: capitals in the scheme, another page and a
  // longer ending are all refused. Comparing only the beginning would let the "-later" address
  // pass as the button.
  const Case cases[] = {
      {kDeals, true},
      {std::string(kFailedLoadPageAddress), true},
      {"MAROVEL-SHELL://localhost/failed-load", false},
      {"marovel-shell://localhost/settings", false},
      {std::string(kTryAgainAddress) + "-later", false},
      {"marovel://localhost/index.html", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const NavigationDecision decision = recovery_.navigationRequested(c.address);
    EXPECT_EQ(decision.allow, c.allow);
    EXPECT_EQ(decision.step.load, Load::Nothing);
  }
}

TEST_F(LoadRecoveryTest, AnAttemptTheEngineCancelsWithNothingInItsPlaceIsMadeAgain) {
  const LoadFailure cancelled{LoadFailureCause::Superseded, kStart, "Operation was cancelled", {}};
  (void)seen(recovery_.loadFailed(refused()));
  ASSERT_EQ(wakeWhenDue(), addressStep(kStart));
  // The screen stays; the same wait runs again, since the attempt told nothing.
  EXPECT_EQ(seen(recovery_.loadFailed(cancelled)).load, Load::Nothing);
  EXPECT_EQ(lines_.back(),
            "The attempt at https://desk.example.com/login ended without an answer; trying again "
            "in 2 s");
  ASSERT_EQ(wakeWhenDue(), addressStep(kStart));
  // Two waits of 2 s put this attempt at 4 s. Had the cancelled attempt counted as a failure, the
  // wait would have doubled and the attempt would come at 6 s.
  EXPECT_EQ(seconds(static_cast<long>(secondsSinceStart())), seconds(4));
  // A real answer moves the wait on as before.
  EXPECT_EQ(seen(recovery_.loadFailed(refused())).wakeIn, seconds(4));

  // The button's own navigation cancels an attempt on its way: the click makes the next one.
  ASSERT_EQ(wakeWhenDue(), addressStep(kStart));
  const auto linesBefore = lines_.size();
  // The click has to reach the recovery before the cancellation it causes. In the other order the
  // cancellation looks like the one above and starts the wait again.
  EXPECT_TRUE(recovery_.navigationRequested(kTryAgainAddress).allow);
  // The empty step has no wake-up, because the click's own attempt follows and a timer would add a
  // second one. Nothing is logged, since nothing went wrong.
  EXPECT_EQ(seen(recovery_.loadFailed(cancelled)), RecoveryStep{});
  EXPECT_EQ(lines_.size(), linesBefore);
  EXPECT_EQ(seen(recovery_.loadFinished(kTryAgainAddress)), addressStep(kStart));
  EXPECT_THAT(lines_.back(), HasSubstr("(asked by the user)"));
}

TEST_F(LoadRecoveryTest, LoadsThatWereReplacedAndTheShellsOwnPagesAreNoFailures) {
  LoadFailure superseded{LoadFailureCause::Superseded, kDeals, "Load request cancelled", {}};
  EXPECT_EQ(seen(recovery_.loadFailed(superseded)), RecoveryStep{});
  // If a failure of the screen's own page brought up the screen, a screen that cannot load would
  // ask for itself over and over.
  LoadFailure screenFailed = refused(std::string(kFailedLoadPageAddress));
  EXPECT_EQ(seen(recovery_.loadFailed(screenFailed)), RecoveryStep{});
  EXPECT_FALSE(recovery_.screenShown());
  EXPECT_THAT(lines_, IsEmpty());

  (void)seen(recovery_.loadFailed(refused()));
  (void)seen(recovery_.loadCommitted(kFailedLoadPageAddress));
  (void)seen(recovery_.loadFinished(kFailedLoadPageAddress));
  EXPECT_TRUE(recovery_.screenShown());
  // Committing and finishing the screen leaves the retry where the failure put it, 2 s after the
  // start. Were those events taken for a success, the retries would end with the screen still up.
  EXPECT_EQ(wakeAt_, Clock::time_point{} + seconds(2));
}

TEST_F(LoadRecoveryTest, AnEndedPageProcessIsReloadedAtOnceUntilItEndsThreeTimesInAMinute) {
  (void)seen(recovery_.loadCommitted(kDeals));
  (void)seen(recovery_.loadFinished(kDeals));
  EXPECT_EQ(seen(recovery_.webProcessEnded(WebProcessEnd::Crashed)), reloadedStep(kDeals));
  EXPECT_EQ(lines_.back(),
            "The page's process crashed; loading https://desk.example.com/deals again");
  (void)seen(recovery_.loadCommitted(kDeals));
  advance(seconds(5));
  // Running out of memory counts towards the same three ends as a crash. They come at 0, 5 and 10
  // s, all within one minute.
  EXPECT_EQ(seen(recovery_.webProcessEnded(WebProcessEnd::ExceededMemoryLimit)),
            reloadedStep(kDeals));
  advance(seconds(5));
  const RecoveryStep third = seen(recovery_.webProcessEnded(WebProcessEnd::Crashed));
  EXPECT_EQ(third.load, Load::Screen);
  // With no wake-up, a page that keeps bringing its process down is not loaded again and again.
  EXPECT_FALSE(third.wakeIn);
  EXPECT_EQ(third.notice, NoticeChange::Clear) << "the screen says it all";
  EXPECT_THAT(lines_.back(), HasSubstr("no longer reloading https://desk.example.com/deals"));

  // Only the user reloads it now.
  advance(seconds(5));
  EXPECT_EQ(seen(recovery_.windowFocusedAfterSleep()).load, Load::Nothing);
  EXPECT_EQ(seen(recovery_.networkChanged(true)).load, Load::Nothing);
  const auto reply = recovery_.serveShellPage({"GET", std::string(kFailedLoadPageAddress), {}, {}});
  EXPECT_THAT(reply.body, HasSubstr(">Reload</button>"));
  EXPECT_TRUE(recovery_.navigationRequested(kTryAgainAddress).allow);
  EXPECT_EQ(seen(recovery_.loadFinished(kTryAgainAddress)), addressStep(kDeals));
  // The user's reload starts the count afresh.
  (void)seen(recovery_.loadCommitted(kDeals));
  // This end comes at 15 s, still within a minute of the other three. It is reloaded only because
  // the user's own reload cleared the count.
  EXPECT_EQ(seen(recovery_.webProcessEnded(WebProcessEnd::Crashed)), reloadedStep(kDeals));
}

TEST_F(LoadRecoveryTest, AProcessThatEndsBeforeAnyPageReloadsTheStartAddress) {
  // No commit has named a page yet, so the start address stands in for it.
  EXPECT_EQ(seen(recovery_.webProcessEnded(WebProcessEnd::Crashed)), reloadedStep(kStart));
}

TEST_F(LoadRecoveryTest, APageThatStopsAnsweringIsNoticedAndReloadedOnlyWhenTheUserAsks) {
  (void)seen(recovery_.loadCommitted(kDeals));
  (void)seen(recovery_.loadFinished(kDeals));
  RecoveryStep hung = seen(recovery_.responsivenessChanged(false));
  EXPECT_EQ(hung.load, Load::Nothing) << "it may yet come back by itself";
  EXPECT_EQ(hung.notice, NoticeChange::ShowNotResponding);
  EXPECT_EQ(lines_.back(), "The page is not responding: https://desk.example.com/deals");
  EXPECT_EQ(seen(recovery_.responsivenessChanged(true)).notice, NoticeChange::Clear);

  (void)seen(recovery_.responsivenessChanged(false));
  // The user's Reload: the view ends the page's process, then asks.
  EXPECT_EQ(seen(recovery_.webProcessEnded(WebProcessEnd::EndedByShell)), RecoveryStep{});
  RecoveryStep reloaded = addressStep(kDeals);
  // The notice is taken down rather than changed to the one about a reload, since the user asked
  // for this one.
  reloaded.notice = NoticeChange::Clear;
  EXPECT_EQ(seen(recovery_.reloadAsked()), reloaded);
  EXPECT_EQ(lines_.back(),
            "The page was not responding; loading https://desk.example.com/deals again");
}

TEST_F(LoadRecoveryTest, AProcessTheShellEndedItselfIsLeftAlone) {
  (void)seen(recovery_.loadCommitted(kDeals));
  // An end the shell brought about is neither logged nor answered with a reload, or a page could
  // not be closed on purpose.
  EXPECT_EQ(seen(recovery_.webProcessEnded(WebProcessEnd::EndedByShell)), RecoveryStep{});
  EXPECT_THAT(lines_, IsEmpty());
}

TEST_F(LoadRecoveryTest, TheScreensOwnProcessEndingBringsTheScreenBackOnItsSchedule) {
  (void)seen(recovery_.loadFailed(refused()));
  advance(milliseconds(500));
  const RecoveryStep step = seen(recovery_.webProcessEnded(WebProcessEnd::Crashed));
  EXPECT_EQ(step.load, Load::Screen);
  // The process that ended was showing the screen, so the screen is what returns. Of the 2 s wait
  // 0.5 s has passed, and the remaining 1.5 s is kept instead of a new wait.
  EXPECT_EQ(step.wakeIn, milliseconds(1500));
  EXPECT_EQ(wakeWhenDue(), addressStep(kStart));
}

TEST_F(LoadRecoveryTest, AnotherSitesFailureIsTriedAgainOnlyWhenTheUserAsks) {
  const RecoveryStep step = seen(recovery_.loadFailed(refused("https://charts.example.org/bdi")));
  EXPECT_EQ(step.load, Load::Screen);
  EXPECT_FALSE(step.wakeIn) << "nothing here can mend another site";
  EXPECT_EQ(seen(recovery_.networkChanged(true)).load, Load::Nothing);
  const auto screen =
      recovery_.serveShellPage({"GET", std::string(kFailedLoadPageAddress), {}, {}});
  EXPECT_THAT(screen.body, HasSubstr("cannot reach charts.example.org"));
  // The log must not promise a retry that no timer will make.
  EXPECT_THAT(lines_.back(), Not(HasSubstr("trying again")));

  EXPECT_TRUE(recovery_.navigationRequested(kTryAgainAddress).allow);
  EXPECT_EQ(seen(recovery_.loadFinished(kTryAgainAddress)),
            addressStep("https://charts.example.org/bdi"));
}

// "Go back" is offered only when there is a page to go back to; its navigation goes nowhere and
// the view goes back instead.
TEST_F(LoadRecoveryTest, GoBackIsOfferedWhenThereIsAPageToGoBackTo) {
  const SchemeRequest screen{"GET", std::string(kFailedLoadPageAddress), {}, {}};
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "a page behind" : "nothing behind");
    LoadFailure failure = refused("https://charts.example.org/bdi");
    // The second pass fails while the screen from the first is still up, so the offer has to
    // follow the latest failure.
    failure.pageToGoBackTo = behind;
    (void)seen(recovery_.loadFailed(failure));
    const std::string html = recovery_.serveShellPage(screen).body;
    EXPECT_EQ(html.find(">Go back</button>") != std::string::npos, behind);
    const NavigationDecision back = recovery_.navigationRequested(kGoBackAddress);
    EXPECT_FALSE(back.allow);
    // The navigation is refused in both passes, and only the step differs. Asking for the address
    // with nothing behind does nothing.
    EXPECT_EQ(back.step.load, behind ? Load::Back : Load::Nothing);
  }
  // The page found there ends the screen as any page does.
  (void)seen(recovery_.loadCommitted(kDeals));
  EXPECT_FALSE(recovery_.screenShown());
}

TEST_F(LoadRecoveryTest, AnAddressNoEngineCanShowWaitsForTheUser) {
  LoadFailure unsupported{LoadFailureCause::UnsupportedAddress, "tel:+3581234", "Unsupported", {}};
  const RecoveryStep step = seen(recovery_.loadFailed(unsupported));
  EXPECT_EQ(step.load, Load::Screen);
  EXPECT_FALSE(step.wakeIn);
  // The network has no part in this failure, so its return changes nothing. The user's click is
  // still obeyed, with the address as it was.
  EXPECT_EQ(seen(recovery_.networkChanged(true)).load, Load::Nothing);
  EXPECT_TRUE(recovery_.navigationRequested(kTryAgainAddress).allow);
  EXPECT_EQ(seen(recovery_.loadFinished(kTryAgainAddress)), addressStep("tel:+3581234"));
}

TEST_F(LoadRecoveryTest, ServesTheScreenOnlyWhileItIsShown) {
  const SchemeRequest screen{"GET", std::string(kFailedLoadPageAddress), {}, {}};
  EXPECT_EQ(recovery_.serveShellPage(screen).status, 404);

  (void)seen(recovery_.loadFailed(refused("https://desk.example.com/deals?<b>")));
  const SchemeResponse reply = recovery_.serveShellPage(screen);
  EXPECT_EQ(reply.status, 200);
  EXPECT_THAT(reply.body, HasSubstr("Marovel Pelto cannot reach the service"));
  // The address is escaped before it goes into the page; written as it came, its <b> would be read
  // as markup.
  EXPECT_THAT(reply.body, HasSubstr("https://desk.example.com/deals?&lt;b&gt;"));
  const std::string* policy = findHeader(reply.headers, "Content-Security-Policy");
  ASSERT_NE(policy, nullptr);
  EXPECT_THAT(*policy, HasSubstr("default-src 'none'"));

  // The screen is up at this point, so these two are refused for their method and their address
  // alone.
  EXPECT_EQ(recovery_.serveShellPage({"POST", screen.url, {}, {}}).status, 404);
  EXPECT_EQ(recovery_.serveShellPage({"GET", "marovel-shell://localhost/other", {}, {}}).status,
            404);
  (void)seen(recovery_.loadCommitted(kDeals));
  EXPECT_EQ(recovery_.serveShellPage(screen).status, 404);
}

}  // namespace
}  // namespace marovel
