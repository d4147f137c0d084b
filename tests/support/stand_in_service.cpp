/*
 * Runs a Python HTTP service as a child process and talks to it over loopback. start() spawns the
 * child and waits for the lines in which it prints its ports; the URL builders and later requests
 * use those ports. Control calls are HTTP requests: fetch() gives an exchange the default wait,
 * while a wait for a report gets a limit of its own. A failed exchange comes back as an Error, and
 * the steering calls also turn an unexpected status into one. The destructor ends the child, so
 * the URLs are of use only while the object lives.
 */
#include "tests/support/stand_in_service.h"

#include <signal.h>

#include "tests/support/loopback_http.h"

namespace marovel::e2e {
namespace {

// Beyond a long poll's own timeout, how long the reply may take to travel.
constexpr std::chrono::milliseconds kReplyAllowance{5000};

Result<nlohmann::json> parseJson(const HttpReply& reply) {
  // The last argument turns off exceptions, so malformed text gives a discarded value, which then
  // becomes an Error quoting the body.
  auto value = nlohmann::json::parse(reply.body, nullptr, false);
  if (value.is_discarded()) return Error{"the stand-in answered no JSON: " + reply.body};
  return value;
}

}  // namespace

Result<std::unique_ptr<StandInService>> StandInService::start(
    std::uint16_t port, std::optional<std::uint16_t> tlsPort) {
  SpawnOptions options;
  options.args = {MAROVEL_STAND_IN_SCRIPT, "--port", std::to_string(port)};
  if (tlsPort) options.args.insert(options.args.end(), {"--tls-port", std::to_string(*tlsPort)});
  options.environment = inheritedEnvironment({"PYTHONUNBUFFERED=1", "PYTHONDONTWRITEBYTECODE=1"});
  // The child takes end of input as its signal to stop, so its input has to stay open until the
  // destructor closes it.
  options.keepStandardInputOpen = true;
  auto process = ChildProcess::spawn(MAROVEL_PYTHON, std::move(options));
  if (!process) return process.error();
  auto ready = (*process)->waitForOutputLine("ready ", kDefaultWait);
  if (!ready) return Error{"the stand-in service did not start: " + ready.error().message};
  std::unique_ptr<StandInService> service(new StandInService());
  // The port is read from the child's own line, not from the argument, because 0 lets the system
  // choose: "ready 40123" without its 6 leading characters gives 40123.
  service->port_ = static_cast<std::uint16_t>(std::stoi(ready->substr(6)));
  if (tlsPort) {
    auto secure = (*process)->waitForOutputLine("tls ", kDefaultWait);
    if (!secure) return Error{"the stand-in serves no TLS: " + secure.error().message};
    service->tlsPort_ = static_cast<std::uint16_t>(std::stoi(secure->substr(4)));
  }
  service->process_ = std::move(*process);
  return service;
}

StandInService::~StandInService() {
  // End of input stops it; SIGTERM covers a stand-in that no longer reads.
  process_->closeStandardInput();
  (void)process_->sendSignal(SIGTERM);
  (void)process_->waitForExit(kDefaultWait);
}

std::string StandInService::url(std::string_view pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

std::string StandInService::otherOriginUrl(std::string_view pathAndQuery) const {
  return "http://localhost:" + std::to_string(port_) + std::string(pathAndQuery);
}

std::string StandInService::secureUrl(std::string_view pathAndQuery) const {
  // Without TLS the port becomes 0, so the URL is still well formed but leads to no server.
  return "https://127.0.0.1:" + std::to_string(tlsPort_.value_or(0)) + std::string(pathAndQuery);
}

Result<HttpReply> StandInService::fetch(const HttpRequest& request) {
  return exchange(port_, request, kDefaultWait);
}

Result<void> StandInService::steerLoginTo(std::string_view target) {
  auto reply = fetch(HttpRequest::post("/control/next", std::string(target)));
  if (!reply) return reply.error();
  if (reply->status != 204) return Error{"the stand-in refused the target: " + reply->body};
  return success();
}

Result<void> StandInService::release(std::string_view name) {
  auto reply = fetch(HttpRequest::post("/control/release", std::string(name)));
  if (!reply) return reply.error();
  if (reply->status != 204) return Error{"the stand-in refused the release: " + reply->body};
  return success();
}

Result<nlohmann::json> StandInService::waitForReport(std::string_view name,
                                                     std::chrono::milliseconds timeout) {
  return waitForNthReport(name, 1, timeout);
}

Result<nlohmann::json> StandInService::waitForNthReport(std::string_view name, int count,
                                                        std::chrono::milliseconds timeout) {
  std::string target = "/control/reports?wait=" + encodeQueryValue(name) +
                       "&count=" + std::to_string(count) +
                       "&timeout=" + std::to_string(timeout.count());
  // The service may hold the request for all of `timeout`, so the client has to wait longer or it
  // could give up before the 408 arrives: a timeout of 2000 ms gives an exchange limit of 7000 ms.
  auto reply = exchange(port_, HttpRequest::get(target), timeout + kReplyAllowance);
  if (!reply) return reply.error();
  if (reply->status == 408) {
    return Error{"no page reported \"" + std::string(name) + "\" within " +
                 std::to_string(timeout.count()) + " ms"};
  }
  if (reply->status != 200) return Error{"the stand-in answered " + reply->body};
  return parseJson(*reply);
}

Result<nlohmann::json> StandInService::requests() {
  auto reply = fetch(HttpRequest::get("/control/requests"));
  if (!reply) return reply.error();
  return parseJson(*reply);
}

std::string StandInService::log() const { return process_->standardError(); }

}  // namespace marovel::e2e
