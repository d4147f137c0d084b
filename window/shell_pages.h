#pragma once

#include <string_view>

namespace marovel {

// The shell's own pages live under a scheme of their own, so that none of the bridge's scripts
// run in them and no page of the service can pass for one.
inline constexpr std::string_view kShellPageScheme = "marovel-shell";
// The failed-load screen of a view.
inline constexpr std::string_view kFailedLoadPageAddress = "marovel-shell://localhost/failed-load";
// Where the screen's button leads: the shell takes the navigation as the user's request to try
// again, and shows the screen there until the attempt replaces it.
inline constexpr std::string_view kTryAgainAddress = "marovel-shell://localhost/try-again";
// Where the screen's "Go back" leads: the shell takes the view back to the last page before the
// screen, and the navigation itself goes nowhere.
inline constexpr std::string_view kGoBackAddress = "marovel-shell://localhost/go-back";
// Every address of the scheme, as the engine's script patterns spell it.
inline constexpr std::string_view kShellPagePattern = "marovel-shell://*/*";

// Whether `address` is one of the shell's pages (any case of the scheme name).
bool isShellPageAddress(std::string_view address);

}  // namespace marovel
