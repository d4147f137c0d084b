#pragma once

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "bridge/gate/grant_table.h"

namespace marovel {

// A grant table written as JSON, as test builds load one:
//   {"allow": {"plugin:event|listen": [{"windows": ["main"]}]},
//    "deny": {"plugin:window|destroy": [{"remote": "http://localhost:*"}]}}
// Each entry applies to local pages, or with "remote" to remote pages whose origin, written
// "scheme://host[:port]/", matches that pattern (calls are judged by the page's origin alone,
// whichever transport carries them); "windows" and "webviews" hold label patterns. Both maps are
// optional; any other key is refused, so a misspelt grant cannot pass unnoticed.
Result<GrantTable> grantTableFromJson(const nlohmann::json& value);

}  // namespace marovel
