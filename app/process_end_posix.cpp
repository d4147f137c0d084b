/*
 * Ends the process through _Exit, running no static destructors or atexit handlers.
 */
#include <cstdlib>

#include "app/process_end.h"

namespace marovel {

void endProcessAtOnce(int status) { std::_Exit(status); }

int exitCodeAfterEndingAtOnce(int status) { return status; }

}  // namespace marovel
