/*
 * Queues each raise and lets one thread at a time drain the queue and run the matching handlers.
 * One mutex guards the handlers, the queue and running_, and it is released while handlers run so
 * that they can add, remove or raise.
 */
#include "bridge/events/shell_event_handlers.h"

namespace marovel {

void ShellEventHandlers::add(std::uint32_t id, std::string event, EventTarget target,
                             ShellEventHandler handler) {
  std::lock_guard lock(mutex_);
  // An id already in use has its entry replaced.
  handlers_[id] = Entry{std::move(event), std::move(target),
                        std::make_shared<const ShellEventHandler>(std::move(handler))};
}

void ShellEventHandlers::remove(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  handlers_.erase(id);
}

void ShellEventHandlers::call(const std::string& event, const EventFilter& filter,
                              std::shared_ptr<const std::string> payloadJson) {
  std::unique_lock lock(mutex_);
  queued_.push_back(Raise{event, filter, std::move(payloadJson)});
  if (running_) return;  // the thread running handlers makes these calls when they return
  running_ = true;
  while (!queued_.empty()) {
    const Raise raise = std::move(queued_.front());
    queued_.pop_front();
    // Matching waits until the raise's turn, so it sees changes made by earlier handlers. A
    // handler removed after this point is still called, kept alive by the shared pointer in its
    // Call.
    const std::vector<Call> calls = matchingLocked(raise);
    lock.unlock();
    for (const auto& call : calls) (*call.handler)(call.event);
    // The queue is tested and running_ cleared under one hold of the lock, so no raise is left
    // stranded between them.
    lock.lock();
  }
  running_ = false;
}

std::vector<ShellEventHandlers::Call> ShellEventHandlers::matchingLocked(const Raise& raise) const {
  std::vector<Call> calls;
  for (const auto& [id, entry] : handlers_) {
    if (entry.event != raise.event || !passes(raise.filter, entry.target)) continue;
    calls.push_back(Call{entry.handler, ShellEvent{raise.event, id, *raise.payloadJson}});
  }
  return calls;
}

}  // namespace marovel
