#pragma once

// WebView2's interfaces as the Windows layer uses them: the SDK's header after the system's,
// and the identifiers that let QueryInterface and __uuidof name each interface under GCC.
#include "win/windows_api.h"

#include <WebView2.h>
#include <webview2_interface_ids.h>
