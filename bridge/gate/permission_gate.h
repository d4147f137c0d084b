#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/gate/grant_table.h"
#include "bridge/gate/page_origin.h"
#include "bridge/wire/bridge_names.h"

namespace marovel {

// The grant table with the lock every lookup takes.
class PermissionGate {
 public:
  explicit PermissionGate(GrantTable table) : table_(std::move(table)) {}

  // Deny entries first, then allow entries filtered by context and labels; nullopt = no grant.
  std::optional<std::vector<GrantEntry>> lookUpGrant(std::string_view command,
                                                     std::string_view windowLabel,
                                                     std::string_view viewLabel,
                                                     const PageOrigin& origin) const;

  // Pass (nullopt) or the refusal text.
  std::optional<std::string> gateCall(std::string_view command, const PageOrigin& origin,
                                      const std::optional<std::vector<GrantEntry>>& grant) const;

 private:
  mutable std::mutex mutex_;
  GrantTable table_;
};

}  // namespace marovel
