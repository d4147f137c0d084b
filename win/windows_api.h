#pragma once

// The one way the Windows layer takes in the system's headers, so every file sees the same
// target version and the same trimmed set.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>
// Not pulled in by windows.h once it is trimmed.
#include <shellapi.h>
#include <shlwapi.h>
