/*
 * Decides whether a page's command call may run, in two steps. The lookup reduces the grant table
 * to the allow entries that fit the command, origin and labels; gateCall then weighs that result,
 * for the same command and origin, against the cases that need no grant. Both read the table under
 * the same mutex, each locking it separately.
 */
#include "bridge/gate/permission_gate.h"
#include "bridge/wire/bridge_names.h"

#include <algorithm>

#include "bridge/gate/wildcard_pattern.h"

namespace marovel {
namespace {

bool anyMatches(const std::vector<std::string>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return wildcardMatches(pattern, text); });
}

bool contextMatches(const GrantContext& context, const PageOrigin& origin) {
  if (context.kind != origin.kind) return false;
  // The kinds are equal here, so a local page matches without its entry's urlPattern being read.
  return origin.isLocal() || wildcardMatches(context.urlPattern, origin.url);
}

bool labelsMatch(const GrantEntry& entry, std::string_view windowLabel,
                 std::string_view viewLabel) {
  // One matching list is enough. An entry with both lists empty matches no view, because any_of
  // over nothing is false.
  return anyMatches(entry.webviews, viewLabel) || anyMatches(entry.windows, windowLabel);
}

const std::vector<GrantEntry>* entriesFor(const GrantMap& map, std::string_view command) {
  auto it = map.find(command);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<std::vector<GrantEntry>> PermissionGate::lookUpGrant(std::string_view command,
                                                                   std::string_view windowLabel,
                                                                   std::string_view viewLabel,
                                                                   const PageOrigin& origin) const {
  std::lock_guard lock(mutex_);
  if (const auto* denied = entriesFor(table_.deny, command)) {
    // Labels play no part in a denial: an entry listing only window "main" refuses the command in
    // every window whose page origin fits.
    const bool deniedHere = std::any_of(denied->begin(), denied->end(), [&](const GrantEntry& e) {
      return contextMatches(e.context, origin);
    });
    if (deniedHere) return std::nullopt;
  }
  const auto* allowed = entriesFor(table_.allow, command);
  if (!allowed) return std::nullopt;
  std::vector<GrantEntry> kept;
  std::copy_if(
      allowed->begin(), allowed->end(), std::back_inserter(kept), [&](const GrantEntry& entry) {
        return contextMatches(entry.context, origin) && labelsMatch(entry, windowLabel, viewLabel);
      });
  if (kept.empty()) return std::nullopt;
  // These are copies, so the caller can use them after the lock is released.
  return kept;
}

std::optional<std::string> PermissionGate::gateCall(
    std::string_view command, const PageOrigin& origin,
    const std::optional<std::vector<GrantEntry>>& grant) const {
  bool hasApplicationManifest = false;
  {
    std::lock_guard lock(mutex_);
    hasApplicationManifest = table_.hasApplicationManifest;
  }
  const bool isModuleCommand = command.starts_with(kModuleCommandPrefix);
  // Remote pages, and commands with the module prefix, go on to need a grant.
  if (origin.isLocal() && !hasApplicationManifest && !isModuleCommand) return std::nullopt;
  // An empty list grants nothing, whoever built it.
  if (grant && !grant->empty()) return std::nullopt;
  if (command == kChannelFetchCommand) return std::nullopt;
  std::string refusal;
  refusal.reserve(command.size() + 24);
  refusal.append("Command ").append(command).append(" not allowed by ACL");
  return refusal;
}

}  // namespace marovel
