#pragma once

// The WebView2 SDK's header takes this struct from the Windows SDK, whose mingw-w64 copy lacks
// the file. Same layout as Microsoft's: a 64-bit value naming one event registration.
#include <stdint.h>

typedef struct EventRegistrationToken {
  int64_t value;
} EventRegistrationToken;
