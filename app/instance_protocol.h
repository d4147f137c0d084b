#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace marovel {

// One desk per user. The running program keeps a lock and a listening socket in a folder of its
// own in the user's runtime folder; a second start that finds the lock taken sends one request
// line on the socket, waits for the one reply line and ends. Both lines are plain ASCII.

// Longest message either side reads; anything longer is refused unread.
inline constexpr std::size_t kInstanceMessageLimit = 256;
// How long a second start waits for the running program's reply before it takes over.
inline constexpr std::chrono::milliseconds kInstanceAnswerWait{5000};
// How long the running program waits for a request once a second start has connected.
inline constexpr std::chrono::milliseconds kInstanceRequestWait{2000};
// The longest startup-notification id passed on; longer ones are dropped.
inline constexpr std::size_t kStartupIdLimit = 200;

struct PresentRequest {
  // The launcher's startup-notification id (DESKTOP_STARTUP_ID), empty when there is none. It
  // carries the time of the user's click, which lets the desktop hand the window the focus.
  std::string startupId;

  bool operator==(const PresentRequest&) const = default;
};

// The request line a second start sends. An id that does not fit the format is left out.
std::string presentRequestText(std::string_view startupId);

// Reads a request line: exactly "MAROVEL-DESK/1 PRESENT <id>\n", where <id> is "-" for none or
// 1 to kStartupIdLimit printable ASCII characters without spaces. Pure and bounded: anything
// else, more than kInstanceMessageLimit bytes included, is an error that says why.
Result<PresentRequest> parsePresentRequest(std::string_view received);

// The reply line of the running program once it has presented its window.
std::string presentedReplyText();
bool isPresentedReply(std::string_view received);

// Where the lock and the socket live for `applicationId` under the user's runtime folder.
struct InstancePaths {
  std::string folder;
  std::string lock;
  std::string socket;
};

// Fails when the runtime folder is not an absolute path, or the socket's path would not fit
// an AF_UNIX address.
Result<InstancePaths> instancePaths(std::string_view runtimeFolder, std::string_view applicationId);

}  // namespace marovel
