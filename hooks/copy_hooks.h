#pragma once

#include "app/start_hooks.h"

namespace marovel {

// Names the folder in which the test copy looks for the web engine's helper programs, so that
// tests can show what a machine without the engine sees.
inline constexpr char kTestWebkitHelperFolderVariable[] = "MAROVEL_TEST_WEBKIT_HELPER_DIR";

// The test copy's hooks: the helper folder of kTestWebkitHelperFolderVariable and the grants of
// the file kTestGrantTableVariable names, each only when the environment names one.
StartHooks testCopyHooks();

// The benchmark's copy: the test copy's hooks and the bench module.
StartHooks benchCopyHooks();

}  // namespace marovel
