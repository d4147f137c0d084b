/*
 * Parses a call's JSON under a size cap and a nesting cap, and scans JSON text for its depth and
 * up to two top-level fields without building values. Parsing checks the byte count first, then
 * builds the value through a handler that stops at the first container past the limit. That
 * handler reports no more than failure, so a failed parse is followed by a scan of the same text,
 * which tells malformed text from text that nests too deep.
 */
#include "bridge/wire/bounded_json.h"

#include "bridge/wire/call_limits.h"

namespace marovel {
namespace {

using nlohmann::json;

// Tracks nesting and picks one top-level string field out of the token stream.
class ScanHandler : public nlohmann::json_sax<json> {
 public:
  ScanHandler(JsonScan& scan, std::string_view field, std::string_view numberField)
      : scan_(scan), field_(field), numberField_(numberField) {}

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  // The parser sends non-negative integers here. -1 goes to `number_integer` and 1.0 to
  // `number_float`, so neither sets `number`.
  bool number_unsigned(number_unsigned_t number) override {
    if (wantNumber_ && depth_ == 1) scan_.number = number;
    return value();
  }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t& text) override {
    if (wantValue_ && depth_ == 1) scan_.field = std::move(text);
    return value();
  }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) scan_.topLevelObject = true;
    return open();
  }
  // Each key sets both flags afresh and the next value or container clears them, so they apply to
  // that key's own value. If a name repeats, the last string wins: {"a":"x","a":"y"} yields "y".
  bool key(string_t& name) override {
    wantValue_ = depth_ == 1 && !field_.empty() && name == field_;
    wantNumber_ = depth_ == 1 && !numberField_.empty() && name == numberField_;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    scan_.error = error.what();
    return false;
  }

 private:
  bool value() {
    wantValue_ = wantNumber_ = false;
    return true;
  }
  // Clearing the flags here means an array or object never counts as the wanted value: in
  // {"a":["x"]} the "x" arrives at depth 2 with nothing wanted.
  bool open() {
    wantValue_ = wantNumber_ = false;
    ++depth_;
    if (depth_ > scan_.depth) scan_.depth = depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  JsonScan& scan_;
  std::string_view field_;
  std::string_view numberField_;
  std::size_t depth_ = 0;
  bool wantValue_ = false;
  bool wantNumber_ = false;
};

// Builds the value in the same pass that keeps count of its nesting, and stops at the first
// container past the limit, before building anything under it.
class BoundedValueBuilder : public nlohmann::detail::json_sax_dom_parser<json> {
  using Builder = nlohmann::detail::json_sax_dom_parser<json>;

 public:
  // The false argument tells the base class not to throw on parse errors.
  explicit BoundedValueBuilder(json& result) : Builder(result, false) {}

  // These methods hide the base's rather than override them, which works because `sax_parse` is a
  // template on the handler's type. `open` must run first: when it returns false, the base never
  // creates the container.
  bool start_object(std::size_t size) { return open() && Builder::start_object(size); }
  bool end_object() {
    --depth_;
    return Builder::end_object();
  }
  bool start_array(std::size_t size) { return open() && Builder::start_array(size); }
  bool end_array() {
    --depth_;
    return Builder::end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  // Depth 128 passes and the 129th nested container fails; a bare scalar stays at depth 0.
  bool open() { return ++depth_ <= kMaxCallJsonDepth; }

  std::size_t depth_ = 0;
};

}  // namespace

JsonScan scanJson(std::string_view text, std::string_view topLevelField,
                  std::string_view topLevelNumberField) {
  JsonScan scan;
  ScanHandler handler(scan, topLevelField, topLevelNumberField);
  json::sax_parse(text, &handler, json::input_format_t::json, true);
  // A field read before the fault is dropped, so callers never act on part of a malformed text.
  // `depth` and `topLevelObject` keep what was seen up to that point.
  if (scan.error) {
    scan.field.reset();
    scan.number.reset();
  }
  return scan;
}

std::string tooDeepMessage() {
  return "the call's JSON nests deeper than " + std::to_string(kMaxCallJsonDepth) + " levels";
}

std::string tooLargeMessage() {
  return "the call is larger than " + std::to_string(kMaxCallBodyBytes) + " bytes";
}

Result<json> parseBoundedJson(std::string_view text) {
  if (text.size() > kMaxCallBodyBytes) return Error{tooLargeMessage()};
  json value;
  BoundedValueBuilder builder(value);
  if (json::sax_parse(text, &builder, json::input_format_t::json, true)) return value;
  // Text that is both malformed and too deep is reported as malformed, wherever the two faults
  // sit: the scan reads on past the nesting limit to find out.
  const JsonScan scan = scanJson(text);
  if (scan.error) return Error{*scan.error};
  return Error{tooDeepMessage()};
}

}  // namespace marovel
