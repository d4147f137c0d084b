#include "win/taskbar_tab.h"

#include "win/windows_api.h"

// These assume windows.h before them.
#include <shobjidl.h>

#include "win/com_ptr.h"

namespace marovel {

void placeOnTaskbar(HWND window, bool onTaskbar) {
  ComPtr<ITaskbarList4> taskbar;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList4,
                              reinterpret_cast<void**>(taskbar.put())))) {
    return;
  }
  if (FAILED(taskbar->HrInit())) return;
  if (onTaskbar) {
    taskbar->AddTab(window);
  } else {
    taskbar->DeleteTab(window);
  }
}

}  // namespace marovel
