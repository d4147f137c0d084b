#pragma once

#include "win/windows_api.h"

#include <string>

#include "base/result.h"

namespace marovel {

// Registers the window class `name` of this program with `procedure` and the class styles
// `style`; no icon, cursor, background or menu. A class that exists already, from an earlier
// window, serves as it is. Fails with `what` and the system's reason.
Result<void> registerWindowClass(const wchar_t* name, WNDPROC procedure, UINT style,
                                 const std::string& what);

}  // namespace marovel
