/*
 * Turns the error values of GLib, its TLS layer and WebKit into the causes the shell reasons
 * about. For a failed load the error's domain picks a mapping and the code within that domain
 * picks the cause, while a certificate failure gets a fixed cause and a list of problems read from
 * its flag bits. The functions keep no state and accept null addresses and errors, which become
 * empty text and the cause Other.
 */
#include "gtk/load_failure_conversion.h"

#include <utility>

namespace marovel {
namespace {

LoadFailureCause ioCause(int code) {
  switch (code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
      return LoadFailureCause::ConnectionRefused;
    // The two GLib names share one value, so a separate case for the broken pipe would be a
    // duplicate label and would not compile.
    case G_IO_ERROR_CONNECTION_CLOSED:  // also G_IO_ERROR_BROKEN_PIPE
    case G_IO_ERROR_NOT_CONNECTED:
    case G_IO_ERROR_PARTIAL_INPUT:
      return LoadFailureCause::ConnectionLost;
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
      return LoadFailureCause::NetworkUnreachable;
    case G_IO_ERROR_TIMED_OUT:
      return LoadFailureCause::TimedOut;
    case G_IO_ERROR_PROXY_FAILED:
    case G_IO_ERROR_PROXY_AUTH_FAILED:
    case G_IO_ERROR_PROXY_NEED_AUTH:
    case G_IO_ERROR_PROXY_NOT_ALLOWED:
      return LoadFailureCause::ProxyFailed;
    // Cancellation reaches the shell in two domains, here and as WEBKIT_NETWORK_ERROR_CANCELLED;
    // both must give the same cause.
    case G_IO_ERROR_CANCELLED:
      return LoadFailureCause::Superseded;
    default:
      return LoadFailureCause::Other;
  }
}

LoadFailureCause webKitNetworkCause(int code) {
  switch (code) {
    case WEBKIT_NETWORK_ERROR_CANCELLED:
      return LoadFailureCause::Superseded;
    case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
    case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:
      return LoadFailureCause::UnsupportedAddress;
    default:
      return LoadFailureCause::Other;
  }
}

// Unlike the two mappings above, an unlisted code here means Superseded, not Other.
LoadFailureCause policyCause(int code) {
  switch (code) {
    case WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI:
    case WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT:
      return LoadFailureCause::UnsupportedAddress;
    default:
      // A response that became a download, or a navigation the shell itself refused.
      return LoadFailureCause::Superseded;
  }
}

// WebKit hands on the network library's errors with their own domains.
LoadFailureCause causeOf(const GError* error) {
  // A code means something only within its domain, so the domain is compared first. The domains
  // are values looked up at run time, which rules out a switch.
  if (error == nullptr) return LoadFailureCause::Other;
  if (error->domain == G_RESOLVER_ERROR) return LoadFailureCause::NameNotResolved;
  if (error->domain == G_IO_ERROR) return ioCause(error->code);
  if (error->domain == G_TLS_ERROR) return LoadFailureCause::SecureConnectionFailed;
  if (error->domain == WEBKIT_NETWORK_ERROR) return webKitNetworkCause(error->code);
  if (error->domain == WEBKIT_POLICY_ERROR) return policyCause(error->code);
  // Media the engine plays by itself, and downloads, are loads of their own.
  if (error->domain == WEBKIT_PLUGIN_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR) {
    return LoadFailureCause::Superseded;
  }
  return LoadFailureCause::Other;
}

}  // namespace

LoadFailure loadFailureFrom(const char* address, const GError* error) {
  LoadFailure failure;
  failure.cause = causeOf(error);
  failure.address = address != nullptr ? address : "";
  failure.detail = error != nullptr && error->message != nullptr ? error->message : "";
  return failure;
}

LoadFailure certificateFailureFrom(const char* address, GTlsCertificateFlags errors) {
  LoadFailure failure;
  failure.cause = LoadFailureCause::CertificateInvalid;
  failure.address = address != nullptr ? address : "";
  // The order of this table is the order of the reported problems. Flags of 9, unknown issuer (1)
  // plus expired (8), give UnknownIssuer then Expired, and the detail ends in 9. A flag without a
  // row, such as the generic error, shows up only in that number.
  const std::pair<GTlsCertificateFlags, CertificateProblem> problems[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, CertificateProblem::UnknownIssuer},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, CertificateProblem::WrongHost},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, CertificateProblem::NotYetValid},
      {G_TLS_CERTIFICATE_EXPIRED, CertificateProblem::Expired},
      {G_TLS_CERTIFICATE_REVOKED, CertificateProblem::Revoked},
      {G_TLS_CERTIFICATE_INSECURE, CertificateProblem::Insecure},
  };
  for (const auto& [flag, problem] : problems) {
    if ((errors & flag) != 0) failure.certificateProblems.push_back(problem);
  }
  failure.detail = "TLS certificate flags " + std::to_string(static_cast<unsigned>(errors));
  return failure;
}

WebProcessEnd webProcessEndFrom(WebKitWebProcessTerminationReason reason) {
  // There is no default label, so a compiler can warn about a reason added later; a value outside
  // the enumeration still ends as Crashed.
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return WebProcessEnd::ExceededMemoryLimit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return WebProcessEnd::EndedByShell;
    case WEBKIT_WEB_PROCESS_CRASHED:
      break;
  }
  return WebProcessEnd::Crashed;
}

}  // namespace marovel
