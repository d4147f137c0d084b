/*
 * Turns the text of a posted message into a `PostedCall`, stopping at the first fault with an
 * error that describes it. The text goes through `parseBoundedJson` first, so the size and nesting
 * limits hold before any field is read. The fields are then checked in a fixed order, which
 * decides what error is returned when several are wrong.
 */
#include "bridge/wire/posted_message_reader.h"

#include <limits>

#include "bridge/wire/bounded_json.h"

namespace marovel {
namespace {

using nlohmann::json;

// The pointer leads into `object` and holds while that is unchanged. A field set to null counts as
// found, leaving its type to the caller.
Result<const json*> field(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end()) return Error{std::string("missing field `") + name + "`"};
  return &*it;
}

Result<std::string> stringField(const json& object, const char* name) {
  auto value = field(object, name);
  if (!value) return value.error();
  if (!(*value)->is_string()) {
    return Error{std::string("invalid type for field `") + name + "`: expected a string"};
  }
  return (*value)->get<std::string>();
}

// 0 and 4294967295 are accepted; -1, 1.0, "7" and 4294967296 are refused.
Result<std::uint32_t> callbackIdField(const json& object, const char* name) {
  auto value = field(object, name);
  if (!value) return value.error();
  const json& id = **value;
  if (!id.is_number_unsigned() ||
      id.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return Error{std::string("invalid value for field `") + name +
                 "`: expected an unsigned 32-bit integer"};
  }
  return static_cast<std::uint32_t>(id.get<std::uint64_t>());
}

struct Options {
  HeaderList headers;
  bool customProtocolIpcBlocked = false;
};

// Absent or null options mean no headers and a false flag. Inside the object the two fields
// differ: null `headers` are skipped, but a null `customProtocolIpcBlocked` is refused as not a
// boolean.
Result<Options> readOptions(const json& message) {
  Options options;
  const auto it = message.find("options");
  if (it == message.end() || it->is_null()) return options;
  if (!it->is_object()) return Error{"invalid type for field `options`: expected an object"};
  if (const auto blocked = it->find("customProtocolIpcBlocked"); blocked != it->end()) {
    if (!blocked->is_boolean()) {
      return Error{"invalid type for field `customProtocolIpcBlocked`: expected a boolean"};
    }
    options.customProtocolIpcBlocked = blocked->get<bool>();
  }
  const auto headers = it->find("headers");
  if (headers == it->end() || headers->is_null()) return options;
  if (!headers->is_object()) return Error{"invalid type for field `headers`: expected an object"};
  // The JSON object keeps its keys sorted, so headers come out in name order rather than the
  // page's, and a repeated name keeps its last value.
  for (const auto& [name, value] : headers->items()) {
    if (!value.is_string()) {
      return Error{"invalid type for header `" + name + "`: expected a string"};
    }
    options.headers.emplace_back(name, value.get<std::string>());
  }
  return options;
}

// Takes the message by non-const reference because the payload is moved out of it, so `message`
// must not be used for its payload afterwards. `pageAddress` stays empty here; a caller that needs
// it must fill it.
Result<PostedCall> readMessage(json& message, std::string_view documentUrl) {
  if (!message.is_object()) return Error{"invalid type: expected an object"};
  PostedCall call;
  auto& request = call.request;
  request.pageUrl = std::string(documentUrl);

  auto cmd = stringField(message, "cmd");
  if (!cmd) return cmd.error();
  request.cmd = std::move(*cmd);

  auto callbackId = callbackIdField(message, "callback");
  if (!callbackId) return callbackId.error();
  request.callbackId = *callbackId;

  auto errorId = callbackIdField(message, "error");
  if (!errorId) return errorId.error();
  request.errorId = *errorId;

  // The field must be present, but its value may be any JSON, null included.
  const auto payload = message.find("payload");
  if (payload == message.end()) return Error{"missing field `payload`"};
  // Moved, never copied: copying a value recurses once per level of nesting.
  request.body = std::move(*payload);

  auto options = readOptions(message);
  if (!options) return options.error();
  request.headers = std::move(options->headers);
  call.customProtocolIpcBlocked = options->customProtocolIpcBlocked;

  // The name is passed on as a C string, so the constant must end in a null character. The key is
  // only read here, not compared.
  auto invokeKey = stringField(message, kPostedInvokeKeyField.data());
  if (!invokeKey) return invokeKey.error();
  request.invokeKey = std::move(*invokeKey);
  return call;
}

}  // namespace

Result<PostedCall> readPostedMessage(std::string_view text, std::string_view documentUrl) {
  auto message = parseBoundedJson(text);
  if (!message) return message.error();
  return readMessage(*message, documentUrl);
}

}  // namespace marovel
