#pragma once

namespace marovel {

// The colours a window and its pages are drawn in.
enum class Theme { Light, Dark };

}  // namespace marovel
