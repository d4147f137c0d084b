/*
 * Reads and changes the C library's environment table, copying entries so that later changes leave
 * a returned list intact.
 */
#include <cstdlib>

#include "app/process_environment.h"

extern char** environ;

namespace marovel {

std::vector<std::string> environmentEntries() {
  std::vector<std::string> entries;
  // The table pointer can itself be null, which yields an empty list.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

void setEnvironmentVariable(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void removeEnvironmentVariable(const std::string& name) { unsetenv(name.c_str()); }

}  // namespace marovel
