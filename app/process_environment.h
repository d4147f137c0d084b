#pragma once

#include <string>
#include <vector>

namespace marovel {

// The process's environment as "NAME=value" entries, and the change of one variable. Each
// platform's C runtime spells these differently; the build picks its file.
std::vector<std::string> environmentEntries();
void setEnvironmentVariable(const std::string& name, const std::string& value);
void removeEnvironmentVariable(const std::string& name);

}  // namespace marovel
