#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/loopback_http.h"

namespace marovel::e2e {

// The loopback port the test copy of the program opens its login page on.
inline constexpr std::uint16_t kTestServicePort = MAROVEL_TEST_SERVICE_PORT;
// Where the stand-in serves the same pages over TLS, with a certificate nobody trusts. Derived
// from the configured port, so that builds with their own port do not collide here either.
inline constexpr std::uint16_t kTestServiceTlsPort = kTestServicePort + 1;

// The stand-in service (stand_in_service.py) in a python3 process of its own, listening on
// 127.0.0.1 only. Its pages report back what they see; the test steers which page the next
// bare GET /login leads to and waits for named reports. Ended on destruction.
class StandInService {
 public:
  // `port` 0 lets the system choose one (for tests of the stand-in itself). With `tlsPort`, the
  // same pages are served over TLS there too, with a self-signed certificate.
  static Result<std::unique_ptr<StandInService>> start(
      std::uint16_t port = kTestServicePort, std::optional<std::uint16_t> tlsPort = std::nullopt);
  ~StandInService();
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;

  std::uint16_t port() const { return port_; }
  // http://127.0.0.1:<port><pathAndQuery>: the origin the program starts on.
  std::string url(std::string_view pathAndQuery) const;
  // http://localhost:<port><pathAndQuery>: the same server as another origin.
  std::string otherOriginUrl(std::string_view pathAndQuery) const;
  // https://127.0.0.1:<TLS port><pathAndQuery>, when the stand-in serves TLS.
  std::string secureUrl(std::string_view pathAndQuery) const;

  // The next bare GET /login answers with a redirect to `target` (a path or an absolute URL).
  // Queued targets are used in order, one per bare GET /login.
  Result<void> steerLoginTo(std::string_view target);
  // The first report a page filed under `name`: {"name", "page", "data", "host", "origin",
  // "userAgent"}.
  Result<nlohmann::json> waitForReport(std::string_view name,
                                       std::chrono::milliseconds timeout = kDefaultWait);
  // The `count`th report filed under `name`, for pages that report again when they are loaded
  // again.
  Result<nlohmann::json> waitForNthReport(std::string_view name, int count,
                                          std::chrono::milliseconds timeout = kDefaultWait);
  // Pages waiting on GET /await?name=<name> go on.
  Result<void> release(std::string_view name);
  // Every request a page made, oldest first: {"method", "target", "host", "userAgent",
  // "cookie", "origin", "acceptLanguage", "cacheControl"}.
  Result<nlohmann::json> requests();
  // What the stand-in logged, for failure messages.
  std::string log() const;

  // A plain exchange with the stand-in, for tests of the stand-in itself.
  Result<HttpReply> fetch(const HttpRequest& request);

 private:
  StandInService() = default;

  std::unique_ptr<ChildProcess> process_;
  std::uint16_t port_ = 0;
  std::optional<std::uint16_t> tlsPort_;
};

}  // namespace marovel::e2e
