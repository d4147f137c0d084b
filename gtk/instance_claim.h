#pragma once

#include <memory>
#include <string_view>
#include <variant>

#include "app/instance_protocol.h"
#include "base/result.h"
#include "gtk/unique_fd.h"

namespace marovel {

// The desk of this user, held by this process: the lock on the instance folder's lock file and
// the socket on which later starts ask for the window. Both go with the process, however it ends.
class InstanceLock {
 public:
  InstanceLock(UniqueFd lock, UniqueFd listening, bool tookOver)
      : lock_(std::move(lock)), listening_(std::move(listening)), tookOver_(tookOver) {}

  int listeningSocket() const { return listening_.get(); }
  // Whether another process held the desk but did not answer, and this one took its place.
  bool tookOver() const { return tookOver_; }

 private:
  UniqueFd lock_;
  UniqueFd listening_;
  bool tookOver_;
};

// Another process of the user holds the desk, and has presented its window.
struct RunningDeskPresented {};

using InstanceClaimOutcome = std::variant<std::unique_ptr<InstanceLock>, RunningDeskPresented>;

// Claims the desk of this user at `paths`. When a live process holds the lock, it is asked to
// present its window (passing `startupId` on); one that does not answer within
// kInstanceAnswerWait, or whose lock and socket are left over from a process that is gone, is
// taken over. Fails when the instance folder is not the user's own and closed to others.
Result<InstanceClaimOutcome> claimInstanceLock(const InstancePaths& paths,
                                               std::string_view startupId);

}  // namespace marovel
