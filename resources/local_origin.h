#pragma once

#include <string_view>

namespace marovel {

// Scheme of the local application origin, on which packaged front-end files are served. Pages
// reach it as "marovel://localhost/<path>".
inline constexpr std::string_view kLocalOriginScheme = "marovel";

}  // namespace marovel
