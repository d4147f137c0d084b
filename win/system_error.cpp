#include "win/system_error.h"

#include <cstdio>
#include <memory>

#include "win/wide_text.h"
#include "win/windows_api.h"

namespace marovel {

std::string systemErrorText(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(buffer, LocalFree);
  std::wstring text = length != 0 ? std::wstring(buffer, length) : std::wstring();
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  return text.empty() ? std::string("error ") + hex : utf8FromWide(text) + " (" + hex + ")";
}

std::string lastSystemErrorText() { return systemErrorText(GetLastError()); }

}  // namespace marovel
