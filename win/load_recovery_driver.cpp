#include "win/load_recovery_driver.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "win/navigation_failure_conversion.h"
#include "win/task_memory_text.h"
#include "win/wide_text.h"
#include "window/shell_pages.h"

namespace marovel {
namespace {

// Navigations the runtime started and has not reported the end of; beyond this many, the
// oldest are taken for ones whose end will never come.
constexpr std::size_t kRememberedNavigations = 16;

// The drivers by their wake-up timer. A thread timer names no window to hang the driver on,
// and a timer message that comes after its driver is gone finds nobody here.
std::map<UINT_PTR, LoadRecoveryDriver*>& wakeTimers() {
  static std::map<UINT_PTR, LoadRecoveryDriver*> timers;
  return timers;
}

// The same arguments through a later version of their interface, or empty on a runtime
// without it.
template <typename Later, typename Given>
ComPtr<Later> laterVersionOf(Given* given) {
  return ComPtr<Given>::retain(given).template query<Later>();
}

}  // namespace

LoadRecoveryDriver::LoadRecoveryDriver(LoadRecoveryDriverParts parts)
    : parts_(std::move(parts)), self_(std::make_shared<LoadRecoveryDriver*>(this)) {}

LoadRecoveryDriver::~LoadRecoveryDriver() { wakeIn(std::nullopt); }

bool LoadRecoveryDriver::navigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
  TaskMemoryText uri;
  if (FAILED(args->get_Uri(uri.put()))) return true;
  const std::string asked = uri.utf8();
  const std::string address = coreAddressOf(asked);
  const NavigationDecision decided = parts_.recovery->navigationRequested(address);
  follow(decided.step);
  if (!decided.allow) return false;
  if (auto loadable = parts_.schemes->webAddressOf(asked)) {
    loadSoon(*loadable);
    return false;
  }
  UINT64 id = 0;
  if (SUCCEEDED(args->get_NavigationId(&id))) rememberNavigation(id, address);
  downloadSinceNavigation_ = false;
  return true;
}

void LoadRecoveryDriver::downloadStarted() { downloadSinceNavigation_ = true; }

void LoadRecoveryDriver::contentLoading(ICoreWebView2ContentLoadingEventArgs* args) {
  BOOL errorPage = FALSE;
  // The runtime's own page for a failure: the failure itself comes with the navigation's end.
  if (SUCCEEDED(args->get_IsErrorPage(&errorPage)) && errorPage != FALSE) return;
  follow(parts_.recovery->loadCommitted(shownAddress()));
}

void LoadRecoveryDriver::navigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
  const std::string address = addressOfNavigation(args);
  BOOL succeeded = FALSE;
  if (FAILED(args->get_IsSuccess(&succeeded))) return;
  int status = 0;
  if (auto second = laterVersionOf<ICoreWebView2NavigationCompletedEventArgs2>(args)) {
    second->get_HttpStatusCode(&status);
  }
  // The runtime counts a page of an error status as a failed navigation; but the service
  // answered with a document, and that page stands as any other does.
  if (succeeded != FALSE || status != 0) {
    follow(parts_.recovery->loadFinished(address));
    return;
  }
  COREWEBVIEW2_WEB_ERROR_STATUS error = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  args->get_WebErrorStatus(&error);
  LoadFailure failure = loadFailureFrom(address, error);
  // A link that gives a file ends its navigation as aborted; the page it left stands.
  if (error != COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED) return reportFailure(failure);
  if (downloadSinceNavigation_) return;
  parts_.postToUiThread([self = std::weak_ptr<LoadRecoveryDriver*>(self_), failure]() mutable {
    auto alive = self.lock();
    if (!alive || *alive == nullptr || (*alive)->downloadSinceNavigation_) return;
    (*alive)->reportFailure(std::move(failure));
  });
}

void LoadRecoveryDriver::reportFailure(LoadFailure failure) {
  follow(parts_.recovery->loadFailed(std::move(failure)));
}

void LoadRecoveryDriver::processFailed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args->get_ProcessFailedKind(&kind))) return;
  // Only the top-level document's process takes the page with it. One that hangs is left to
  // the runtime: it reports the hang again every few seconds and never its end, so the
  // recovery could never take back a notice of it. A frame's process takes only the frame;
  // the others the runtime starts again itself, but for its main process, whose end closes
  // the view beyond what a load could mend.
  if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return;
  COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  if (auto second = laterVersionOf<ICoreWebView2ProcessFailedEventArgs2>(args)) {
    second->get_Reason(&reason);
  }
  follow(parts_.recovery->webProcessEnded(webProcessEndFrom(reason)));
}

void LoadRecoveryDriver::follow(const RecoveryStep& step) {
  // step.notice is not shown: see the class's comment.
  wakeIn(step.wakeIn);
  switch (step.load) {
    case RecoveryStep::Load::Address:
      return loadSoon(parts_.schemes->webAddressOf(step.address).value_or(step.address));
    case RecoveryStep::Load::Screen:
      return loadSoon(parts_.schemes->webAddressOf(kFailedLoadPageAddress)
                          .value_or(std::string(kFailedLoadPageAddress)));
    case RecoveryStep::Load::Back:  // never asked: no failure here reports a page behind
    case RecoveryStep::Load::Nothing:
      return;
  }
}

void LoadRecoveryDriver::wakeIn(std::optional<std::chrono::milliseconds> wait) {
  if (wakeTimer_ != 0) {
    KillTimer(nullptr, wakeTimer_);
    wakeTimers().erase(wakeTimer_);
    wakeTimer_ = 0;
  }
  if (!wait) return;
  const auto longest = std::chrono::milliseconds(std::numeric_limits<UINT>::max());
  const auto clamped = std::clamp(*wait, std::chrono::milliseconds(0), longest);
  wakeTimer_ = SetTimer(nullptr, 0, static_cast<UINT>(clamped.count()), onWake);
  if (wakeTimer_ != 0) wakeTimers()[wakeTimer_] = this;
}

void CALLBACK LoadRecoveryDriver::onWake(HWND, UINT, UINT_PTR timer, DWORD) {
  auto found = wakeTimers().find(timer);
  if (found == wakeTimers().end()) return;
  LoadRecoveryDriver* driver = found->second;
  KillTimer(nullptr, timer);
  wakeTimers().erase(found);
  driver->wakeTimer_ = 0;
  driver->follow(driver->parts_.recovery->wake());
}

void LoadRecoveryDriver::loadSoon(std::string_view address) {
  pendingLoad_ = wideFromUtf8(address);
  if (loadPosted_) return;
  loadPosted_ = true;
  // The runtime's handlers are no place to start a navigation from: one started inside
  // NavigationStarting would be taken into the navigation being decided.
  parts_.postToUiThread([self = std::weak_ptr<LoadRecoveryDriver*>(self_)] {
    if (auto alive = self.lock()) (*alive)->loadPending();
  });
}

void LoadRecoveryDriver::loadPending() {
  loadPosted_ = false;
  if (!pendingLoad_) return;
  const std::wstring address = std::move(*pendingLoad_);
  pendingLoad_.reset();
  parts_.webView->Navigate(address.c_str());
}

std::string LoadRecoveryDriver::coreAddressOf(std::string address) const {
  auto reached = parts_.schemes->match(address);
  return reached ? std::move(reached->url) : address;
}

std::string LoadRecoveryDriver::shownAddress() const {
  TaskMemoryText source;
  if (FAILED(parts_.webView->get_Source(source.put()))) return {};
  return coreAddressOf(source.utf8());
}

void LoadRecoveryDriver::rememberNavigation(std::uint64_t id, std::string address) {
  navigations_[id] = std::move(address);  // a redirect's NavigationStarting keeps the id
  while (navigations_.size() > kRememberedNavigations) navigations_.erase(navigations_.begin());
}

std::string LoadRecoveryDriver::addressOfNavigation(
    ICoreWebView2NavigationCompletedEventArgs* args) {
  UINT64 id = 0;
  if (SUCCEEDED(args->get_NavigationId(&id))) {
    if (auto found = navigations_.find(id); found != navigations_.end()) {
      std::string address = std::move(found->second);
      navigations_.erase(found);
      return address;
    }
  }
  // One whose start the driver was not told of: it ends where the view now is.
  return shownAddress();
}

}  // namespace marovel
