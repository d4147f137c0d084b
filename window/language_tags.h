#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marovel {

// POSIX locale names ("en_GB.UTF-8", "de_DE@euro", "C") to BCP 47 tags ("en-GB", "de-DE"),
// without duplicates, in order; "C" and "POSIX" carry no language and are left out.
std::vector<std::string> languageTagsFromLocales(const std::vector<std::string_view>& locales);

}  // namespace marovel
