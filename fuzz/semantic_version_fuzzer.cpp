// Version texts.
#include "fuzz/fuzz_input.h"
#include "settings/semantic_version.h"

using namespace marovel;

namespace {

// Numbers are written as plain decimals, so if "01.2.3" were accepted it would come back as
// "1.2.3" and break the check below. Empty parts lose their "-" or "+" as well.
std::string written(const SemanticVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  if (!version.preRelease.empty()) text += "-" + version.preRelease;
  if (!version.buildMetadata.empty()) text += "+" + version.buildMetadata;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  auto version = parseSemanticVersion(text);
  if (!version) return 0;
  // An accepted version is exactly its parts written out again.
  MAROVEL_FUZZ_CHECK(written(*version) == text);
  // Compares the parsed values themselves, where the check above compares only text.
  auto again = parseSemanticVersion(written(*version));
  MAROVEL_FUZZ_CHECK(again.ok() && *again == *version);
  return 0;
}
