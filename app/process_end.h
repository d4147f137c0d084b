#pragma once

namespace marovel {

// Ends the process at once with `status`: no exit handlers, no clean-up, no dialog. Windows
// ends it through its fail-fast service, whose code is `status` (the process then reports
// STATUS_STACK_BUFFER_OVERRUN, as every fail-fast does); elsewhere it is the exit status.
[[noreturn]] void endProcessAtOnce(int status);

// The exit code another process sees after endProcessAtOnce(status).
int exitCodeAfterEndingAtOnce(int status);

}  // namespace marovel
