#include "win/navigation_failure_conversion.h"

#include <utility>

namespace marovel {
namespace {

struct Row {
  COREWEBVIEW2_WEB_ERROR_STATUS status;
  WebErrorReading reading;
};

using Cause = LoadFailureCause;
using Problem = CertificateProblem;

// Every status the SDK names. Those the documentation calls no catastrophe are Superseded: a
// navigation the shell or the page replaced, and a login the runtime asks for itself.
constexpr Row kRows[] = {
    {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, {Cause::Other, {}, "UNKNOWN"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT,
     {Cause::CertificateInvalid, Problem::WrongHost, "CERTIFICATE_COMMON_NAME_IS_INCORRECT"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED,
     {Cause::CertificateInvalid, Problem::Expired, "CERTIFICATE_EXPIRED"}},
    // The user's own certificate, not the service's: the secure connection failed.
    {COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS,
     {Cause::SecureConnectionFailed, {}, "CLIENT_CERTIFICATE_CONTAINS_ERRORS"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED,
     {Cause::CertificateInvalid, Problem::Revoked, "CERTIFICATE_REVOKED"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID,
     {Cause::CertificateInvalid, {}, "CERTIFICATE_IS_INVALID"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE,
     {Cause::NetworkUnreachable, {}, "SERVER_UNREACHABLE"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, {Cause::TimedOut, {}, "TIMEOUT"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE,
     {Cause::Other, {}, "ERROR_HTTP_INVALID_SERVER_RESPONSE"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED,
     {Cause::ConnectionLost, {}, "CONNECTION_ABORTED"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET,
     {Cause::ConnectionLost, {}, "CONNECTION_RESET"}},
    // The computer's own connection went.
    {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, {Cause::NetworkUnreachable, {}, "DISCONNECTED"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT,
     {Cause::ConnectionRefused, {}, "CANNOT_CONNECT"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED,
     {Cause::NameNotResolved, {}, "HOST_NAME_NOT_RESOLVED"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED,
     {Cause::Superseded, {}, "OPERATION_CANCELED"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, {Cause::Other, {}, "REDIRECT_FAILED"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, {Cause::Other, {}, "UNEXPECTED_ERROR"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED,
     {Cause::Superseded, {}, "VALID_AUTHENTICATION_CREDENTIALS_REQUIRED"}},
    {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED,
     {Cause::ProxyFailed, {}, "VALID_PROXY_AUTHENTICATION_REQUIRED"}},
};

}  // namespace

WebErrorReading readWebError(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  for (const auto& row : kRows) {
    if (row.status == status) return row.reading;
  }
  // A status of a later runtime than this SDK knows.
  return WebErrorReading{Cause::Other, {}, "UNKNOWN"};
}

LoadFailure loadFailureFrom(std::string address, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  const WebErrorReading reading = readWebError(status);
  LoadFailure failure;
  failure.cause = reading.cause;
  failure.address = std::move(address);
  if (reading.problem) failure.certificateProblems.push_back(*reading.problem);
  failure.detail = std::string("WebView2 error status ") + reading.name + " (" +
                   std::to_string(static_cast<int>(status)) + ")";
  return failure;
}

WebProcessEnd webProcessEndFrom(COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  // The shell never ends a page's process on Windows: one ended from outside, by the Task
  // Manager say, took the page with it as a crash does.
  if (reason == COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY) {
    return WebProcessEnd::ExceededMemoryLimit;
  }
  return WebProcessEnd::Crashed;
}

}  // namespace marovel
