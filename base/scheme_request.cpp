/*
 * Supplies request bodies in parts and finds headers by name. Each body rests on a source function
 * that remembers its own position, and read is built on readUpTo, which calls that source.
 */
#include "base/scheme_request.h"

#include <algorithm>
#include <limits>

#include "base/ascii_case.h"

namespace marovel {

SchemeBody::SchemeBody(std::string bytes)
    : source_([bytes = std::move(bytes), taken = std::size_t{0}](
                  std::string& into, std::size_t upTo) mutable -> Result<void> {
        // Also keeps the subtraction below from wrapping when `into` already holds more than
        // `upTo`.
        if (into.size() >= upTo) return success();
        const std::size_t count = std::min(upTo - into.size(), bytes.size() - taken);
        into.append(bytes, taken, count);
        taken += count;
        return success();
      }) {}

SchemeBody::SchemeBody(const char* bytes) : SchemeBody(std::string(bytes)) {}

SchemeBody SchemeBody::fromSource(Source source) {
  SchemeBody body;
  body.source_ = std::move(source);
  return body;
}

Result<std::string> SchemeBody::read(std::size_t limit) const {
  std::string bytes;
  // Asks for one byte beyond the limit: with a limit of 10, an 11th byte proves the body too long
  // without reading the rest. The largest size_t stays as it is, since adding one would wrap to 0.
  const std::size_t upTo = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
  if (auto read = readUpTo(bytes, upTo); !read) return read.error();
  if (bytes.size() > limit) return bodyTooLargeError(limit);
  return bytes;
}

Result<void> SchemeBody::readUpTo(std::string& into, std::size_t upTo) const {
  // A default-constructed body has no source and reads as empty; calling an empty std::function
  // would throw.
  if (!source_) return success();
  return source_(into, upTo);
}

Error bodyTooLargeError(std::size_t limit) {
  return Error{"the request body is larger than " + std::to_string(limit) + " bytes"};
}

SchemeResponse failedLoadResponse() {
  SchemeResponse response;
  response.status = 0;
  response.failedLoad = true;
  return response;
}

const std::string* findHeader(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringAsciiCase(key, name)) {
      return &value;
    }
  }
  return nullptr;
}

}  // namespace marovel
