// The automation server address a WebDriver server hands the program in its environment.
#include <arpa/inet.h>

#include <string>

#include "app/automation_request.h"
#include "fuzz/fuzz_input.h"

using namespace marovel;

namespace {

// What the system's own address parser makes of the host: an IPv4 address in 127/8 or ::1.
bool systemCallsItLoopback(std::string host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    in6_addr address{};
    return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address) == 1 &&
           IN6_IS_ADDR_LOOPBACK(&address);
  }
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view address = fuzz::asText(data, size);
  if (!isLoopbackInspectorAddress(address)) return 0;
  const auto colon = address.rfind(':');
  MAROVEL_FUZZ_CHECK(colon != std::string_view::npos);
  MAROVEL_FUZZ_CHECK(address.find('\0') == std::string_view::npos);
  MAROVEL_FUZZ_CHECK(systemCallsItLoopback(std::string(address.substr(0, colon))));
  const int port = std::stoi(std::string(address.substr(colon + 1)));
  MAROVEL_FUZZ_CHECK(port >= 1 && port <= 65535);
  // An accepted address is what a driven start keeps.
  const auto decision = decideAutomation(true, {"marovel-pelto", "--automation"}, address);
  MAROVEL_FUZZ_CHECK(decision.enabled && !decision.refusal);
  return 0;
}
