#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace marovel {

// A version in the Semantic Versioning 2.0.0 form "major.minor.patch[-preRelease][+buildMetadata]".
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string preRelease;     // empty when the text has no "-" part
  std::string buildMetadata;  // empty when the text has no "+" part

  bool operator==(const SemanticVersion&) const = default;
};

// Accepts exactly the versions the Semantic Versioning 2.0.0 grammar allows: no leading zeros in
// numeric parts or numeric pre-release identifiers, no empty identifiers, identifiers made of
// [0-9A-Za-z-] only, and numbers that fit 64 bits.
Result<SemanticVersion> parseSemanticVersion(std::string_view text);

}  // namespace marovel
