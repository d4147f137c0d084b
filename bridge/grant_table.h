#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/page_origin.h"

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

// The resolved grants: full command text ("plugin:window|set_title") to entries.
struct GrantTable {
  std::map<std::string, std::vector<GrantEntry>> allow;
  std::map<std::string, std::vector<GrantEntry>> deny;
  bool hasApplicationManifest = false;
};

}  // namespace marovel
