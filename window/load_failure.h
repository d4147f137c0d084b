#pragma once

#include <string>
#include <vector>

namespace marovel {

// Why a load of the top-level document failed, as the toolkit reads it from the engine's error.
enum class LoadFailureCause {
  NameNotResolved,
  ConnectionRefused,
  ConnectionLost,
  NetworkUnreachable,
  TimedOut,
  CertificateInvalid,
  SecureConnectionFailed,
  ProxyFailed,
  UnsupportedAddress,
  Other,
  // Not a failure at all: another load replaced this one, or the response became a download.
  Superseded,
};

// What the engine found wrong with the service's certificate.
enum class CertificateProblem { UnknownIssuer, WrongHost, NotYetValid, Expired, Revoked, Insecure };

struct LoadFailure {
  LoadFailureCause cause = LoadFailureCause::Other;
  // The address that failed to load, as the engine reports it.
  std::string address;
  // The engine's own description; outside text, shown only escaped.
  std::string detail;
  // With CertificateInvalid: every problem found, in the engine's order.
  std::vector<CertificateProblem> certificateProblems;
  // The view's history holds a page, other than the shell's own, that it can go back to.
  bool pageToGoBackTo = false;
};

// How the process that renders the view's pages ended.
enum class WebProcessEnd {
  Crashed,
  ExceededMemoryLimit,
  // The shell ended it on purpose; nothing to recover.
  EndedByShell,
};

}  // namespace marovel
