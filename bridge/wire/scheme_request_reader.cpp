/*
 * Turns a request to the bridge scheme into an invoke call, and an invoke result back into a
 * scheme response. The method alone sorts requests; for a call, the command is then cut from the
 * URL and the headers are read in a fixed order that stops at the first failure. The body comes
 * later, in two steps that hand one string on: a bounded start, then the rest if there may be
 * more. The body type found among the headers decides whether those bytes become JSON or stay raw.
 * Failures travel as Result values, and one helper builds the replies.
 */
#include "bridge/wire/scheme_request_reader.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "base/ascii_case.h"
#include "base/url.h"
#include "bridge/wire/bounded_json.h"
#include "bridge/wire/call_limits.h"
#include "bridge/wire/json_text.h"

namespace marovel {
namespace {

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kTextPlain = "text/plain";

// Header values the page could have set to anything: only visible ASCII and tabs count as text.
bool isVisibleAscii(std::string_view value) {
  // An empty value passes, so a header that is present but blank counts as text and is left to its
  // own reader to judge.
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
  });
}

// The characters HTTP allows in a token. The separators "/", ";", "=" and the double quote are not
// among them, which is what makes takeToken stop there.
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view trimWhitespace(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Cuts the longest run of token characters off the front of `text`. An empty result means no token
// stood there, and `text` is then unchanged.
std::string_view takeToken(std::string_view& text) {
  std::size_t length = 0;
  while (length < text.size() && isTokenChar(text[length])) ++length;
  const auto token = text.substr(0, length);
  text.remove_prefix(length);
  return token;
}

// Moves `text` past the closing quote on success only. On failure it is untouched, so the caller
// can try takeToken on the same characters.
bool takeQuotedString(std::string_view& text) {
  if (text.empty() || text.front() != '"') return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Skips the escaped character, so the inner quote of "a\"b" does not end the string. A
      // backslash at the very end runs the index out of range and the string counts as
      // unterminated.
      ++i;
    } else if (text[i] == '"') {
      text.remove_prefix(i + 1);
      return true;
    }
  }
  return false;
}

// A media type: type "/" subtype, then parameters. Returns the lower-case "type/subtype", which
// is all the bridge compares; parameters such as a charset are checked for form only.
std::optional<std::string> mediaTypeEssence(std::string_view value) {
  std::string_view rest = trimWhitespace(value);
  const auto type = takeToken(rest);
  if (type.empty() || rest.empty() || rest.front() != '/') return std::nullopt;
  rest.remove_prefix(1);
  const auto subtype = takeToken(rest);
  if (subtype.empty()) return std::nullopt;
  while (true) {
    rest = trimWhitespace(rest);
    if (rest.empty()) break;
    if (rest.front() != ';') return std::nullopt;
    rest = trimWhitespace(rest.substr(1));
    // One trailing ";" is accepted, as in "text/html;". A doubled one is refused, because the
    // second ";" is no parameter name.
    if (rest.empty()) break;
    // No blanks are allowed around "=": "charset = utf-8" is refused here, since the name must be
    // followed by "=" at once.
    if (takeToken(rest).empty() || rest.empty() || rest.front() != '=') return std::nullopt;
    rest.remove_prefix(1);
    if (!takeQuotedString(rest) && takeToken(rest).empty()) return std::nullopt;
  }
  std::string essence;
  essence.append(type).append("/").append(subtype);
  std::transform(essence.begin(), essence.end(), essence.begin(), lowerAsciiChar);
  return essence;
}

// The text after the authority and before any query or fragment, without its leading "/".
std::string_view encodedCommand(std::string_view url) {
  std::size_t start = 0;
  if (const auto schemeEnd = url.find("://"); schemeEnd != std::string_view::npos) {
    start = url.find_first_of("/?#", schemeEnd + 3);
    if (start == std::string_view::npos) return {};
  }
  const auto end = url.find_first_of("?#", start);
  auto path = url.substr(start, end == std::string_view::npos ? url.npos : end - start);
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return path;
}

struct ContentType {
  CallBodyType bodyType;
  std::string text;  // kept for unsupported types only
};

// Compares exactly, case included, so anything but the plain lower-case form has to go through
// mediaTypeEssence first.
CallBodyType bodyTypeOf(std::string_view essence) {
  if (essence == kJson) return CallBodyType::Json;
  if (essence == kOctetStream) return CallBodyType::Bytes;
  return CallBodyType::Unsupported;
}

// An unsupported but well-formed type is not a failure yet: it is carried along and refused when
// the body is started, so faults in the later headers are reported before it. A malformed type
// fails at once.
Result<ContentType> readContentType(const HeaderList& headers) {
  const std::string* header = findHeader(headers, "Content-Type");
  // A missing or unprintable header means raw bytes, not an error.
  if (header == nullptr || !isVisibleAscii(*header)) return ContentType{CallBodyType::Bytes, {}};
  // The two types the page's transport sends are taken as they stand, without the parser.
  if (const auto type = bodyTypeOf(*header); type != CallBodyType::Unsupported) {
    return ContentType{type, {}};
  }
  // "Application/JSON; charset=utf-8" gets here and is reduced to "application/json", so it is
  // read as JSON.
  auto essence = mediaTypeEssence(*header);
  if (!essence) return Error{"unknown content type"};
  const auto type = bodyTypeOf(*essence);
  if (type != CallBodyType::Unsupported) return ContentType{type, {}};
  return ContentType{type, std::string(trimWhitespace(*header))};
}

// A bridge header: present, plain text. `what` names it in the failure texts.
Result<std::string_view> readBridgeHeader(const HeaderList& headers, std::string_view name,
                                          std::string_view what) {
  const std::string* value = findHeader(headers, name);
  if (value == nullptr) return Error{"missing " + std::string(name) + " header"};
  if (!isVisibleAscii(*value)) {
    return Error{"Shell " + std::string(what) + " header value must be a string"};
  }
  // The view points into the header list and is good only as long as that list is.
  return std::string_view(*value);
}

Result<std::uint32_t> readCallbackHeader(const HeaderList& headers, std::string_view name,
                                         std::string_view what) {
  auto text = readBridgeHeader(headers, name, what);
  if (!text) return text.error();
  const std::string_view digits = *text;
  std::uint32_t id = 0;
  const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Reading must consume the whole text: "12a" stops at "a" and is refused, as are signs and
  // blanks. "4294967295" still fits, while "4294967296" is out of range.
  if (digits.empty() || status != std::errc() || end != digits.data() + digits.size()) {
    return Error{"Shell " + std::string(what) + " header value must be a numeric string"};
  }
  return id;
}

struct PageOriginHeader {
  std::string text;
  Url address;
};

Result<PageOriginHeader> readOrigin(const HeaderList& headers) {
  const std::string* origin = findHeader(headers, "Origin");
  if (origin == nullptr) return Error{"missing Origin header"};
  if (!isVisibleAscii(*origin)) return Error{"Origin header value must be a string"};
  auto address = parseAbsoluteUrl(*origin);
  if (!address) return Error{"Origin header is not a valid URL"};
  return PageOriginHeader{*origin, std::move(*address)};
}

// Every reply lets the page's origin read it, and read which callback the shell picked.
SchemeResponse reply(int status,
                     std::initializer_list<std::pair<std::string_view, std::string_view>> own,
                     std::string body) {
  HeaderList headers;
  headers.reserve(own.size() + 2);
  for (const auto& [name, value] : own) headers.emplace_back(name, value);
  headers.emplace_back("Access-Control-Allow-Origin", "*");
  headers.emplace_back("Access-Control-Expose-Headers", "Shell-Response");
  return SchemeResponse{status, {}, std::move(headers), std::move(body)};
}

SchemeResponse textReply(int status, std::string text) {
  return reply(status, {{"Content-Type", kTextPlain}}, std::move(text));
}

}  // namespace

// Methods are compared with case, so "post" is not a call.
SchemeRequestKind schemeRequestKind(const SchemeRequest& request) {
  if (request.method == "OPTIONS") return SchemeRequestKind::Preflight;
  if (request.method == "POST") return SchemeRequestKind::Call;
  return SchemeRequestKind::MethodNotAllowed;
}

Result<SchemeCall> readSchemeCallHeaders(const SchemeRequest& request) {
  SchemeCall scheme;
  InvokeRequest& call = scheme.request;
  // Decoding comes after the cut, so an encoded "%2F" or "%3F" belongs to the command and does not
  // end it.
  call.cmd = percentDecodeLossy(encodedCommand(request.url));

  auto contentType = readContentType(request.headers);
  if (!contentType) return contentType.error();
  scheme.bodyType = contentType->bodyType;
  scheme.contentTypeText = std::move(contentType->text);

  auto invokeKey = readBridgeHeader(request.headers, "Shell-Invoke-Key", "invoke key");
  if (!invokeKey) return invokeKey.error();
  call.invokeKey = *invokeKey;

  auto origin = readOrigin(request.headers);
  if (!origin) return origin.error();
  call.pageUrl = std::move(origin->text);
  call.pageAddress = std::move(origin->address);

  auto callbackId = readCallbackHeader(request.headers, "Shell-Callback", "callback");
  if (!callbackId) return callbackId.error();
  call.callbackId = *callbackId;

  auto errorId = readCallbackHeader(request.headers, "Shell-Error", "error");
  if (!errorId) return errorId.error();
  call.errorId = *errorId;
  return scheme;
}

Result<SchemeCallBody> readSchemeCallBody(const SchemeCall& call, const SchemeBody& body) {
  auto start = startSchemeCallBody(call, body);
  if (!start) return start.error();
  return finishSchemeCallBody(call.bodyType, body, std::move(*start));
}

Result<std::string> startSchemeCallBody(const SchemeCall& call, const SchemeBody& body) {
  if (call.bodyType == CallBodyType::Unsupported) {
    return Error{"content type " + call.contentTypeText + " is not implemented"};
  }
  std::string start;
  if (auto read = body.readUpTo(start, kCallBodyStartBytes); !read) return read.error();
  return start;
}

Result<SchemeCallBody> finishSchemeCallBody(CallBodyType type, const SchemeBody& body,
                                            std::string start) {
  std::string bytes = std::move(start);
  // A start shorter than the limit is already the whole body. One of exactly 262144 bytes may have
  // more behind it, so reading goes on.
  if (bytes.size() >= kCallBodyStartBytes) {
    // The size check sits inside this branch, so a short start skips it; that holds only while the
    // start limit is within the body limit.
    static_assert(kCallBodyStartBytes <= kMaxCallBodyBytes);
    // Asks for one byte over the limit: a body of exactly the limit passes, and a longer one shows
    // itself without being read to its end.
    if (auto read = body.readUpTo(bytes, kMaxCallBodyBytes + 1); !read) return read.error();
    if (bytes.size() > kMaxCallBodyBytes) return bodyTooLargeError(kMaxCallBodyBytes);
  }
  // Taken before the bytes are moved away below.
  const std::size_t size = bytes.size();
  if (type != CallBodyType::Json)
    return SchemeCallBody{InvokeBody{RawBytes{std::move(bytes)}}, size};
  // Empty text is not valid JSON, so a JSON call without a body gets an empty object instead of a
  // parse error.
  if (bytes.empty()) return SchemeCallBody{InvokeBody{nlohmann::json::object()}, 0};
  auto value = parseBoundedJson(bytes);
  if (!value) return value.error();
  return SchemeCallBody{InvokeBody{std::move(*value)}, size};
}

// Calls carry the bridge's own headers, which a browser engine sends across origins only after a
// preflight has allowed them.
SchemeResponse preflightReply() { return reply(200, {{"Access-Control-Allow-Headers", "*"}}, {}); }

SchemeResponse methodNotAllowedReply() {
  return textReply(405, "only POST and OPTIONS are allowed");
}

SchemeResponse unreadableRequestReply(const std::string& message) {
  return textReply(500, message);
}

SchemeResponse viewGoneReply() { return textReply(500, "failed to acquire webview reference"); }

// A failed command is still a 200: the page tells it from a success by Shell-Response, and
// Content-Type says how to read the body.
SchemeResponse invokeReply(InvokeResponse response) {
  // Results can be large (a channel's whole payload): they move into the reply, never copied.
  if (auto* json = std::get_if<InvokeSuccessJson>(&response)) {
    return reply(200, {{"Shell-Response", "ok"}, {"Content-Type", kJson}},
                 std::move(json->jsonText));
  }
  if (auto* bytes = std::get_if<InvokeSuccessBytes>(&response)) {
    return reply(200, {{"Shell-Response", "ok"}, {"Content-Type", kOctetStream}},
                 std::move(bytes->bytes));
  }
  // std::get throws if the response holds anything else, so a new kind of result needs its own
  // branch above.
  const auto& failure = std::get<InvokeFailure>(response);
  return reply(200, {{"Shell-Response", "error"}, {"Content-Type", kJson}},
               jsonText(failure.value));
}

}  // namespace marovel
