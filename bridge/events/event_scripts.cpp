/*
 * Builds the JavaScript that records a page listener and delivers raised events. Each delivery
 * script is a function called on the spot that looks up its helpers on window and does nothing
 * when they are missing. Small raises go whole, alone or batched. A large one is cut with
 * payloadPieceEnd, stored piece by piece with payloadPartScript and finished by
 * partedDeliveryScript. Nothing is remembered between calls, so the caller supplies serials,
 * indexes and order.
 */
#include "bridge/events/event_scripts.h"

#include "bridge/page_scripts/script_assembly.h"
#include "bridge/wire/json_text.h"

#include "bridge_scripts.h"

namespace marovel {

std::string subscriptionScript(std::string_view event, std::uint32_t eventId,
                               const EventTarget& target, std::uint32_t handlerId) {
  return renderScriptTemplate(scripts::kEventSubscriptionJs, {{"event", event},
                                                              {"event_id", eventId},
                                                              {"target", toJson(target)},
                                                              {"handler", handlerId}});
}

namespace {

constexpr std::string_view kDeliveryFunction =
    "(function () { const fn = window['__internal_unstable_listeners_function_id__']; ";

// `fn({event: '<name>', payload: <json>}, [<ids>])`
void appendCall(std::string& script, std::string_view event, std::string_view payloadJson,
                const std::vector<std::uint32_t>& ids) {
  script += "fn({event: '";
  script += event;
  script += "', payload: ";
  script += payloadJson;
  script += "}, [";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) script += ',';
    script += std::to_string(ids[i]);
  }
  script += "])";
}

std::size_t callSize(std::string_view event, std::string_view payloadJson, std::size_t ids) {
  // An estimate used only to reserve memory. The fixed text of a call takes 30 of the 40 bytes,
  // and an id needs at most ten digits and a comma. A 5-byte name, a 10-byte payload and 3 ids
  // give 40 + 5 + 10 + 33 = 88.
  return 40 + event.size() + payloadJson.size() + 11 * ids;
}

}  // namespace

std::string deliveryScript(std::string_view event, std::string_view payloadJson,
                           const std::vector<std::uint32_t>& ids) {
  std::string script;
  script.reserve(kDeliveryFunction.size() + callSize(event, payloadJson, ids.size()) + 16);
  script += kDeliveryFunction;
  script += "fn && ";
  appendCall(script, event, payloadJson, ids);
  script += " })()";
  return script;
}

std::string deliveryBatchScript(std::span<const BatchedRaise> raises) {
  // A lone raise has no catch around it, so what it throws leaves the script; in a larger batch
  // each throw ends in its own catch.
  if (raises.size() == 1) {
    return deliveryScript(raises[0].event, *raises[0].payloadJson, raises[0].ids);
  }
  std::size_t size = kDeliveryFunction.size() + 32;
  for (const auto& raise : raises) {
    size += callSize(raise.event, *raise.payloadJson, raise.ids.size()) + 24;
  }
  std::string script;
  script.reserve(size);
  script += kDeliveryFunction;
  script += "if (!fn) return; ";
  for (const auto& raise : raises) {
    script += "try { ";
    appendCall(script, raise.event, *raise.payloadJson, raise.ids);
    script += " } catch (e) {} ";
  }
  script += "})()";
  return script;
}

namespace {

constexpr std::string_view kPartFunctions =
    "(function () { const put = window['__internal_unstable_listeners_part_id__']; ";

void appendPut(std::string& script, std::uint64_t serial, std::size_t index,
               std::string_view piece) {
  script += "put(";
  script += std::to_string(serial);
  script += ", ";
  script += std::to_string(index);
  script += ", ";
  // A piece need not be valid JSON by itself, so it travels as a string literal: the piece {"a is
  // written as "{\"a".
  appendJsonString(script, piece);
  script += ")";
}

}  // namespace

std::string payloadPartScript(std::uint64_t serial, std::size_t index, std::string_view piece) {
  std::string script;
  // The extra eighth leaves room for escapes. A piece that needs more only makes the string
  // reallocate.
  script.reserve(kPartFunctions.size() + piece.size() + piece.size() / 8 + 48);
  script += kPartFunctions;
  script += "put && ";
  appendPut(script, serial, index, piece);
  script += "; })()";
  return script;
}

std::string partedDeliveryScript(std::uint64_t serial, std::size_t index,
                                 std::string_view lastPiece, const BatchedRaise& raise) {
  std::string script;
  script.reserve(kPartFunctions.size() + lastPiece.size() + lastPiece.size() / 8 +
                 raise.event.size() + 11 * raise.ids.size() + 256);
  script += kPartFunctions;
  script += "const take = window['__internal_unstable_listeners_payload_id__']; ";
  script += "const fn = window['__internal_unstable_listeners_function_id__']; ";
  script += "if (!put || !take || !fn) return; ";
  appendPut(script, serial, index, lastPiece);
  script += "; const payload = take(";
  script += std::to_string(serial);
  script += ", ";
  // Pieces count from 0, so the last index plus one is how many there must be: a last index of 2
  // asks take for 3.
  script += std::to_string(index + 1);
  // JSON has no undefined, so the test is strict and a payload of null, false or 0 is still
  // delivered.
  script += "); if (payload === undefined) return; fn({event: '";
  script += raise.event;
  script += "', payload: payload}, [";
  for (std::size_t i = 0; i < raise.ids.size(); ++i) {
    if (i > 0) script += ',';
    script += std::to_string(raise.ids[i]);
  }
  script += "]); })()";
  return script;
}

std::size_t payloadPieceEnd(std::string_view text, std::size_t start, std::size_t maxBytes) {
  // start must not lie past the end of the text, or this unsigned subtraction wraps.
  if (text.size() - start <= maxBytes) return text.size();
  std::size_t end = start + maxBytes;
  // A UTF-8 character is at most four bytes: stepping back over continuation bytes stops
  // within three.
  while (end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace marovel
