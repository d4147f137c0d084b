/*
 * Holds the program's name, parsed version and descriptive texts, the latter as non-owning views.
 */
#pragma once

#include <string>
#include <string_view>

#include "settings/semantic_version.h"

namespace marovel {

struct PackageDetails {
  std::string name;
  SemanticVersion version;
  // Constant program data.
  std::string_view authors;
  std::string_view description;
  std::string_view packageName;
};

}  // namespace marovel
