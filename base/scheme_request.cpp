#include "base/scheme_request.h"

#include "base/ascii_case.h"

namespace marovel {

SchemeBody::SchemeBody(std::string bytes)
    : source_([bytes = std::move(bytes)](std::size_t limit) -> Result<std::string> {
        if (bytes.size() > limit) return bodyTooLargeError(limit);
        return bytes;
      }) {}

SchemeBody::SchemeBody(const char* bytes) : SchemeBody(std::string(bytes)) {}

SchemeBody SchemeBody::fromSource(Source source) {
  SchemeBody body;
  body.source_ = std::move(source);
  return body;
}

Result<std::string> SchemeBody::read(std::size_t limit) const {
  if (!source_) return std::string();
  return source_(limit);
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
