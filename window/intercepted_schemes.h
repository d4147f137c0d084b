#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/scheme_request.h"

namespace marovel {

// The custom schemes one view serves by intercepting the requests its pages make to them, each
// with its handler; made once with the view.
class InterceptedSchemes {
 public:
  using Handlers = std::map<std::string, SchemeHandler, std::less<>>;

  InterceptedSchemes(Handlers handlers, bool useHttpsScheme);

  // One engine filter pattern per scheme.
  std::vector<std::string> filterPatterns() const;

  struct Match {
    const SchemeHandler* handler = nullptr;  // never null; lives as long as the schemes
    std::string url;                         // "S://localhost/..."
  };
  // The handler of the scheme `address` reaches, or why it reaches none.
  Result<Match> match(std::string_view address) const;
  // "S://localhost/..." for one of the schemes, as the engine loads it; nothing for any other.
  std::optional<std::string> webAddressOf(std::string_view address) const;

 private:
  std::vector<std::string> names_;
  std::vector<SchemeHandler> handlers_;
  bool useHttpsScheme_ = false;
};

}  // namespace marovel
