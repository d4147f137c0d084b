/*
 * Turns channel messages into scripts that the target view evaluates. A body under its size limit
 * is written into the script itself; a larger one is parked in the data queue, and the script
 * makes the page fetch it by data id and pass the response to the callback. Copies of a channel
 * share one state, whose counter numbers the messages and whose destruction sends the end message.
 * When the queue refuses a body, the page gets a console error in its place.
 */
#include "bridge/channels/channel.h"

#include <utility>

#include "bridge/page_scripts/callback_expressions.h"
#include "bridge/wire/bridge_names.h"
#include "bridge/wire/decimal_u32.h"
#include "bridge/wire/json_text.h"

namespace marovel {
namespace {

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

std::string indexedMessage(std::string_view message, std::uint32_t index) {
  return "{ message: " + std::string(message) + ", index: " + std::to_string(index) + " }";
}

// `deliveredValue` is the expression handed to the callback, written in terms of `response`.
std::string fetchScript(std::uint32_t callbackId, std::uint32_t dataId,
                        std::string_view deliveredValue) {
  // The data id travels in a header, with null as the payload. `deliveredValue` lands inside the
  // arrow function, where `response` is in scope.
  return "window.__SHELL_INTERNALS__.invoke('" + std::string(kChannelFetchCommand) +
         "', null, { headers: { "
         "'Shell-Channel-Id': '" +
         std::to_string(dataId) + "' } }).then((response) => " +
         runCallbackCall(callbackId, deliveredValue) + ").catch(console.error)";
}

// The expression that carries `message` into the page, or nothing when it is too large.
std::optional<std::string> directExpression(const ChannelBody& message) {
  if (const auto* json = std::get_if<ChannelJson>(&message)) {
    // The limit itself already counts as too large: JSON text of 8191 bytes goes into the script,
    // 8192 bytes are parked. Raw bytes switch the same way at 1024.
    if (json->jsonText.size() < kChannelJsonDirectLimit) return json->jsonText;
    return std::nullopt;
  }
  const auto& raw = std::get<RawBytes>(message);
  if (raw.bytes.size() < kChannelBytesDirectLimit) return arrayBufferExpression(raw.bytes);
  return std::nullopt;
}

void evaluate(const ChannelTarget& target, std::string script) {
  target.platform->evaluateScript(target.viewLabel, std::move(script));
}

}  // namespace

void sendOnCallbackChannel(const ChannelTarget& target, std::uint32_t callbackId,
                           ChannelBody message) {
  if (auto direct = directExpression(message)) {
    evaluate(target, runCallbackCall(callbackId, *direct));
    return;
  }
  auto dataId = target.queue->store(target.viewLabel, std::move(message));
  if (!dataId) {
    evaluate(target, consoleErrorScript(dataId.error().message));
    return;
  }
  evaluate(target, fetchScript(callbackId, *dataId, "response"));
}

struct PageChannel::State {
  State(ChannelTarget t, std::uint32_t id) : target(std::move(t)), callbackId(id) {}
  // A copied state would announce the end a second time.
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  // Runs once the last copy of the channel is gone. After three messages, numbered 0 to 2, the end
  // message carries index 3.
  ~State() {
    evaluate(target, runCallbackCall(callbackId, "{ end: true, index: " +
                                                     std::to_string(nextIndex.load()) + " }"));
  }

  ChannelTarget target;
  std::uint32_t callbackId;
  std::atomic<std::uint32_t> nextIndex{0};
};

PageChannel::PageChannel(ChannelTarget target, std::uint32_t callbackId)
    : state_(std::make_shared<State>(std::move(target), callbackId)) {}

void PageChannel::send(ChannelBody message) const { send(std::move(message), ChannelRoom()); }

Result<ChannelRoom> PageChannel::roomForBytes(std::size_t bytes) const {
  // Must agree with the test in directExpression: a size that gets no room here is one that send
  // writes straight into the script.
  if (bytes < kChannelBytesDirectLimit) return ChannelRoom();
  return state_->target.queue->reserve(state_->target.viewLabel, bytes);
}

void PageChannel::send(ChannelBody message, ChannelRoom room) const {
  // Direct and parked messages share one numbering. A parked message can reach the callback after
  // a later direct one, because its fetch takes time, and the index still tells their order.
  const std::uint32_t index = state_->nextIndex.fetch_add(1);
  if (auto direct = directExpression(message)) {
    evaluate(state_->target, runCallbackCall(state_->callbackId, indexedMessage(*direct, index)));
    return;
  }
  auto& queue = *state_->target.queue;
  // Held room is already counted against the view's limits, so it is handed over; storing by label
  // would count the body twice.
  auto dataId = room.held() ? queue.store(std::move(room), std::move(message))
                            : queue.store(state_->target.viewLabel, std::move(message));
  if (!dataId) {
    evaluate(state_->target, consoleErrorScript(dataId.error().message));
    return;
  }
  evaluate(state_->target,
           fetchScript(state_->callbackId, *dataId, indexedMessage("response", index)));
}

std::uint32_t PageChannel::callbackId() const { return state_->callbackId; }

Result<std::uint32_t> readChannelArgument(const nlohmann::json& value) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    // `__CHANNEL__:7` gives 7. A missing prefix, or a rest that does not parse as a number, falls
    // through to the error below.
    if (std::string_view(text).starts_with(kChannelPrefix)) {
      if (auto id = parseDecimalU32(std::string_view(text).substr(kChannelPrefix.size()))) {
        return *id;
      }
    }
  }
  const std::string shown = value.is_string() ? value.get<std::string>() : jsonText(value);
  return Error{"invalid channel value `" + shown +
               "`, expected a string in the `__CHANNEL__:ID` format"};
}

}  // namespace marovel
