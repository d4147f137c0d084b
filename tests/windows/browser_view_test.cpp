// The WebView2 view as the program makes it, from the shipped settings through the shell's
// planner, against a runtime of fakes: what the view hands WebView2 and what it does with the
// runtime's events.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/run_handler.h"
#include "app/startup.h"
#include "tests/windows/fake_runtime.h"
#include "win/wide_text.h"
#include "win/win_desktop.h"

namespace marovel {
namespace {

using testing::FakeRuntime;
namespace fakes = marovel::fakes;

constexpr BuildVariant kVariant{"https://desk.example.com/login", "", false};

class BrowserViewTest : public ::testing::Test {
 protected:
  // Starts the shell with the fake runtime and runs its loop; `whileOpen` runs on the UI thread
  // once the window and its view exist, and ends by destroying the window.
  // `afterwards` runs once what `whileOpen` set going has been handled: after every message
  // posted meanwhile, as the runtime's timers come after them.
  int runShell(
      const std::function<void()>& whileOpen, std::function<void()> afterwards = [] {}) {
    started_ = startApplication(kVariant, {"marovel-pelto"}, desktop_);
    ShellRunHandler handler(*started_.app, desktop_, started_.services);
    whenViewIsMade(
        [whileOpen, afterwards = std::move(afterwards)](std::function<void()> close) {
          whileOpen();
          testing::later([afterwards, close] {
            afterwards();
            close();
          });
        },
        1000);
    return desktop_.runEventLoop(handler);
  }

  // The view is made inside the loop's start, which runs the loop itself while it waits for
  // the runtime: the test asks again, as the runtime answers, by timer, until the view is there.
  void whenViewIsMade(std::function<void(std::function<void()> close)> whileOpen, int turnsLeft) {
    testing::later([this, whileOpen = std::move(whileOpen), turnsLeft] {
      if (!desktop_.hasView("main") && turnsLeft > 0) {
        whenViewIsMade(whileOpen, turnsLeft - 1);
        return;
      }
      auto close = [this] {
        desktop_.destroyWindow("main");
        desktop_.requestExit(0);
      };
      EXPECT_TRUE(desktop_.hasView("main")) << "the loop's start made no view";
      if (!desktop_.hasView("main")) return close();
      whileOpen(close);
    });
  }

  FakeRuntime runtime_;
  WinDesktop desktop_{
      WinDesktop::TestingOptions{WinDesktop::ViewlessWindows::Refused, runtime_.maker()}};
  StartedApplication started_;
};

TEST_F(BrowserViewTest, IsMadeWithTheDesignedEnvironmentSettingsScriptsSchemesAndAddress) {
  const int status = runShell([] {});
  EXPECT_EQ(status, 0);
  const auto& log = runtime_.log;
  EXPECT_EQ(log.browserArguments,
            L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            L"--autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(log.targetVersion, L"143.0.3650.58");
  EXPECT_FALSE(log.language.empty()) << "the user's interface language";
  EXPECT_TRUE(std::filesystem::path(log.profileFolder).filename() == L"com.marovelpelto.desktop")
      << utf8FromWide(log.profileFolder);
  EXPECT_TRUE(std::filesystem::is_directory(log.profileFolder)) << "made before the view";
  EXPECT_FALSE(log.privateMode);
  EXPECT_NE(log.hostWindow, nullptr);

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
  // Windows, each kept to the top-level document.
  ASSERT_GE(log.scripts.size(), 3u);
  const std::string first = utf8FromWide(log.scripts[0]);
  EXPECT_NE(first.find("chrome.webview"), std::string::npos);
  EXPECT_NE(first.find("Object.defineProperty(window, 'ipc'"), std::string::npos);
  for (std::size_t i = 1; i < log.scripts.size(); ++i) {
    EXPECT_EQ(log.scripts[i].rfind(L"if (window === window.top) {", 0), 0u) << i;
  }
  const std::wstring all = [&log] {
    std::wstring joined;
    for (const auto& script : log.scripts) joined += script;
    return joined;
  }();
  EXPECT_NE(all.find(L"\"windows\""), std::wstring::npos) << "rendered for Windows";
  EXPECT_EQ(all.find(L"\"linux\""), std::wstring::npos);

  EXPECT_EQ(log.filters,
            (std::vector<std::wstring>{L"http://ipc.localhost/*", L"http://marovel.localhost/*"}));
  EXPECT_EQ(log.navigations, std::vector<std::wstring>{L"https://desk.example.com/login"});
  ASSERT_GE(log.controller.size(), 3u);
  EXPECT_EQ(log.controller[0], "IsVisible=1");
  EXPECT_EQ(log.controller[1], "MoveFocus");
  EXPECT_NE(std::find(log.controller.begin(), log.controller.end(), "AllowExternalDrop=0"),
            log.controller.end());
}

// What the runtime hands an event's handler, with the fields a test gives it.
class FakeNavigation final
    : public fakes::NotImplemented<ICoreWebView2NavigationStartingEventArgs3> {
 public:
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel = value;
    return S_OK;
  }
  BOOL cancel = TRUE;
};

class FakeNewWindow final
    : public fakes::NotImplemented<ICoreWebView2NewWindowRequestedEventArgs3> {
 public:
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  BOOL handled = FALSE;
};

LPWSTR copied(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
  return copy;
}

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

ICoreWebView2* sender(const FakeRuntime& runtime) {
  return static_cast<ICoreWebView2*>(runtime.view.get());
}

int shellWindows() {
  int count = 0;
  EnumWindows(
      [](HWND window, LPARAM found) {
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        if (std::wstring(name) == L"Shell Window") ++*reinterpret_cast<int*>(found);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

TEST_F(BrowserViewTest, NavigationsGoAheadAndNewWindowsOpenNothing) {
  auto navigation = fakes::makeFake<FakeNavigation>();
  auto newWindow = fakes::makeFake<FakeNewWindow>();
  int windowsAfter = 0;
  runShell([&] {
    runtime_.view->navigationStarting->Invoke(sender(runtime_), navigation.get());
    runtime_.view->newWindowRequested->Invoke(sender(runtime_), newWindow.get());
    windowsAfter = shellWindows();
  });
  EXPECT_EQ(navigation->cancel, FALSE);
  EXPECT_EQ(newWindow->handled, TRUE) << "handled, with no window given";
  EXPECT_EQ(windowsAfter, 1);
}

TEST_F(BrowserViewTest, ADownloadIsSavedWithoutAQuestionUnderAFreeSafeNameInTheDownloadFolder) {
  auto download = fakes::makeFake<FakeDownload>(L"C:\\proposed\\..\\charter party.pdf");
  runShell([&] { runtime_.view->downloadStarting->Invoke(sender(runtime_), download.get()); });
  EXPECT_EQ(download->handled, TRUE) << "no download bubble";
  const std::filesystem::path saved(download->path);
  EXPECT_EQ(saved.filename().wstring(), L"charter party.pdf");
  EXPECT_TRUE(saved.is_absolute());
  EXPECT_NE(saved.parent_path().wstring().find(L"Downloads"), std::wstring::npos)
      << utf8FromWide(download->path);
}

TEST_F(BrowserViewTest, APostedCallIsAnsweredThroughExecuteScriptAndOtherMessagesReachNothing) {
  std::wstring call;
  runShell(
      [&] {
        const std::string key = started_.app->invokeKey();
        call = wideFromUtf8(R"({"cmd":"plugin:window|set_title","callback":1,"error":2,)"
                            R"("payload":{"title":"x"},"options":{},"__SHELL_INVOKE_KEY__":")" +
                            key + R"("})");
        auto message = fakes::makeFake<FakeMessage>(call, L"https://desk.example.com/login");
        auto notText =
            fakes::makeFake<FakeMessage>(std::nullopt, L"https://desk.example.com/login");
        runtime_.view->webMessageReceived->Invoke(sender(runtime_), notText.get());
        runtime_.view->webMessageReceived->Invoke(sender(runtime_), message.get());
      },
      [&] {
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
  runShell([&] {
    runtime_.view->processFailed->Invoke(sender(runtime_), hung.get());
    runtime_.view->processFailed->Invoke(sender(runtime_), exited.get());
  });
  EXPECT_EQ(runtime_.log.reloads, 1);
}

TEST_F(BrowserViewTest, APageThatClosesItselfTakesTheViewsHostAndLeavesTheWindow) {
  bool hostGone = false;
  bool windowThere = false;
  runShell([&] {
    const HWND host = runtime_.log.hostWindow;
    runtime_.view->closeRequested->Invoke(sender(runtime_), nullptr);
    hostGone = IsWindow(host) == FALSE;
    windowThere = shellWindows() == 1;
  });
  EXPECT_TRUE(hostGone);
  EXPECT_TRUE(windowThere);
}

TEST_F(BrowserViewTest, TheViewFollowsItsWindowsSizePositionAndFocus) {
  runShell([&] {
    runtime_.log.controller.clear();
    const HWND window = GetParent(runtime_.log.hostWindow);
    SetWindowPos(window, nullptr, 10, 20, 1300, 800, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(window, WM_SETFOCUS, 0, 0);
  });
  const auto& seen = runtime_.log.controller;
  EXPECT_NE(std::find(seen.begin(), seen.end(), "ParentMoved"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "MoveFocus"), seen.end());
  const bool resized = std::any_of(seen.begin(), seen.end(), [](const std::string& entry) {
    return entry.rfind("Bounds=", 0) == 0 && entry != "Bounds=0x0";
  });
  EXPECT_TRUE(resized);
}

}  // namespace
}  // namespace marovel
