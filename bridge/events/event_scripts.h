#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/events/event_target.h"

namespace marovel {

// Run in the listening page by `listen`: records listener `eventId` for `event` with its
// target and the page callback `handlerId` in the page's listener table.
std::string subscriptionScript(std::string_view event, std::uint32_t eventId,
                               const EventTarget& target, std::uint32_t handlerId);

// Run in a page with listeners for `event`: hands the envelope to the page's delivery
// function with the ids that passed the filter. The name goes between single quotes as it is,
// which only a valid event name may; the payload's JSON text goes in verbatim.
std::string deliveryScript(std::string_view event, std::string_view payloadJson,
                           const std::vector<std::uint32_t>& ids);

// One raise as a batch of deliveries carries it: the event's name, its payload's JSON text and
// the ids that passed the filter in the view it goes to.
struct BatchedRaise {
  std::string event;
  std::shared_ptr<const std::string> payloadJson;  // shared by every view the raise reaches
  std::vector<std::uint32_t> ids;
};

// Delivers several raises in one evaluation, in order, each to its own envelope. A listener
// that throws stops the rest of its own raise only, as it did when every raise was a script of
// its own. A batch of one raise is deliveryScript's form exactly.
std::string deliveryBatchScript(std::span<const BatchedRaise> raises);

}  // namespace marovel
