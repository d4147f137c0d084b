#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "window/load_failure.h"

namespace marovel {

// The engine's reports about failed loads and ended page processes, in the shell's terms.

// A failed load of `address`, from the error that load-failed carries.
LoadFailure loadFailureFrom(const char* address, const GError* error);
// A load of `address` refused for its certificate (load-failed-with-tls-errors).
LoadFailure certificateFailureFrom(const char* address, GTlsCertificateFlags errors);
WebProcessEnd webProcessEndFrom(WebKitWebProcessTerminationReason reason);

}  // namespace marovel
