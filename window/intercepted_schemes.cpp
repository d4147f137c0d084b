/*
 * Keeps a view's scheme names and handlers in two lists with matching indexes, so that the index
 * interceptedAddressOf finds among the names picks the handler. The address rules themselves live
 * in the functions called here; this class supplies the names and the http or https choice, the
 * same for filters, matching and the way back.
 */
#include "window/intercepted_schemes.h"

#include <utility>

#include "window/intercepted_request.h"

namespace marovel {

InterceptedSchemes::InterceptedSchemes(Handlers handlers, bool useHttpsScheme)
    : useHttpsScheme_(useHttpsScheme) {
  names_.reserve(handlers.size());
  handlers_.reserve(handlers.size());
  for (auto& [name, handler] : handlers) {
    // The name is a map key and therefore const, so it is copied while the handler can be moved.
    // Both lists must grow together in this loop, or match() would return another scheme's
    // handler.
    names_.push_back(name);
    handlers_.push_back(std::move(handler));
  }
}

std::vector<std::string> InterceptedSchemes::filterPatterns() const {
  std::vector<std::string> patterns;
  patterns.reserve(names_.size());
  for (const auto& name : names_) patterns.push_back(interceptionFilterOf(name, useHttpsScheme_));
  return patterns;
}

Result<InterceptedSchemes::Match> InterceptedSchemes::match(std::string_view address) const {
  auto reached = interceptedAddressOf(address, names_, useHttpsScheme_);
  if (!reached) return reached.error();
  // Points into handlers_, which no method changes after construction, so the pointer is not
  // invalidated by later calls.
  return Match{&handlers_[reached->scheme], std::move(reached->url)};
}

std::optional<std::string> InterceptedSchemes::webAddressOf(std::string_view address) const {
  return interceptedWebAddressOf(address, names_, useHttpsScheme_);
}

}  // namespace marovel
