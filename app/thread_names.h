#pragma once

#include <string>

namespace marovel {

// Names the calling thread for the shell's own lines (a fatal stop names its thread) and for the
// system's thread listings, which keep at most 15 characters of it.
void nameCurrentThread(const std::string& name);

// The name the calling thread was given above; "main" on the thread that started the process,
// whose system name stays the program's so that process listings remain readable; otherwise
// "unnamed".
std::string currentThreadName();

}  // namespace marovel
