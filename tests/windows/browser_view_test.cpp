// The WebView2 view as the program makes it, from the shipped settings through the shell's
// planner, against a runtime of fakes: what the view hands WebView2 and what it does with the
// runtime's events.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/run_handler.h"
#include "app/startup.h"
#include "tests/windows/fake_requests.h"
#include "tests/windows/fake_runtime.h"
#include "win/navigation_failure_conversion.h"
#include "win/user_folders.h"
#include "win/wide_text.h"
#include "win/win_desktop.h"

namespace marovel {
namespace {

using testing::FakeRuntime;
namespace fakes = marovel::fakes;

constexpr BuildVariant kVariant{"https://desk.example.com/login", "", false};
// The same address as in kVariant, in wide text, as the runtime's log records it. The two have to
// be changed together.
constexpr const wchar_t* kStart = L"https://desk.example.com/login";
constexpr const wchar_t* kScreen = L"http://marovel-shell.localhost/failed-load";
// What keeps a script out of the shell's own pages, as WebView2 loads them.
constexpr const wchar_t* kShellPageCheck =
    L"!['marovel-shell.localhost'].includes(window.location.hostname)";
// How many turns a step may wait for what it waits for, the view's retry timer included,
// before the run is taken for one gone wrong.
constexpr int kTurnsToWait = 3000;

// One step of a run: true once done, false to be asked again on the next turn.
using Step = std::function<bool()>;

// Runs the real shell and its event loop against a fake runtime. A test hands over code to run on
// the UI thread, which calls the handlers the view registered on the runtime's fake view and reads
// the log of what the view asked for. Both ways of running end by destroying the window and asking
// the loop to exit, so a test checks what remains after the loop has returned.
class BrowserViewTest : public ::testing::Test {
 protected:
  // Starts the shell with the fake runtime and runs its loop; `whileOpen` runs on the UI thread
  // once the window and its view exist, and ends by destroying the window.
  // `afterwards` runs once what `whileOpen` set going has been handled: after every message
  // posted meanwhile, as the runtime's timers come after them.
  int runShell(
      const std::function<void()>& whileOpen, std::function<void()> afterwards = [] {}) {
    // Kept in a member, so the test's own code can reach the running application, for instance for
    // its invoke key.
    started_ = startApplication(kVariant, {"marovel-pelto"}, desktop_);
    ShellRunHandler handler(*started_.app, desktop_, started_.services);
    // Set up before the loop starts, because runEventLoop returns only when the run is over; the
    // timers then fire inside it.
    whenViewIsMade(
        [whileOpen, afterwards = std::move(afterwards)](std::function<void()> close) {
          whileOpen();
          // Closing waits for a further timer, so that answers posted by whileOpen are handled
          // while the view still exists.
          testing::later([afterwards, close] {
            afterwards();
            close();
          });
        },
        1000);
    return desktop_.runEventLoop(handler);
  }

  // As runShell, one step at a time: each runs on a turn of its own, once what the step before
  // set going has been handled, and the window goes after the last.
  int runShellSteps(std::vector<Step> steps) {
    started_ = startApplication(kVariant, {"marovel-pelto"}, desktop_);
    ShellRunHandler handler(*started_.app, desktop_, started_.services);
    whenViewIsMade(
        [this, steps = std::move(steps)](std::function<void()> close) {
          // The first step starts with the full number of turns.
          runSteps(steps, 0, std::move(close), kTurnsToWait);
        },
        1000);
    return desktop_.runEventLoop(handler);
  }

  // Asks one step per turn, each time from a new timer, so the loop can handle messages in
  // between. A step that returns true hands over to the next with the count set back to
  // kTurnsToWait; one that returns false is asked again with one turn less.
  void runSteps(std::vector<Step> steps, std::size_t next, std::function<void()> close,
                int turnsLeft) {
    // The list of steps is moved into the timer's closure and copied from there for the next turn.
    // The steps refer to the test's locals, so what they write is still seen after the loop.
    testing::later([this, steps = std::move(steps), next, close = std::move(close), turnsLeft] {
      if (next == steps.size()) return close();
      if (steps[next]()) return runSteps(steps, next + 1, close, kTurnsToWait);
      // Reports the step by its index, counted from 0, and still closes the window; without that
      // the loop would go on and the test would hang.
      if (turnsLeft == 0) {
        ADD_FAILURE() << "step " << next << " waited in vain";
        return close();
      }
      runSteps(steps, next, close, turnsLeft - 1);
    });
  }

  // The view is made inside the loop's start, which runs the loop itself while it waits for
  // the runtime: the test asks again, as the runtime answers, by timer, until the view is there.
  void whenViewIsMade(std::function<void(std::function<void()> close)> whileOpen, int turnsLeft) {
    testing::later([this, whileOpen = std::move(whileOpen), turnsLeft] {
      // Asks again with one turn less until the view is there. With no turns left it goes on
      // below, where the absence is reported.
      if (!desktop_.hasView("main") && turnsLeft > 0) {
        whenViewIsMade(whileOpen, turnsLeft - 1);
        return;
      }
      // Destroying the window comes first, so the view is taken down while the loop still runs;
      // the 0 is the status that the run ends with.
      auto close = [this] {
        desktop_.destroyWindow("main");
        desktop_.requestExit(0);
      };
      EXPECT_TRUE(desktop_.hasView("main")) << "the loop's start made no view";
      // Without a view the test's code would have nothing to call, so the run ends here.
      if (!desktop_.hasView("main")) return close();
      whileOpen(close);
    });
  }

  // Declared before desktop_, which is built from its maker, and so also destroyed after it.
  FakeRuntime runtime_;
  WinDesktop desktop_{
      WinDesktop::TestingOptions{WinDesktop::ViewlessWindows::Refused, runtime_.maker()}};
  StartedApplication started_;
};

TEST_F(BrowserViewTest, IsMadeWithTheDesignedEnvironmentSettingsScriptsSchemesAndAddress) {
  // Nothing is done while the window is open: the log then holds what making the view alone
  // caused.
  const int status = runShell([] {});
  EXPECT_EQ(status, 0);
  const auto& log = runtime_.log;
  EXPECT_EQ(log.browserArguments,
            L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            L"--autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(log.targetVersion, L"143.0.3650.58");
  EXPECT_FALSE(log.language.empty()) << "the user's interface language";
  // Compares just the last part of the path, as the folders above it depend on the user's account.
  EXPECT_TRUE(std::filesystem::path(log.profileFolder).filename() == L"com.marovelpelto.desktop")
      << utf8FromWide(log.profileFolder);
  EXPECT_TRUE(std::filesystem::is_directory(log.profileFolder)) << "made before the view";
  EXPECT_FALSE(log.privateMode);
  EXPECT_NE(log.hostWindow, nullptr);

  // The whole list is compared, so an added, dropped or reordered setting fails here too.
  EXPECT_EQ(log.settings, (std::vector<std::string>{
                              "IsStatusBarEnabled=0",
                              "AreDefaultContextMenusEnabled=1",
                              "IsZoomControlEnabled=0",
                              "AreDevToolsEnabled=0",
                              "IsScriptEnabled=1",
                              "UserAgent=Mozilla/5.0 MarovelPeltoDesktop/0.1.0",
                              "IsGeneralAutofillEnabled=1",
                              "IsPinchZoomEnabled=0",
                              "IsSwipeNavigationEnabled=0",
                              "IsNonClientRegionSupportEnabled=1",
                          }));
  EXPECT_EQ(log.colorSchemes, std::vector<int>{COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT});

  // window.ipc first, over WebView2's own channel; then the bridge's scripts, rendered for
  // Windows, each kept to the top-level document; none of them in the shell's own pages.
  ASSERT_GE(log.scripts.size(), 3u);
  const std::string first = utf8FromWide(log.scripts[0]);
  // Searching backwards from position 0 can find the text only at the very start, so this tests
  // for a prefix.
  EXPECT_EQ(log.scripts[0].rfind(L"if (" + std::wstring(kShellPageCheck) + L") {", 0), 0u);
  EXPECT_NE(first.find("chrome.webview"), std::string::npos);
  EXPECT_NE(first.find("Object.defineProperty(window, 'ipc'"), std::string::npos);
  // Starts at 1 because window.ipc, at index 0, carries just the check for the shell's pages and
  // not the one for the top-level document.
  for (std::size_t i = 1; i < log.scripts.size(); ++i) {
    EXPECT_EQ(log.scripts[i].rfind(
                  L"if (window === window.top && " + std::wstring(kShellPageCheck) + L") {", 0),
              0u)
        << i;
  }
  // Joined into one text, so the check doesn't depend on which script names the system.
  const std::wstring all = [&log] {
    std::wstring joined;
    for (const auto& script : log.scripts) joined += script;
    return joined;
  }();
  EXPECT_NE(all.find(L"\"windows\""), std::wstring::npos) << "rendered for Windows";
  EXPECT_EQ(all.find(L"\"linux\""), std::wstring::npos);

  // Custom schemes reach the view as http addresses under localhost, so the interception filters
  // are written in that form.
  EXPECT_EQ(log.filters,
            (std::vector<std::wstring>{L"http://ipc.localhost/*", L"http://marovel.localhost/*",
                                       L"http://marovel-shell.localhost/*"}));
  EXPECT_EQ(log.navigations, std::vector<std::wstring>{L"https://desk.example.com/login"});
  ASSERT_GE(log.controller.size(), 3u);
  // These two have to be the first calls on the controller, in this order; the drop setting may
  // come at any later point.
  EXPECT_EQ(log.controller[0], "IsVisible=1");
  EXPECT_EQ(log.controller[1], "MoveFocus");
  EXPECT_NE(std::find(log.controller.begin(), log.controller.end(), "AllowExternalDrop=0"),
            log.controller.end());
}

// By COM custom the caller frees a string that a getter returns, so each getter of the fakes gives
// out a fresh copy and keeps its own.
LPWSTR copied(const std::wstring& text) { return request_fakes::runtimeCopy(text); }

// What the runtime hands an event's handler, with the fields a test gives it.
class FakeNavigation final
    : public fakes::NotImplemented<ICoreWebView2NavigationStartingEventArgs3> {
 public:
  explicit FakeNavigation(std::wstring address, UINT64 id = 0)
      : address_(std::move(address)), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
    *value = copied(address_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    *value = id_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel = value;
    return S_OK;
  }
  // Starts as TRUE, so a handler that never writes it reads as a refusal; the navigation counts as
  // let through only if the view set FALSE itself.
  BOOL cancel = TRUE;

 private:
  std::wstring address_;
  UINT64 id_;
};

// The end of a navigation: a success, a failure no response answered (status 0), or a page
// of an error status, which the runtime counts as a failure too.
struct NavigationEnd {
  // With these defaults an empty {} stands for a page that loaded with status 200.
  bool success = true;
  COREWEBVIEW2_WEB_ERROR_STATUS error = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  int httpStatus = 200;
  UINT64 id = 0;
};

// Answers the view's questions about a finished navigation from a NavigationEnd that it holds by
// value, so one description can serve several events.
class FakeNavigationEnd final
    : public fakes::NotImplemented<ICoreWebView2NavigationCompletedEventArgs2> {
 public:
  explicit FakeNavigationEnd(NavigationEnd end) : end_(end) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
    *value = end_.success ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) override {
    *value = end_.error;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    *value = end_.id;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* value) override {
    *value = end_.httpStatus;
    return S_OK;
  }

 private:
  NavigationEnd end_;
};

// Status 0 says that no response came at all, which sets this apart from a page with an error
// status.
NavigationEnd failedToResolve() {
  return {false, COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, 0};
}

// Records whether the view took the request on itself. It starts as FALSE, so TRUE can come only
// from the handler.
class FakeNewWindow final
    : public fakes::NotImplemented<ICoreWebView2NewWindowRequestedEventArgs3> {
 public:
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  BOOL handled = FALSE;
};

// Holds one path for both directions: the getter gives the proposed name, the setter overwrites
// it, and afterwards the test reads where the file would be saved.
class FakeDownload final : public fakes::NotImplemented<ICoreWebView2DownloadStartingEventArgs> {
 public:
  explicit FakeDownload(std::wstring proposed) : path(std::move(proposed)) {}
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* value) override {
    *value = copied(path);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR value) override {
    path = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  std::wstring path;
  BOOL handled = FALSE;
};

// A message posted by a page. An empty text stands for a page that posted something other than a
// string, such as an object.
class FakeMessage final : public fakes::NotImplemented<ICoreWebView2WebMessageReceivedEventArgs2> {
 public:
  FakeMessage(std::optional<std::wstring> text, std::wstring source)
      : text_(std::move(text)), source_(std::move(source)) {}
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
    if (!text_) return E_INVALIDARG;  // as the runtime answers for a message that is not text
    *value = copied(*text_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
    *value = copied(source_);
    return S_OK;
  }

 private:
  std::optional<std::wstring> text_;
  std::wstring source_;
};

// Tells the view which process failed. The kind decides the outcome: an ended page process is
// loaded again, a hung one or a frame's is not.
class FakeProcessFailure final
    : public fakes::NotImplemented<ICoreWebView2ProcessFailedEventArgs3> {
 public:
  explicit FakeProcessFailure(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE
  get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) override {
    *value = kind_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// The handlers expect the plain interface of the view as their first argument, so the fake is
// converted to it.
ICoreWebView2* sender(const FakeRuntime& runtime) {
  return static_cast<ICoreWebView2*>(runtime.view.get());
}

// Calls the view's handler directly on the calling thread, as the runtime does. It needs a live
// view with its handlers registered, so it belongs inside a run of the shell.
void endNavigation(const FakeRuntime& runtime, NavigationEnd end) {
  auto args = fakes::makeFake<FakeNavigationEnd>(end);
  runtime.view->navigationCompleted->Invoke(sender(runtime), args.get());
}

// Whether the view let the navigation go ahead.
bool startNavigation(const FakeRuntime& runtime, std::wstring address) {
  auto args = fakes::makeFake<FakeNavigation>(std::move(address));
  runtime.view->navigationStarting->Invoke(sender(runtime), args.get());
  // The handler has finished when Invoke returns, so its decision can be read at once.
  return args->cancel == FALSE;
}

// What the view answers a page's request of `address`, through its interception.
std::optional<request_fakes::MadeResponse> fetch(const FakeRuntime& runtime, std::wstring address,
                                                 std::wstring method = L"GET",
                                                 request_fakes::WideHeaders headers = {},
                                                 const std::string& body = {}) {
  // Builds the request as the runtime would hand it over. An empty body becomes a null stream, as
  // for a GET without content.
  auto args = fakes::makeFake<request_fakes::FakeArguments>(
      fakes::makeFake<request_fakes::FakeRequest>(request_fakes::PageRequest{
          std::move(address), std::move(method), std::move(headers),
          body.empty() ? ComPtr<IStream>() : request_fakes::memoryStream(body)}));
  runtime.view->webResourceRequested->Invoke(sender(runtime), args.get());
  // The local origin answers from a worker; its answer comes back through the loop.
  for (int turn = 0; turn < 500 && !args->response; ++turn) {
    // Handles all waiting messages before looking again, since the worker's answer is delivered by
    // one of them.
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Waits up to 10 ms for new messages instead of spinning. With nothing arriving, the 500 turns
    // come to about five seconds before the request counts as unanswered.
    if (!args->response) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  if (!args->response) return std::nullopt;
  return *args->sent();
}

// Reads the response's stream to its end: once.
std::string bodyOf(const std::optional<request_fakes::MadeResponse>& response) {
  // A request that got no answer gives an empty text, so a comparison fails with a message instead
  // of reading through nothing.
  return response ? request_fakes::everythingIn(response->content.get()) : std::string();
}

// A step's condition for waiting. The start address is the first navigation, so a count of 2 means
// that one more load was asked for.
bool navigatedTo(const FakeRuntime& runtime, std::size_t count) {
  return runtime.log.navigations.size() >= count;
}

// Counts the top-level windows of the shell's window class. The count travels through the LPARAM
// because the callback is a plain function pointer and can't capture.
int shellWindows() {
  int count = 0;
  EnumWindows(
      [](HWND window, LPARAM found) {
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        if (std::wstring(name) == L"Shell Window") ++*reinterpret_cast<int*>(found);
        // TRUE tells EnumWindows to go on to the next window.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

TEST_F(BrowserViewTest, AViewThatGoesTakesEveryHandlerItRegisteredBackOffTheRuntime) {
  std::size_t registered = 0;
  // Counted while the view lives; when runShell returns, the window and its view are gone and the
  // same list has to be empty.
  runShell([&] { registered = runtime_.log.liveHandlers.size(); });
  EXPECT_EQ(registered, 9u);
  EXPECT_TRUE(runtime_.log.liveHandlers.empty())
      << runtime_.log.liveHandlers.size() << " handlers outlive their view";
}

TEST_F(BrowserViewTest, NavigationsGoAheadAndNewWindowsOpenNothing) {
  // Made outside the run, so the arguments can still be read once the loop has ended.
  auto navigation = fakes::makeFake<FakeNavigation>(L"https://desk.example.com/next");
  auto newWindow = fakes::makeFake<FakeNewWindow>();
  int windowsAfter = 0;
  runShell([&] {
    runtime_.view->navigationStarting->Invoke(sender(runtime_), navigation.get());
    runtime_.view->newWindowRequested->Invoke(sender(runtime_), newWindow.get());
    // Counted right after the handlers ran, while the shell's own window is open, so 1 means that
    // no second one appeared.
    windowsAfter = shellWindows();
  });
  EXPECT_EQ(navigation->cancel, FALSE);
  EXPECT_EQ(newWindow->handled, TRUE) << "handled, with no window given";
  EXPECT_EQ(windowsAfter, 1);
}

TEST_F(BrowserViewTest, ADownloadIsSavedWithoutAQuestionUnderAFreeSafeNameInTheDownloadFolder) {
  const auto downloads = downloadsFolder();
  ASSERT_TRUE(downloads.has_value());
  // Does nothing if the folder exists already; otherwise the file below could not be created.
  std::filesystem::create_directories(*downloads);
  // A file of the first name is there already.
  const auto taken = *downloads / L"charter party.pdf";
  // The temporary stream is closed at the end of this statement, so the file is on disk before the
  // first download asks for its name.
  std::ofstream(taken).put('x');
  // The folder in the proposed path is dropped. A name already taken gets a number, a colon
  // becomes an underscore, since Windows would read it as a drive or a named stream, and the
  // reserved device name con gets an underscore in front.
  const struct {
    const wchar_t* proposed;
    const wchar_t* saved;
  } cases[] = {
      {L"C:\\proposed\\charter party.pdf", L"charter party (1).pdf"},
      {L"C:\\proposed\\D:x", L"D_x"},
      {L"C:\\proposed\\con.txt", L"_con.txt"},
      {L"C:\\proposed\\notes.txt:hidden", L"notes.txt_hidden"},
  };
  std::vector<ComPtr<FakeDownload>> downloadsSeen;
  for (const auto& c : cases) downloadsSeen.push_back(fakes::makeFake<FakeDownload>(c.proposed));
  runShell([&] {
    for (const auto& download : downloadsSeen) {
      // Nothing is written for these downloads, so the names depend on the one file made above and
      // not on each other.
      runtime_.view->downloadStarting->Invoke(sender(runtime_), download.get());
    }
  });
  std::filesystem::remove(taken);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(utf8FromWide(cases[i].proposed));
    EXPECT_EQ(downloadsSeen[i]->handled, TRUE) << "no download bubble";
    const std::filesystem::path saved(downloadsSeen[i]->path);
    EXPECT_EQ(saved.parent_path(), *downloads) << "in the download folder, not the proposed one";
    EXPECT_EQ(saved.filename().wstring(), cases[i].saved);
  }
}

TEST_F(BrowserViewTest, BothSchemesAreAnsweredByTheShellThroughTheInterception) {
  std::optional<request_fakes::MadeResponse> call;
  std::optional<request_fakes::MadeResponse> asset;
  runShell([&] {
    // Taken from the running application, since a call with another key would not get as far as
    // the access rules.
    const std::wstring key = wideFromUtf8(started_.app->invokeKey());
    call = fetch(runtime_, L"http://ipc.localhost/plugin%3Awindow%7Cset_title", L"POST",
                 {{L"Content-Type", L"application/json"},
                  {L"Shell-Invoke-Key", key},
                  {L"Origin", L"https://desk.example.com"},
                  {L"Shell-Callback", L"1"},
                  {L"Shell-Error", L"2"}},
                 R"({"title":"x"})");
    // The query and the fragment are not part of the file's name: app.js?v=3#top is looked up as
    // app.js.
    asset = fetch(runtime_, L"http://marovel.localhost/app.js?v=3#top");
  });
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->status, 200);
  // The header marks the answer as an error, which the status of 200 alone doesn't show.
  EXPECT_NE(call->headers.find(L"Shell-Response: error"), std::wstring::npos);
  EXPECT_EQ(bodyOf(call), R"("Command plugin:window|set_title not allowed by ACL")");
  ASSERT_TRUE(asset.has_value());
  EXPECT_EQ(asset->status, 500);
  // The header is there on a failed lookup as well; without it the page's script could not read
  // the answer across origins.
  EXPECT_NE(asset->headers.find(L"Access-Control-Allow-Origin: https://desk.example.com"),
            std::wstring::npos);
  EXPECT_EQ(bodyOf(asset), "asset not found: app.js");
}

TEST_F(BrowserViewTest, APostedCallIsAnsweredThroughExecuteScriptAndOtherMessagesReachNothing) {
  std::wstring call;
  runShell(
      [&] {
        const std::string key = started_.app->invokeKey();
        // The message is put together as text with the key inserted at its end, in the JSON form
        // that the page's transport posts.
        call = wideFromUtf8(R"({"cmd":"plugin:window|set_title","callback":1,"error":2,)"
                            R"("payload":{"title":"x"},"options":{},"__SHELL_INVOKE_KEY__":")" +
                            key + R"("})");
        auto message = fakes::makeFake<FakeMessage>(call, L"https://desk.example.com/login");
        auto notText =
            fakes::makeFake<FakeMessage>(std::nullopt, L"https://desk.example.com/login");
        // Sent first, so the single script found later shows that this message caused none and
        // didn't keep the next one from being answered.
        runtime_.view->webMessageReceived->Invoke(sender(runtime_), notText.get());
        runtime_.view->webMessageReceived->Invoke(sender(runtime_), message.get());
      },
      [&] {
        // Checked one timer later, as the answer goes through the loop. A failed ASSERT leaves
        // just this function, and the window is still closed afterwards.
        ASSERT_EQ(runtime_.log.executed.size(), 1u);
        EXPECT_EQ(
            runtime_.log.executed[0],
            LR"(window.__SHELL_INTERNALS__.runCallback(2, "Command plugin:window|set_title not allowed by ACL"))");
      });
}

TEST_F(BrowserViewTest, APagesProcessThatEndedIsLoadedAgainAndAHungOneIsLeftToTheRuntime) {
  auto exited =
      fakes::makeFake<FakeProcessFailure>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  auto hung = fakes::makeFake<FakeProcessFailure>(
      COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
  auto frame = fakes::makeFake<FakeProcessFailure>(
      COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED);
  runShellSteps({
      [&] {
        runtime_.view->processFailed->Invoke(sender(runtime_), hung.get());
        runtime_.view->processFailed->Invoke(sender(runtime_), frame.get());
        return true;
      },
      [&] {
        // Looked at on a turn of its own, so a load that was merely queued by the two events would
        // have shown up by now.
        EXPECT_EQ(runtime_.log.navigations.size(), 1u) << "nothing loaded for those";
        runtime_.view->processFailed->Invoke(sender(runtime_), exited.get());
        return true;
      },
      [&] { return navigatedTo(runtime_, 2); },
  });
  // One load from the start and one after the exit: the hung process and the frame's added none.
  EXPECT_EQ(runtime_.log.navigations, (std::vector<std::wstring>{kStart, kStart}));
}

TEST_F(BrowserViewTest, AFailedNavigationShowsTheScreenWhichTheRetryTimerReplacesWithTheStart) {
  std::optional<request_fakes::MadeResponse> screen;
  runShellSteps({
      [&] {
        // Fails the first load of the start address, which makes the second navigation the one to
        // the screen.
        endNavigation(runtime_, failedToResolve());
        return true;
      },
      [&] { return navigatedTo(runtime_, 2); },
      [&] {
        // The fake runtime only logs navigations, so the test fetches the screen's page itself,
        // before the retry replaces it.
        screen = fetch(runtime_, kScreen);
        return true;
      },
      // The first wait is a couple of seconds, on the view's own timer.
      [&] { return navigatedTo(runtime_, 3); },
  });
  EXPECT_EQ(runtime_.log.navigations, (std::vector<std::wstring>{kStart, kScreen, kStart}));
  ASSERT_TRUE(screen) << "the shell's pages answered through the interception";
  EXPECT_EQ(screen->status, 200);
  // The stream can be read just once, so the text is kept for both checks.
  const std::string body = bodyOf(screen);
  EXPECT_NE(body.find("could not be looked up"), std::string::npos) << body;
  EXPECT_NE(body.find("HOST_NAME_NOT_RESOLVED"), std::string::npos) << body;
}

TEST_F(BrowserViewTest, APageOfAnErrorStatusStandsAsTheServicesAnswer) {
  runShellSteps({
      [&] {
        // Both ends report no success, yet neither brings up the screen: the 404 came with a page
        // from the service, and a cancelled load is taken as replaced by another.
        endNavigation(runtime_, {false, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 404});
        endNavigation(runtime_, {false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0});
        return true;
      },
      [&] { return true; },
  });
  // The empty step gives a posted load time to appear before the window goes.
  EXPECT_EQ(runtime_.log.navigations, std::vector<std::wstring>{kStart});
}

// A link that gives a file ends its navigation as aborted, before or after the runtime tells of
// the download; the page it left stands either way, while an aborted load with no download is
// a failure.
TEST_F(BrowserViewTest, ALinkThatGivesAFileLeavesThePageStanding) {
  const NavigationEnd aborted{false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0};
  std::vector<std::wstring> afterDownloads;
  runShellSteps({
      [&] {
        auto first = fakes::makeFake<FakeDownload>(L"C:\\proposed\\a.pdf");
        // First order of events: the download is announced, then its navigation ends as aborted.
        runtime_.view->downloadStarting->Invoke(sender(runtime_), first.get());
        endNavigation(runtime_, aborted);
        // Second order: the navigation ends as aborted first and the download is announced after
        // it, within the same turn.
        startNavigation(runtime_, L"https://desk.example.com/report");
        endNavigation(runtime_, aborted);
        auto second = fakes::makeFake<FakeDownload>(L"C:\\proposed\\b.pdf");
        runtime_.view->downloadStarting->Invoke(sender(runtime_), second.get());
        return true;
      },
      [&] {
        // Copied on the next turn, so that a screen put up by either download would be in the
        // list.
        afterDownloads = runtime_.log.navigations;
        // The same aborted end with no download around it: the earlier downloads must not excuse
        // this one.
        startNavigation(runtime_, L"https://desk.example.com/other");
        endNavigation(runtime_, aborted);
        return true;
      },
      [&] { return navigatedTo(runtime_, 2); },
  });
  EXPECT_EQ(afterDownloads, std::vector<std::wstring>{kStart}) << "no failed-load screen";
  ASSERT_EQ(runtime_.log.navigations.size(), 2u);
  // Compares just the beginning of the address, as the point is that a page of the shell was
  // loaded.
  EXPECT_EQ(runtime_.log.navigations[1].rfind(L"http://marovel-shell.localhost/", 0), 0u);
}

TEST_F(BrowserViewTest, TheScreensTryAgainIsCancelledAndLoadsTheStartOnceTheScreenIsBack) {
  constexpr const wchar_t* kTryAgain = L"http://marovel-shell.localhost/try-again?";
  // Both start as true, so the checks below fail if the step that sets them never runs.
  bool clickWentAhead = true;
  bool goBackWentAhead = true;
  runShellSteps({
      [&] {
        endNavigation(runtime_, failedToResolve());
        return true;
      },
      [&] { return navigatedTo(runtime_, 2); },
      [&] {
        // The screen's form, as the page submits it: to the shell's scheme by its own name,
        // which the runtime cannot load.
        clickWentAhead = startNavigation(runtime_, L"marovel-shell://localhost/try-again?");
        // Refused like the other button, but adds no navigation here: the list at the end holds
        // one load for trying again and none for going back.
        goBackWentAhead = startNavigation(runtime_, L"marovel-shell://localhost/go-back?");
        return true;
      },
      [&] { return navigatedTo(runtime_, 3); },
      [&] {
        EXPECT_EQ(runtime_.log.navigations.back(), kTryAgain);
        EXPECT_TRUE(startNavigation(runtime_, kTryAgain)) << "the screen, at the button's address";
        // The screen has loaded at the button's address. Only this successful end sets off the
        // load of the start, the fourth navigation.
        endNavigation(runtime_, {});
        return true;
      },
      [&] { return navigatedTo(runtime_, 4); },
  });
  EXPECT_FALSE(clickWentAhead);
  EXPECT_FALSE(goBackWentAhead);
  EXPECT_EQ(runtime_.log.navigations,
            (std::vector<std::wstring>{kStart, kScreen, kTryAgain, kStart}));
}

TEST_F(BrowserViewTest, APageThatClosesItselfLeavesTheWindowWithThePageClosedScreenInANewView) {
  HWND closedHost = nullptr;
  bool hostGone = false;
  bool windowThere = false;
  ComPtr<testing::FakeWebView> closedView;
  std::optional<request_fakes::MadeResponse> screen;
  runShellSteps({
      [&] {
        // Both are noted before the event, because the view and its host window are replaced
        // afterwards.
        closedHost = runtime_.log.hostWindow;
        // Holding a reference keeps the closed view's memory from being used again, so a differing
        // pointer later really means another view.
        closedView = runtime_.view;
        runtime_.view->closeRequested->Invoke(sender(runtime_), nullptr);
        // Checked straight after the event: the old host window is gone by then, while the shell's
        // window stays open.
        hostGone = IsWindow(closedHost) == FALSE;
        windowThere = shellWindows() == 1;
        return true;
      },
      [&] { return desktop_.hasView("main"); },
      [&] {
        screen = fetch(runtime_, kScreen);
        return true;
      },
  });
  EXPECT_TRUE(hostGone);
  EXPECT_TRUE(windowThere);
  EXPECT_NE(runtime_.view.get(), closedView.get()) << "a view of its own";
  EXPECT_NE(runtime_.log.hostWindow, closedHost);
  // The log is shared by both views: the closed one loaded the start, the new one goes straight to
  // the screen.
  EXPECT_EQ(runtime_.log.navigations, (std::vector<std::wstring>{kStart, kScreen}));
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->status, 200);
  const std::string body = bodyOf(screen);
  EXPECT_NE(body.find("The page closed itself"), std::string::npos) << body;
}

TEST_F(BrowserViewTest, NoScriptThatHoldsTheInvokeKeyRunsInTheShellsOwnPages) {
  std::string key;
  // Copied during the run; the scripts themselves remain in the runtime's log and are searched
  // afterwards.
  runShell([&] { key = started_.app->invokeKey(); });
  ASSERT_FALSE(key.empty());
  int holdingTheKey = 0;
  for (const auto& added : runtime_.log.scripts) {
    const std::string script = utf8FromWide(added);
    // The condition has to be on the first line, as it wraps the whole script. For a script
    // without a line break, substr takes all of it.
    const std::string firstLine = script.substr(0, script.find('\n'));
    EXPECT_NE(firstLine.find(utf8FromWide(kShellPageCheck)), std::string::npos) << firstLine;
    EXPECT_EQ(firstLine.rfind("if (", 0), 0u) << firstLine;
    if (script.find(key) != std::string::npos) ++holdingTheKey;
  }
  // If no script held the key, the loop above would prove nothing about it, so at least one has
  // to.
  EXPECT_GT(holdingTheKey, 0) << "the check looked at the scripts that matter";
}

TEST_F(BrowserViewTest, TheViewFollowsItsWindowsSizePositionAndFocus) {
  runShell([&] {
    // Making the view logs a MoveFocus of its own; clearing the list leaves just what the steps
    // below cause.
    runtime_.log.controller.clear();
    // The runtime draws in a host window that is a child of the shell's window, and it is the
    // outer one that a user moves and activates.
    const HWND window = GetParent(runtime_.log.hostWindow);
    SetWindowPos(window, nullptr, 10, 20, 1300, 800, SWP_NOZORDER | SWP_NOACTIVATE);
    // SendMessageW returns once the window has handled the message, so the focus has been passed
    // on before the run closes.
    SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
  });
  const auto& seen = runtime_.log.controller;
  EXPECT_NE(std::find(seen.begin(), seen.end(), "ParentMoved"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "MoveFocus"), seen.end());
  const bool resized = std::any_of(seen.begin(), seen.end(), [](const std::string& entry) {
    // Empty bounds don't count, as they would not show that the view took on the window's new
    // size.
    return entry.rfind("Bounds=", 0) == 0 && entry != "Bounds=0x0";
  });
  EXPECT_TRUE(resized);
}

TEST(NavigationFailureConversion, TheRuntimesErrorStatusesReadAsTheShellsLoadFailures) {
  // One status of the runtime with the cause and the certificate problems it has to give; the list
  // is empty where the status names no particular problem.
  struct Row {
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    LoadFailureCause cause;
    std::vector<CertificateProblem> problems;
  };
  const Row rows[] = {
      {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, LoadFailureCause::NameNotResolved, {}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, LoadFailureCause::ConnectionRefused, {}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, LoadFailureCause::ConnectionLost, {}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, LoadFailureCause::ConnectionLost, {}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, LoadFailureCause::NetworkUnreachable, {}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, LoadFailureCause::NetworkUnreachable, {}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, LoadFailureCause::TimedOut, {}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED,
       LoadFailureCause::CertificateInvalid,
       {CertificateProblem::Expired}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT,
       LoadFailureCause::CertificateInvalid,
       {CertificateProblem::WrongHost}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED,
       LoadFailureCause::CertificateInvalid,
       {CertificateProblem::Revoked}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID,
       LoadFailureCause::CertificateInvalid,
       {}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS,
       LoadFailureCause::SecureConnectionFailed,
       {}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED,
       LoadFailureCause::ProxyFailed,
       {}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, LoadFailureCause::Superseded, {}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED,
       LoadFailureCause::Superseded,
       {}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, LoadFailureCause::Other, {}},
      {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, LoadFailureCause::Other, {}},
      // A status of a runtime later than the SDK.
      {static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(31), LoadFailureCause::Other, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.status));
    // The address goes through unchanged, and the detail carries the status as a number in
    // brackets, for instance "(31)", so a status without a name of its own can still be told from
    // a log.
    const LoadFailure failure = loadFailureFrom("https://desk.example.com/", row.status);
    EXPECT_EQ(failure.cause, row.cause);
    EXPECT_EQ(failure.certificateProblems, row.problems);
    EXPECT_EQ(failure.address, "https://desk.example.com/");
    EXPECT_NE(failure.detail.find("(" + std::to_string(static_cast<int>(row.status)) + ")"),
              std::string::npos)
        << failure.detail;
  }
  // The reason for a process's end is converted separately: running out of memory is kept apart,
  // while a crash and a termination both count as crashed.
  EXPECT_EQ(webProcessEndFrom(COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY),
            WebProcessEnd::ExceededMemoryLimit);
  EXPECT_EQ(webProcessEndFrom(COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED), WebProcessEnd::Crashed);
  EXPECT_EQ(webProcessEndFrom(COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED),
            WebProcessEnd::Crashed);
}

}  // namespace
}  // namespace marovel
