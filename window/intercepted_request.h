#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/scheme_request.h"

namespace marovel {

// Where the view's engine cannot serve a custom scheme itself (WebView2), pages reach scheme S
// at http://S.localhost (https://S.localhost when the view is told to use https) and the view
// intercepts those requests. What the engine hands over is read here into the core's record,
// checked against the bounds below before it costs anything more than a look at its size.
//
// Every size check takes a lower bound on the byte count: a caller holding UTF-16 text passes
// its length in code units (each becomes at least one byte of UTF-8) and refuses text that is
// too long without converting it.

// The shell's own code addresses these schemes: a bridge command's name or a packaged asset's
// path. No request of theirs comes near this; a longer address is none the shell answers, and
// the bound caps the copies each address costs the UI thread.
inline constexpr std::size_t kMaxInterceptedAddressBytes = std::size_t{64} * 1024;
// The methods the shell answers are a few letters long; a page's own stay short tokens.
inline constexpr std::size_t kMaxInterceptedMethodBytes = 32;
// A browser sends about a dozen headers and a page's script adds a few; common servers refuse
// more than about a hundred. The bound keeps each header lookup, a walk of the list, short.
inline constexpr std::size_t kMaxInterceptedHeaders = 128;
// Names and values together. The engine's own headers take a kilobyte or two and it cuts a
// Referer to 4 KiB; common servers refuse header sections beyond 8 to 64 KiB.
inline constexpr std::size_t kMaxInterceptedHeaderBytes = std::size_t{64} * 1024;

// An intercepted address as the handler's record names it.
struct InterceptedAddress {
  std::size_t scheme = 0;  // index of the scheme reached, in the list it was matched against
  std::string url;         // "S://localhost/...", S spelt as the list spells it
};

Result<void> checkInterceptedAddressSize(std::size_t leastBytes);

// The scheme of `schemes` that `address` reaches, and the address in the core's form; an error
// for an address on any other host (another port included) or scheme. Scheme and host are
// compared without regard to case, as the engine may spell them either way.
Result<InterceptedAddress> interceptedAddressOf(std::string_view address,
                                                const std::vector<std::string>& schemes,
                                                bool useHttpsScheme);

// The way back: "S://localhost/..." for a scheme S of `schemes` as the engine can load it,
// http://S.localhost/... (https with useHttpsScheme); nothing for any other address.
std::optional<std::string> interceptedWebAddressOf(std::string_view address,
                                                   const std::vector<std::string>& schemes,
                                                   bool useHttpsScheme);

// The engine's filter pattern that catches every request to `scheme` and no other host's.
std::string interceptionFilterOf(std::string_view scheme, bool useHttpsScheme);

Result<void> checkInterceptedMethodSize(std::size_t leastBytes);

// The method as the engine gave it: a token of at most kMaxInterceptedMethodBytes.
Result<std::string> interceptedMethodOf(std::string_view method);

// A request's headers, taken one at a time as the engine lists them, so that a list beyond the
// bounds is refused at the first header too many, before the rest is even looked at.
class InterceptedHeaders {
 public:
  // Whether a further header of at least `leastBytes` bytes, name and value together, fits.
  Result<void> checkRoomFor(std::size_t leastBytes) const;
  // Refuses the header when it does not fit, or when its name is not a token or its value
  // holds a line break or NUL: an engine sends no such header, and one could pass for two.
  Result<void> add(std::string name, std::string value);
  HeaderList take() && { return std::move(headers_); }

 private:
  HeaderList headers_;
  std::size_t bytes_ = 0;
};

}  // namespace marovel
