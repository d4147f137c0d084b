#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace marovel {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A request body, read only when a handler asks for it and never beyond the size it will take:
// a handler can refuse a request on its headers without the body costing anything. A body is
// read once, in one or more parts, by one thread at a time; it may be read on any thread.
class SchemeBody {
 public:
  // Appends further bytes of the body to `into` until it holds `upTo` bytes or the body ends;
  // called again, goes on where it stopped.
  using Source = std::function<Result<void>(std::string& into, std::size_t upTo)>;

  SchemeBody() = default;
  SchemeBody(std::string bytes);  // NOLINT: an in-memory body is a body
  SchemeBody(const char* bytes);  // NOLINT
  static SchemeBody fromSource(Source source);

  // The whole body, or an error naming the limit when it is longer than `limit` bytes.
  Result<std::string> read(std::size_t limit) const;
  // Reads on into `into` until it holds `upTo` bytes or the body ends: fewer than `upTo` bytes
  // afterwards means the whole body is there.
  Result<void> readUpTo(std::string& into, std::size_t upTo) const;

 private:
  Source source_;
};

// The error a body longer than `limit` bytes is refused with.
Error bodyTooLargeError(std::size_t limit);

// A request to one of the view's custom schemes, as the view hands it to the scheme's handler.
// The URL has the "S://localhost/..." form; the body is raw bytes.
struct SchemeRequest {
  std::string method;
  std::string url;
  HeaderList headers;
  SchemeBody body;
};

struct SchemeResponse {
  int status = 200;
  std::string reason;  // empty: the standard phrase for the status
  HeaderList headers;
  std::string body;
  // Ends the request as a failed load instead: no status, no headers, no body reach the page,
  // which sees a network error.
  bool failedLoad = false;
};

SchemeResponse failedLoadResponse();

// Answers one scheme request. May be called from any thread, at most once; the view carries the
// answer back to the UI thread itself.
using SchemeResponder = std::function<void(SchemeResponse)>;

// Runs on the UI thread for every request to the scheme; `viewLabel` names the requesting view.
using SchemeHandler = std::function<void(const std::string& viewLabel, SchemeRequest request,
                                         SchemeResponder respond)>;

// Case-insensitive header lookup; the first match wins.
const std::string* findHeader(const HeaderList& headers, std::string_view name);

}  // namespace marovel
