// Request lines a second start sends to the running desk over its socket.
#include "app/instance_protocol.h"
#include "fuzz/fuzz_input.h"

using namespace marovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  auto request = parsePresentRequest(text);
  if (request) {
    // What the reader accepts, the writer writes back the same way.
    MAROVEL_FUZZ_CHECK(text.size() <= kInstanceMessageLimit);
    MAROVEL_FUZZ_CHECK(presentRequestText(request->startupId) == text);
  }
  // Whatever id a launcher passes, the line written for it reads back.
  auto written = parsePresentRequest(presentRequestText(text));
  MAROVEL_FUZZ_CHECK(written.ok());
  (void)isPresentedReply(text);
  (void)instancePaths(text, "com.marovelpelto.desktop");
  return 0;
}
