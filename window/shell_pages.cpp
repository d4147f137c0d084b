/*
 * Compares the text before the first colon with the shell's scheme, so an address without a colon
 * never matches.
 */
#include "window/shell_pages.h"

#include "base/ascii_case.h"

namespace marovel {

bool isShellPageAddress(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  return equalsIgnoringAsciiCase(kShellPageScheme, address.substr(0, colon));
}

}  // namespace marovel
