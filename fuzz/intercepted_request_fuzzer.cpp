// What WebView2 hands over of a request to one of the shell's schemes: its address, method and
// headers, read into the core's record; and the reply's headers written back as the one text
// the engine takes, which a handler's header must never split into two.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "base/ascii_case.h"
#include "fuzz/fuzz_input.h"
#include "window/header_field_text.h"
#include "window/intercepted_reply.h"
#include "window/intercepted_request.h"

using namespace marovel;

namespace {

const std::vector<std::string> kSchemes{"marovel", "ipc", "marovel-shell"};

void checkAddress(std::string_view address, bool https) {
  const auto reached = interceptedAddressOf(address, kSchemes, https);
  if (!reached) return;
  // The mapped address is the same address with only its scheme and host rewritten.
  const std::string& scheme = kSchemes.at(reached->scheme);
  const std::string_view prefix = https ? "https://" : "http://";
  const std::string head = scheme + "://localhost";
  const std::size_t cut = prefix.size() + scheme.size() + std::string_view(".localhost").size();
  MAROVEL_FUZZ_CHECK(address.size() <= kMaxInterceptedAddressBytes);
  MAROVEL_FUZZ_CHECK(reached->url.compare(0, head.size(), head) == 0);
  MAROVEL_FUZZ_CHECK(std::string_view(reached->url).substr(head.size()) == address.substr(cut));
  MAROVEL_FUZZ_CHECK(equalsIgnoringAsciiCase(address.substr(0, prefix.size()), prefix));
}

// Name and value pairs as a peer could send them, unchecked.
HeaderList rawHeaders(FuzzedDataProvider& input) {
  HeaderList raw;
  while (input.remaining_bytes() > 0 && raw.size() <= kMaxInterceptedHeaders) {
    std::string name = input.ConsumeRandomLengthString(64);
    raw.emplace_back(std::move(name), input.ConsumeRandomLengthString(4096));
  }
  return raw;
}

void checkRequestHeaders(const HeaderList& raw) {
  InterceptedHeaders headers;
  std::size_t bytes = 0;
  for (const auto& [name, value] : raw) {
    if (!headers.add(name, value)) break;
    bytes += name.size() + value.size();
  }
  const HeaderList taken = std::move(headers).take();
  MAROVEL_FUZZ_CHECK(taken.size() <= kMaxInterceptedHeaders);
  MAROVEL_FUZZ_CHECK(bytes <= kMaxInterceptedHeaderBytes);
  for (const auto& [name, value] : taken) {
    MAROVEL_FUZZ_CHECK(isHttpToken(name));
    MAROVEL_FUZZ_CHECK(value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
  }
}

// Written back, every header kept is one line and no line comes from anywhere else.
void checkHeaderText(const HeaderList& headers) {
  const std::string text = interceptedHeaderText(headers);
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    MAROVEL_FUZZ_CHECK(end != std::string::npos);
    const std::string_view line = std::string_view(text).substr(start, end - start);
    MAROVEL_FUZZ_CHECK(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    MAROVEL_FUZZ_CHECK(line.find(": ") != std::string_view::npos);
    ++lines;
    start = end + 2;
  }
  MAROVEL_FUZZ_CHECK(lines <= headers.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool https = input.ConsumeBool();
  checkAddress(input.ConsumeRandomLengthString(1024), https);
  std::string method = input.ConsumeRandomLengthString(64);
  if (const auto taken = interceptedMethodOf(method)) MAROVEL_FUZZ_CHECK(isHttpToken(*taken));
  HeaderList raw = rawHeaders(input);
  checkRequestHeaders(raw);
  // The same pairs as a handler's reply, with the method standing in for its reason.
  checkHeaderText(raw);
  const int status = static_cast<int>(method.size()) * 20;
  const InterceptedReply reply =
      interceptedReplyOf(SchemeResponse{status, std::move(method), std::move(raw), {}});
  MAROVEL_FUZZ_CHECK(!reply.reason.empty() && isHttpFieldText(reply.reason));
  MAROVEL_FUZZ_CHECK(reply.status >= 200 && reply.status <= 599);
  return 0;
}
