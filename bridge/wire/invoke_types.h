#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/scheme_request.h"

namespace marovel {

// Raw bytes carried by a call or a reply (octet-stream bodies, byte results).
struct RawBytes {
  std::string bytes;
  bool operator==(const RawBytes&) const = default;
};

// The body of an invoke request: a JSON value or raw bytes.
using InvokeBody = std::variant<nlohmann::json, RawBytes>;

// Exactly one answer to a call: success with JSON text, success with raw bytes, or failure with
// a JSON value (in practice a string holding a message).
struct InvokeSuccessJson {
  std::string jsonText;
};
struct InvokeSuccessBytes {
  std::string bytes;
};
struct InvokeFailure {
  nlohmann::json value;
};
using InvokeResponse = std::variant<InvokeSuccessJson, InvokeSuccessBytes, InvokeFailure>;

// Answers a call at most once, from any thread: the first answer consumes it, later ones are
// dropped. Copies share the one-shot state.
class InvokeResponder {
 public:
  explicit InvokeResponder(std::function<void(InvokeResponse)> deliver)
      : state_(std::make_shared<State>(std::move(deliver))) {}

  // Returns false when the call had already been answered.
  bool respond(InvokeResponse response) const {
    std::function<void(InvokeResponse)> deliver;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->deliver) return false;
      deliver = std::move(state_->deliver);
      state_->deliver = nullptr;
    }
    deliver(std::move(response));
    return true;
  }
  bool fail(std::string message) const { return respond(InvokeFailure{std::move(message)}); }

 private:
  struct State {
    explicit State(std::function<void(InvokeResponse)> d) : deliver(std::move(d)) {}
    std::mutex mutex;
    std::function<void(InvokeResponse)> deliver;
  };
  std::shared_ptr<State> state_;
};

// One call as it reaches a module's command handler.
struct CommandCall {
  std::string command;  // the name after "plugin:<module>|"
  InvokeBody body;
  HeaderList headers;
  std::string windowLabel;
  std::string viewLabel;
  InvokeResponder responder;
};

}  // namespace marovel
