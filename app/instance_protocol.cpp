/*
 * Builds and checks the request and reply lines and derives the lock and socket paths, without
 * touching a socket or the disk. Writer and parser share the prefix, the "-" placeholder and
 * isStartupId, so each line presentRequestText writes is one parsePresentRequest accepts.
 */
#include "app/instance_protocol.h"

#include <algorithm>

namespace marovel {
namespace {

constexpr std::string_view kRequestPrefix = "MAROVEL-DESK/1 PRESENT ";
constexpr std::string_view kPresentedReply = "MAROVEL-DESK/1 PRESENTED\n";
constexpr std::string_view kNoStartupId = "-";
// sun_path holds 108 bytes, the terminating zero included.
constexpr std::size_t kSocketPathLimit = 107;

// Leaves out space, line breaks, other control characters, DEL and bytes above 127, whether char
// is signed or not.
bool isIdCharacter(char c) { return c > ' ' && c <= '~'; }

bool isStartupId(std::string_view id) {
  // "-" is refused as an id because on the wire it means none.
  return !id.empty() && id.size() <= kStartupIdLimit && id != kNoStartupId &&
         std::all_of(id.begin(), id.end(), isIdCharacter);
}

}  // namespace

std::string presentRequestText(std::string_view startupId) {
  std::string text(kRequestPrefix);
  text += isStartupId(startupId) ? startupId : kNoStartupId;
  return text + "\n";
}

Result<PresentRequest> parsePresentRequest(std::string_view received) {
  if (received.size() > kInstanceMessageLimit) return Error{"request too long"};
  if (received.empty() || received.back() != '\n') return Error{"request not ended by a newline"};
  received.remove_suffix(1);
  if (received.substr(0, kRequestPrefix.size()) != kRequestPrefix) {
    return Error{"not a present request"};
  }
  const std::string_view id = received.substr(kRequestPrefix.size());
  if (id == kNoStartupId) return PresentRequest{};
  // Also catches a second line: only the final newline was removed, and an inner one is no id
  // character.
  if (!isStartupId(id)) return Error{"malformed startup id"};
  return PresentRequest{std::string(id)};
}

std::string presentedReplyText() { return std::string(kPresentedReply); }

bool isPresentedReply(std::string_view received) { return received == kPresentedReply; }

Result<InstancePaths> instancePaths(std::string_view runtimeFolder,
                                    std::string_view applicationId) {
  while (runtimeFolder.size() > 1 && runtimeFolder.back() == '/') runtimeFolder.remove_suffix(1);
  // Trailing slashes are gone by now, so "/run/user/1000//" has become "/run/user/1000"; a lone
  // "/" is kept.
  if (runtimeFolder.empty() || runtimeFolder.front() != '/') {
    return Error{"the runtime folder is not an absolute path"};
  }
  InstancePaths paths;
  paths.folder = std::string(runtimeFolder) + "/" + std::string(applicationId);
  paths.lock = paths.folder + "/instance.lock";
  paths.socket = paths.folder + "/instance.socket";
  // Only the socket path has to fit sun_path: 107 bytes pass, 108 fail.
  if (paths.socket.size() > kSocketPathLimit) {
    return Error{"the socket path " + paths.socket + " is too long for a local socket"};
  }
  return paths;
}

}  // namespace marovel
