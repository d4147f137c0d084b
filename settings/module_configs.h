#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace marovel {

// Each built-in module's configuration, by module name.
using ModuleConfigs = std::map<std::string, nlohmann::json>;

}  // namespace marovel
