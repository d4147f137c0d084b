#pragma once

#include <cstddef>

namespace marovel {

// The longest body a call may carry, over the scheme or posted. Command arguments are small and
// bulk data leaves the shell through channels rather than entering it, so this is generous;
// it keeps the work one call can cost the UI thread to well under a second.
inline constexpr std::size_t kMaxCallBodyBytes = 16 * 1024 * 1024;

// The deepest a call's JSON may nest. Values are copied, compared and written out by recursive
// code on the UI thread's stack; real arguments nest a handful of levels, and this bound keeps
// that recursion far from the stack's end.
inline constexpr std::size_t kMaxCallJsonDepth = 128;

}  // namespace marovel
