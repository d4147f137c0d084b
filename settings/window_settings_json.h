#pragma once

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "settings/window_settings.h"

namespace marovel {

// Reads the options a page passes when it asks for a new window. Two forms are accepted:
// - an object keyed by the WindowSettings member names; absent keys and unknown keys are
//   ignored;
// - an array giving the members in declaration order; a shorter array leaves the remaining
//   members unset, a longer one is an error.
// In both forms a null stands for "not given". A value of the wrong type is an error that
// names its key.
Result<WindowSettings> readWindowSettings(const nlohmann::json& options);

}  // namespace marovel
