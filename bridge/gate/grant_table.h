#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/gate/page_origin.h"

namespace marovel {

// Where a grant applies: local pages, or remote pages whose URL matches `urlPattern`.
struct GrantContext {
  PageOrigin::Kind kind = PageOrigin::Kind::Local;
  std::string urlPattern;  // shell-style wildcard pattern over the page URL; remote only
};

struct GrantEntry {
  GrantContext context;
  std::vector<std::string> windows;   // shell-style wildcard patterns over window labels
  std::vector<std::string> webviews;  // shell-style wildcard patterns over view labels
};

// Full command text ("plugin:window|set_title") to its entries. Looked up by a view of the
// call's command, without copying it.
using GrantMap = std::map<std::string, std::vector<GrantEntry>, std::less<>>;

// The resolved grants.
struct GrantTable {
  GrantMap allow;
  GrantMap deny;
  bool hasApplicationManifest = false;
};

}  // namespace marovel
