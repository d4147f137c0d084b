#pragma once

#include <cstddef>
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

// A raise too large for one script goes in parts: each part a piece of the payload's JSON text,
// cut where a UTF-8 character starts, numbered from 0, and the last part delivers the raise.
// `serial` tells one parted raise from another, so a document that did not get every piece of
// a raise delivers none of it. Runs in order: payloadPartScript for every piece but the last,
// then partedDeliveryScript with the last.
std::string payloadPartScript(std::uint64_t serial, std::size_t index, std::string_view piece);
std::string partedDeliveryScript(std::uint64_t serial, std::size_t index,
                                 std::string_view lastPiece, const BatchedRaise& raise);

// Where the piece of `text` that starts at `start` ends, for pieces of at most `maxBytes`
// bytes (at least 4): at the end of the text or where a UTF-8 character starts.
std::size_t payloadPieceEnd(std::string_view text, std::size_t start, std::size_t maxBytes);

}  // namespace marovel
