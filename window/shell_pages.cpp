#include "window/shell_pages.h"

#include <algorithm>
#include <cctype>

namespace marovel {

bool isShellPageAddress(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  return std::equal(kShellPageScheme.begin(), kShellPageScheme.end(), address.begin(),
                    address.begin() + static_cast<std::ptrdiff_t>(colon), [](char want, char have) {
                      return want == std::tolower(static_cast<unsigned char>(have));
                    });
}

}  // namespace marovel
