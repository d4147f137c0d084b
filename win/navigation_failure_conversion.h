#pragma once

#include "win/webview2_api.h"

#include <optional>
#include <string>

#include "window/load_failure.h"

namespace marovel {

// The runtime's reports about failed navigations and ended page processes, in the shell's terms.

// How the runtime's reason for a failed navigation reads in the shell's terms.
struct WebErrorReading {
  LoadFailureCause cause = LoadFailureCause::Other;
  // With CertificateInvalid: the one problem the status names, when it names one.
  std::optional<CertificateProblem> problem;
  const char* name = "UNKNOWN";  // the status as the SDK names it, for the technical detail
};

WebErrorReading readWebError(COREWEBVIEW2_WEB_ERROR_STATUS status);

// A failed navigation of `address` that no response answered.
LoadFailure loadFailureFrom(std::string address, COREWEBVIEW2_WEB_ERROR_STATUS status);

// How the top-level document's process ended, from the reason the runtime gives.
WebProcessEnd webProcessEndFrom(COREWEBVIEW2_PROCESS_FAILED_REASON reason);

}  // namespace marovel
