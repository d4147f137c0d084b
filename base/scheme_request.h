#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace marovel {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A request to one of the view's custom schemes, as the view hands it to the scheme's handler.
// The URL has the "S://localhost/..." form; the body is raw bytes.
struct SchemeRequest {
  std::string method;
  std::string url;
  HeaderList headers;
  std::string body;
};

struct SchemeResponse {
  int status = 200;
  std::string reason;  // empty: the standard phrase for the status
  HeaderList headers;
  std::string body;
};

// Answers one scheme request. May be called from any thread, at most once; the view carries the
// answer back to the UI thread itself.
using SchemeResponder = std::function<void(SchemeResponse)>;

// Runs on the UI thread for every request to the scheme; `viewLabel` names the requesting view.
using SchemeHandler = std::function<void(const std::string& viewLabel, SchemeRequest request,
                                         SchemeResponder respond)>;

// Case-insensitive header lookup; the first match wins.
const std::string* findHeader(const HeaderList& headers, std::string_view name);

}  // namespace marovel
