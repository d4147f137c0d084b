#include "window/load_recovery.h"

#include <algorithm>
#include <utility>

#include "base/url.h"
#include "window/failed_load_page.h"
#include "window/shell_pages.h"

namespace marovel {
namespace {

constexpr std::size_t kLoggedTextLimit = 512;

// Outside text on one bounded line of standard error.
std::string oneLine(std::string_view text) {
  std::string line(text.substr(0, kLoggedTextLimit));
  std::replace_if(
      line.begin(), line.end(),
      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }, ' ');
  if (text.size() > kLoggedTextLimit) line += "...";
  return line;
}

std::string seconds(RetryBackoff::Delay delay) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(delay).count()) + " s";
}

// The address itself or the same with a query or fragment: the form's submission adds "?".
bool isAddressOf(std::string_view address, std::string_view page) {
  if (address.substr(0, page.size()) != page) return false;
  return address.size() == page.size() || address[page.size()] == '?' ||
         address[page.size()] == '#';
}

// The screen's own addresses: where the shell puts it, and where its button leads.
bool isScreenAddress(std::string_view address) {
  return isAddressOf(address, kFailedLoadPageAddress) || isAddressOf(address, kTryAgainAddress);
}

RecoveryStep withNotice(RecoveryStep step, NoticeChange notice) {
  step.notice = notice;
  return step;
}

const char* processEndText(WebProcessEnd how) {
  return how == WebProcessEnd::ExceededMemoryLimit ? "went over its memory limit" : "crashed";
}

}  // namespace

LoadRecovery::LoadRecovery(LoadRecoveryParts parts)
    : parts_(std::move(parts)), address_(parts_.startAddress) {}

RecoveryStep LoadRecovery::loadCommitted(std::string_view address) {
  screenOnView_ = isScreenAddress(address);
  if (isShellPageAddress(address)) return pending();
  // The service answered with a document, an error status included: its page replaces the screen
  // and the retries stop.
  address_ = address;
  screen_.reset();
  nextAttempt_.reset();
  attemptInFlight_ = false;
  pageCommitted_ = true;
  return pending();
}

RecoveryStep LoadRecovery::loadFinished(std::string_view address) {
  if (isAddressOf(address, kTryAgainAddress) && userAsked_ && screen_) {
    userAsked_ = false;
    return attempt(Trigger::User);
  }
  if (isShellPageAddress(address) || !pageCommitted_) return pending();
  pageCommitted_ = false;
  // The wait starts over only once a page has loaded in full: a page that commits and then
  // breaks off keeps lengthening it.
  parts_.backoff.reset();
  if (attempts_ > 0) {
    log("Loaded " + oneLine(address_) + " again after " + std::to_string(attempts_) +
        (attempts_ == 1 ? " attempt" : " attempts"));
    attempts_ = 0;
  }
  return pending();
}

RecoveryStep LoadRecovery::loadFailed(const LoadFailure& failure) {
  if (isShellPageAddress(failure.address)) return pending();
  if (!isShownAsFailure(failure.cause)) return attemptCutOff();
  attemptInFlight_ = false;
  pageCommitted_ = false;
  if (!failure.address.empty()) address_ = failure.address;
  FailedLoadScreen screen = screenFor(failure);
  screen.address = address_;
  screen.offersGoBack = failure.pageToGoBackTo;
  std::string line = screen.reason + ": " + oneLine(address_) + " (" + oneLine(screen.detail) + ")";
  if (screen.retriesByItself) {
    lastWait_ = parts_.backoff.next();
    nextAttempt_ = parts_.now() + lastWait_;
    line += "; trying again in " + seconds(lastWait_);
  } else {
    nextAttempt_.reset();
  }
  log(line);
  return showScreen(std::move(screen));
}

RecoveryStep LoadRecovery::webProcessEnded(WebProcessEnd how) {
  if (how == WebProcessEnd::EndedByShell) return pending();
  screenOnView_ = false;  // whatever it showed is gone with it
  attemptInFlight_ = false;
  pageCommitted_ = false;
  const std::string what = std::string("The page's process ") + processEndText(how);
  // A screen says what happened itself; a reloaded page loses whatever was typed into it.
  if (!parts_.crashes.recordEnd(parts_.now())) {
    log(what + " again; no longer reloading " + oneLine(address_));
    nextAttempt_.reset();
    return withNotice(showScreen(endedWebProcessScreen(address_, how)), NoticeChange::Clear);
  }
  if (screen_) {
    // It was the screen's process: the screen comes back as it was, retries and all.
    log(what + " while the failed-load screen was shown");
    return withNotice(showScreenAgain(), NoticeChange::Clear);
  }
  return withNotice(load(what + "; loading " + oneLine(address_) + " again"),
                    NoticeChange::ShowReloadedAfterEnd);
}

RecoveryStep LoadRecovery::responsivenessChanged(bool responsive) {
  if (responsive) return withNotice(pending(), NoticeChange::Clear);
  log("The page is not responding: " + oneLine(address_));
  return withNotice(pending(), NoticeChange::ShowNotResponding);
}

RecoveryStep LoadRecovery::reloadAsked() {
  screenOnView_ = false;
  attemptInFlight_ = false;
  pageCommitted_ = false;
  if (screen_) return withNotice(showScreenAgain(), NoticeChange::Clear);
  return withNotice(load("The page was not responding; loading " + oneLine(address_) + " again"),
                    NoticeChange::Clear);
}

RecoveryStep LoadRecovery::networkChanged(bool available) {
  if (!available) return pending();
  return attemptIfDue(Trigger::NetworkBack);
}

RecoveryStep LoadRecovery::windowFocusedAfterSleep() { return attemptIfDue(Trigger::Woken); }

RecoveryStep LoadRecovery::wake() {
  if (!nextAttempt_) return pending();
  if (parts_.now() < *nextAttempt_) return pending();  // woken early: the rest of the wait
  nextAttempt_.reset();
  // An attempt already on its way sets the next wait when it fails.
  if (!screen_ || attemptInFlight_) return pending();
  return attempt(Trigger::Timer);
}

FailedLoadScreen LoadRecovery::screenFor(const LoadFailure& failure) const {
  // By host, not origin: the service's own pages on another port or scheme are still the service.
  auto failed = parseAbsoluteUrl(address_);
  auto service = parseAbsoluteUrl(parts_.serviceAddress);
  if (failed && service && failed->isWeb() && !failed->host.empty() &&
      failed->host != service->host) {
    return failedLoadScreenOfSite(failure, failed->host);
  }
  return failedLoadScreen(failure);
}

std::string LoadRecovery::pageClosedItself() {
  address_ = parts_.startAddress;
  screen_ = pageClosedScreen(parts_.startAddress);
  return std::string(kFailedLoadPageAddress);
}

NavigationDecision LoadRecovery::navigationRequested(std::string_view address) {
  if (!isShellPageAddress(address)) return {true, pending()};
  if (isAddressOf(address, kFailedLoadPageAddress)) return {true, pending()};
  if (isAddressOf(address, kGoBackAddress)) {
    // The navigation goes nowhere; the view goes back instead, and the page it finds there
    // ends the screen as any page does.
    RecoveryStep step = pending();
    if (screen_ && screen_->offersGoBack) step.load = RecoveryStep::Load::Back;
    return {false, step};
  }
  if (!isAddressOf(address, kTryAgainAddress) || !screen_) return {false, pending()};
  // The button's navigation goes ahead and brings the screen up at its own address; the
  // attempt starts once that has loaded. Any load started before would be cancelled by it, and
  // refusing the navigation would cancel the attempt too.
  if (screen_->button == ScreenButton::Reload) parts_.crashes.forget();
  userAsked_ = true;
  return {true, pending()};
}

SchemeResponse LoadRecovery::serveShellPage(const SchemeRequest& request) const {
  if (request.method != "GET" || !isScreenAddress(request.url) || !screen_) {
    return SchemeResponse{404, "Not Found", {{"Content-Type", "text/plain"}}, "Not found"};
  }
  return SchemeResponse{200,
                        "OK",
                        {{"Content-Type", "text/html; charset=utf-8"},
                         {"Cache-Control", "no-store"},
                         {"Content-Security-Policy", std::string(kFailedLoadPagePolicy)}},
                        failedLoadPageHtml(*screen_, secondsToNextAttempt())};
}

RecoveryStep LoadRecovery::attempt(Trigger trigger) {
  std::string why = "asked by the user";
  if (trigger == Trigger::Timer) why = "after " + seconds(lastWait_);
  if (trigger == Trigger::NetworkBack) why = "the network came back";
  if (trigger == Trigger::Woken) why = "the computer woke up";
  ++attempts_;
  return load("Trying " + oneLine(address_) + " again (" + why + ")");
}

RecoveryStep LoadRecovery::load(const std::string& line) {
  // Whatever starts an attempt answers a click still on its way too.
  userAsked_ = false;
  attemptInFlight_ = true;
  nextAttempt_.reset();
  lastAttempt_ = parts_.now();
  log(line);
  return RecoveryStep{RecoveryStep::Load::Address, address_, std::nullopt};
}

RecoveryStep LoadRecovery::attemptCutOff() {
  // Outside an attempt, a cancelled load was replaced by another one, which reports for itself.
  if (!attemptInFlight_ || !screen_) return pending();
  attemptInFlight_ = false;
  // The button's own navigation cancels an attempt on its way; the click's attempt follows.
  if (userAsked_ || !screen_->retriesByItself) return pending();
  // The engine cancels an attempt now and then with nothing in its place (seen with certificate
  // failures). With no attempt due the screen would stand for good, so the same wait runs again:
  // the attempt had no answer, and tells nothing about the service.
  nextAttempt_ = parts_.now() + lastWait_;
  log("The attempt at " + oneLine(address_) + " ended without an answer; trying again in " +
      seconds(lastWait_));
  return pending();
}

RecoveryStep LoadRecovery::attemptIfDue(Trigger trigger) {
  if (!screen_ || !screen_->retriesByItself || attemptInFlight_) return pending();
  if (lastAttempt_ && parts_.now() - *lastAttempt_ < parts_.minimumGap) return pending();
  return attempt(trigger);
}

std::optional<int> LoadRecovery::secondsToNextAttempt() const {
  if (!nextAttempt_) return std::nullopt;
  const auto left = *nextAttempt_ - parts_.now();
  // Rounded up: the count never says "now" while there is still a wait.
  return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

RecoveryStep LoadRecovery::showScreenAgain() {
  FailedLoadScreen same = *screen_;
  return showScreen(std::move(same));
}

RecoveryStep LoadRecovery::showScreen(FailedLoadScreen screen) {
  // A screen that tries again by itself counts down to the next try: each failed attempt brings
  // it up afresh with the new wait. Any other stands as long as what it says does not change.
  const bool standing = screenOnView_ && screen_ == screen && !screen.retriesByItself;
  screen_ = std::move(screen);
  RecoveryStep step = pending();
  if (!standing) step.load = RecoveryStep::Load::Screen;
  return step;
}

RecoveryStep LoadRecovery::pending() const {
  RecoveryStep step;
  if (nextAttempt_) {
    step.wakeIn = std::max(
        std::chrono::duration_cast<std::chrono::milliseconds>(*nextAttempt_ - parts_.now()),
        std::chrono::milliseconds{0});
  }
  return step;
}

void LoadRecovery::log(const std::string& line) const {
  if (parts_.log) parts_.log(line);
}

}  // namespace marovel
