/*
 * Registers a window class for the running module and treats a name that already exists as
 * success, in which case the earlier registration's procedure and style stay in force.
 */
#include "win/window_class.h"

#include "win/system_error.h"

namespace marovel {

Result<void> registerWindowClass(const wchar_t* name, WNDPROC procedure, UINT style,
                                 const std::string& what) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = style;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = name;
  // GetLastError must directly follow the failed call.
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return Error{"cannot register " + what + ": " + lastSystemErrorText()};
  }
  return success();
}

}  // namespace marovel
