/*
 * Translates between the web addresses the engine loads and the custom-scheme addresses handlers
 * see, and vets the method and headers of a request on the way in. Addresses are matched by
 * stripping a prefix, the scheme and the host in turn, ignoring case, and then looking at the one
 * character that follows. Sizes are tested before contents, so oversized text is refused without
 * being scanned. Only InterceptedHeaders holds state, a running list and byte count that grow
 * together; the rest are plain functions of their arguments.
 */
#include "window/intercepted_request.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/ascii_case.h"
#include "window/header_field_text.h"

namespace marovel {
namespace {

constexpr std::string_view kHost = ".localhost";

// The engine hands over addresses in their canonical form, which is printable ASCII throughout.
bool isVisibleAscii(std::string_view text) {
  // Bytes above ASCII fail whether char is signed (negative, so below the space) or unsigned
  // (above 0x7f).
  return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < '\x7f'; });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::string_view webSchemePrefix(bool useHttpsScheme) {
  return useHttpsScheme ? "https://" : "http://";
}

// The part of `rest` after "S.localhost", when `rest` starts with that host and nothing (a
// port, a longer host name) follows the host but the path, query or fragment.
std::optional<std::string_view> pathAfterHost(std::string_view rest, std::string_view scheme) {
  // An empty scheme is a prefix of every text, so without this test the bare host ".localhost"
  // would match it.
  if (scheme.empty() || !startsWithIgnoringCase(rest, scheme)) return std::nullopt;
  rest.remove_prefix(scheme.size());
  if (!startsWithIgnoringCase(rest, kHost)) return std::nullopt;
  rest.remove_prefix(kHost.size());
  // With scheme "app", "app.localhost:8080/" stops at ':' and "app.localhost.example/" at '.', so
  // both are refused; an address that ends right after the host is accepted with an empty path.
  if (!rest.empty() && std::string_view("/?#").find(rest.front()) == std::string_view::npos) {
    return std::nullopt;
  }
  return rest;
}

bool hasLineBreakOrNul(std::string_view text) {
  // The length is given because a view made from the bare literal would end at the NUL and never
  // search for it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

Result<void> checkInterceptedAddressSize(std::size_t leastBytes) {
  if (leastBytes <= kMaxInterceptedAddressBytes) return success();
  return Error{"the request's address is longer than " +
               std::to_string(kMaxInterceptedAddressBytes) + " bytes"};
}

Result<InterceptedAddress> interceptedAddressOf(std::string_view address,
                                                const std::vector<std::string>& schemes,
                                                bool useHttpsScheme) {
  if (auto size = checkInterceptedAddressSize(address.size()); !size) return size.error();
  if (!isVisibleAscii(address)) return Error{"the request's address is not plain text"};
  const std::string_view prefix = webSchemePrefix(useHttpsScheme);
  if (startsWithIgnoringCase(address, prefix)) {
    const std::string_view rest = address.substr(prefix.size());
    for (std::size_t i = 0; i < schemes.size(); ++i) {
      if (const auto path = pathAfterHost(rest, schemes[i])) {
        return InterceptedAddress{i, schemes[i] + "://localhost" + std::string(*path)};
      }
    }
  }
  return Error{"the request's address is on none of the view's schemes"};
}

std::optional<std::string> interceptedWebAddressOf(std::string_view address,
                                                   const std::vector<std::string>& schemes,
                                                   bool useHttpsScheme) {
  for (const auto& scheme : schemes) {
    if (scheme.empty() || !startsWithIgnoringCase(address, scheme)) continue;
    std::string_view rest = address.substr(scheme.size());
    if (!startsWithIgnoringCase(rest, "://localhost")) continue;
    rest.remove_prefix(std::string_view("://localhost").size());
    if (!rest.empty() && std::string_view("/?#").find(rest.front()) == std::string_view::npos) {
      continue;  // a port, or a longer host name
    }
    std::string web(webSchemePrefix(useHttpsScheme));
    web.append(scheme).append(kHost).append(rest);
    return web;
  }
  return std::nullopt;
}

std::string interceptionFilterOf(std::string_view scheme, bool useHttpsScheme) {
  // Only the one host: a wider pattern would catch a real site whose name starts "S.".
  std::string pattern(webSchemePrefix(useHttpsScheme));
  pattern.append(scheme).append(kHost).append("/*");
  return pattern;
}

Result<void> checkInterceptedMethodSize(std::size_t leastBytes) {
  if (leastBytes <= kMaxInterceptedMethodBytes) return success();
  return Error{"the request's method is longer than " + std::to_string(kMaxInterceptedMethodBytes) +
               " bytes"};
}

Result<std::string> interceptedMethodOf(std::string_view method) {
  if (auto size = checkInterceptedMethodSize(method.size()); !size) return size.error();
  if (!isHttpToken(method)) return Error{"the request's method is not a token"};
  return std::string(method);
}

Result<void> InterceptedHeaders::checkRoomFor(std::size_t leastBytes) const {
  // The count is taken before the new header is added, so the 128th still fits and the 129th is
  // refused.
  if (headers_.size() >= kMaxInterceptedHeaders) {
    return Error{"the request has more than " + std::to_string(kMaxInterceptedHeaders) +
                 " headers"};
  }
  // Written as a subtraction so that a huge leastBytes cannot overflow a sum. It cannot wrap below
  // zero, because add() raises bytes_ only after this check: with 65000 bytes taken, 536 more fit
  // and 537 do not.
  if (leastBytes > kMaxInterceptedHeaderBytes - bytes_) {
    return Error{"the request's headers are larger than " +
                 std::to_string(kMaxInterceptedHeaderBytes) + " bytes"};
  }
  return success();
}

Result<void> InterceptedHeaders::add(std::string name, std::string value) {
  // Callers may have asked checkRoomFor with a lower bound, so the exact sizes are checked again
  // here. Every refusal comes before the list or the count changes, leaving the headers taken so
  // far intact.
  if (auto room = checkRoomFor(name.size() + value.size()); !room) return room.error();
  if (!isHttpToken(name)) return Error{"the request has a header whose name is not a token"};
  if (hasLineBreakOrNul(value)) {
    return Error{"the request's " + name + " header holds a line break or NUL"};
  }
  // Counted before the strings are moved from, since their sizes cannot be relied on afterwards.
  bytes_ += name.size() + value.size();
  headers_.emplace_back(std::move(name), std::move(value));
  return success();
}

}  // namespace marovel
