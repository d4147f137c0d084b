#include <cstdlib>

#include "app/process_environment.h"

namespace marovel {

std::vector<std::string> environmentEntries() {
  std::vector<std::string> entries;
  for (char** entry = _environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

// An empty value cannot be kept: the C runtime takes it for a removal.
void setEnvironmentVariable(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

// The C runtime removes a variable that is set to the empty value.
void removeEnvironmentVariable(const std::string& name) { _putenv_s(name.c_str(), ""); }

}  // namespace marovel
