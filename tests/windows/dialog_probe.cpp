// Looks at the program's "Error" dialog from a second process, the way a user would meet it,
// and prints what it found as one JSON object on stdout. With options it then acts on it.
//
//   dialog_probe [--timeout SECONDS] [--main-window] [--click-link] [--press-ok]
//
// --main-window  also describes the program's main window ("Marovel Pelto", "Shell Window").
// --click-link   clicks the link in the dialog's text with the mouse messages a click makes.
// --press-ok     clicks the OK button, then waits for the dialog to go away.
//
// Exit status: 0 when everything asked for happened, 1 when it did not (the reason on stderr),
// 2 for a bad command line.

#include "win/windows_api.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr wchar_t kDialogClass[] = L"#32770";
constexpr wchar_t kDialogTitle[] = L"Error";
constexpr wchar_t kMainWindowClass[] = L"Shell Window";
constexpr wchar_t kMainWindowTitle[] = L"Marovel Pelto";
// A hung target must not hang the probe; the caller's own timeout is the outer bound.
constexpr UINT kSendTimeoutMs = 2000;
constexpr DWORD kPollMs = 50;

std::string utf8(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::string jsonString(std::wstring_view text) {
  std::string out = "\"";
  for (const char c : utf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string jsonRect(const RECT& rect) {
  return "{\"left\":" + std::to_string(rect.left) + ",\"top\":" + std::to_string(rect.top) +
         ",\"right\":" + std::to_string(rect.right) + ",\"bottom\":" + std::to_string(rect.bottom) +
         "}";
}

std::wstring className(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0);
}

// Asks the window itself, so that the text is what its control holds now, link markup included.
std::wstring windowText(HWND window) {
  DWORD_PTR length = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                          &length) == 0) {
    return {};
  }
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                          SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied) == 0) {
    return {};
  }
  text.resize(static_cast<size_t>(copied));
  return text;
}

std::wstring processImageName(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) {
    return {};
  }
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  const bool found = QueryFullProcessImageNameW(process, 0, path, &size) != 0;
  CloseHandle(process);
  if (!found) {
    return {};
  }
  const std::wstring_view full(path, size);
  const size_t slash = full.find_last_of(L"\\/");
  return std::wstring(slash == std::wstring_view::npos ? full : full.substr(slash + 1));
}

struct Search {
  const wchar_t* windowClass;
  const wchar_t* title;
  HWND found = nullptr;
};

BOOL CALLBACK matchTopLevel(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!IsWindowVisible(window) || className(window) != search->windowClass) {
    return TRUE;
  }
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  if (std::wcscmp(title, search->title) != 0) {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

HWND findTopLevel(const wchar_t* windowClass, const wchar_t* title) {
  Search search{windowClass, title};
  EnumWindows(matchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

template <typename Condition>
bool waitFor(DWORD timeoutMs, Condition condition) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (!condition()) {
    if (GetTickCount64() >= deadline) {
      return false;
    }
    Sleep(kPollMs);
  }
  return true;
}

BOOL CALLBACK collectChild(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

// Every descendant, parents before their children, siblings in the dialog's order.
std::vector<HWND> descendants(HWND window) {
  std::vector<HWND> children;
  EnumChildWindows(window, collectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

std::string describeControl(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  return "{\"class\":" + jsonString(className(control)) +
         ",\"text\":" + jsonString(windowText(control)) +
         ",\"id\":" + std::to_string(GetDlgCtrlID(control)) +
         ",\"visible\":" + (IsWindowVisible(control) ? "true" : "false") +
         ",\"rect\":" + jsonRect(rect) + "}";
}

std::string describeTopLevel(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return "\"title\":" + jsonString(windowText(window)) + ",\"rect\":" + jsonRect(rect) +
         ",\"processId\":" + std::to_string(processId) +
         ",\"process\":" + jsonString(processImageName(processId));
}

std::string describeMainWindow() {
  HWND window = FindWindowW(kMainWindowClass, kMainWindowTitle);
  if (window == nullptr) {
    return "null";
  }
  char styles[64];
  std::snprintf(styles, sizeof styles, "\"style\":%lu,\"exStyle\":%lu",
                static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)));
  return "{" + describeTopLevel(window) + "," + styles +
         ",\"visible\":" + (IsWindowVisible(window) ? "true" : "false") + "}";
}

bool isLinkAt(HWND link, int x, int y) {
  DWORD_PTR hit = HTNOWHERE;
  // The link control answers HTCLIENT over a link's text and HTTRANSPARENT over plain text.
  return SendMessageTimeoutW(link, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG,
                             kSendTimeoutMs, &hit) != 0 &&
         hit == HTCLIENT;
}

// The middle of the first link's first run of text, in screen coordinates.
std::optional<POINT> findLink(HWND link) {
  RECT rect{};
  GetWindowRect(link, &rect);
  constexpr int kStep = 2;
  for (int y = rect.top; y < rect.bottom; y += kStep) {
    for (int x = rect.left; x < rect.right; x += kStep) {
      if (!isLinkAt(link, x, y)) {
        continue;
      }
      int right = x;
      while (right + 1 < rect.right && isLinkAt(link, right + 1, y)) {
        ++right;
      }
      const int middleX = (x + right) / 2;
      int bottom = y;
      while (bottom + 1 < rect.bottom && isLinkAt(link, middleX, bottom + 1)) {
        ++bottom;
      }
      return POINT{middleX, (y + bottom) / 2};
    }
  }
  return std::nullopt;
}

HWND findChild(HWND dialog, std::wstring_view windowClass, std::optional<std::wstring_view> text) {
  for (HWND child : descendants(dialog)) {
    if (className(child) == windowClass && (!text || windowText(child) == *text)) {
      return child;
    }
  }
  return nullptr;
}

int fail(const char* what) {
  std::fprintf(stderr, "dialog_probe: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  DWORD timeoutMs = 30000;
  bool mainWindow = false;
  bool clickLink = false;
  bool pressOk = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--timeout" && i + 1 < argc) {
      timeoutMs = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10) * 1000);
    } else if (arg == "--main-window") {
      mainWindow = true;
    } else if (arg == "--click-link") {
      clickLink = true;
    } else if (arg == "--press-ok") {
      pressOk = true;
    } else {
      std::fprintf(stderr,
                   "usage: dialog_probe [--timeout SECONDS] [--main-window] [--click-link] "
                   "[--press-ok]\n");
      return 2;
    }
  }
  // JSON lines end in a bare LF.
  _setmode(_fileno(stdout), _O_BINARY);

  HWND dialog = nullptr;
  // The dialog is shown once its controls exist, so a visible one is complete.
  if (!waitFor(timeoutMs, [&] {
        dialog = findTopLevel(kDialogClass, kDialogTitle);
        return dialog != nullptr;
      })) {
    return fail("no visible \"Error\" dialog appeared in time");
  }

  std::string json = "{" + describeTopLevel(dialog) + ",\"controls\":[";
  bool first = true;
  for (HWND child : descendants(dialog)) {
    json += (first ? "" : ",") + describeControl(child);
    first = false;
  }
  json += "]";
  if (mainWindow) {
    json += ",\"mainWindow\":" + describeMainWindow();
  }

  int status = 0;
  if (clickLink) {
    HWND link = findChild(dialog, L"SysLink", std::nullopt);
    const std::optional<POINT> where = link ? findLink(link) : std::nullopt;
    if (!where) {
      status = fail("the dialog has no link to click");
    } else {
      POINT client = *where;
      ScreenToClient(link, &client);
      const LPARAM position = MAKELPARAM(client.x, client.y);
      // Posted, not sent: the click opens a browser, and the probe need not wait for that.
      PostMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, position);
      PostMessageW(link, WM_LBUTTONUP, 0, position);
      json += ",\"linkClickedAt\":{\"x\":" + std::to_string(where->x) +
              ",\"y\":" + std::to_string(where->y) + "}";
    }
  }
  if (pressOk && status == 0) {
    HWND ok = findChild(dialog, L"Button", std::wstring_view(L"OK"));
    if (ok == nullptr) {
      status = fail("the dialog has no OK button");
    } else {
      PostMessageW(ok, BM_CLICK, 0, 0);
      const bool closed = waitFor(timeoutMs, [&] { return !IsWindow(dialog); });
      json += std::string(",\"closedAfterOk\":") + (closed ? "true" : "false");
      if (!closed) {
        status = fail("the dialog stayed open after OK");
      }
    }
  }
  json += "}\n";
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fflush(stdout);
  return status;
}
