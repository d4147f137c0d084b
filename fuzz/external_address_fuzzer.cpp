// Addresses pages navigate to, of which those the view does not show go to the desktop.
#include <string>
#include <vector>

#include "base/ascii_case.h"
#include "fuzz/fuzz_input.h"
#include "window/external_opening.h"
#include "window/site_permissions.h"

using namespace marovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> kShellSchemes{"marovel", "marovel-shell"};
  const std::string_view address = fuzz::asText(data, size);
  const auto scheme = externalSchemeOf(address, kShellSchemes);
  if (!scheme) return 0;
  // What goes to the desktop is the address's own scheme, one the answers can keep.
  if (!isOpenableScheme(*scheme) || address.size() <= scheme->size() ||
      address[scheme->size()] != ':' || lowerAscii(address.substr(0, scheme->size())) != *scheme ||
      *scheme == "http" || *scheme == "marovel") {
    __builtin_trap();
  }
  return 0;
}
