#include <cstdlib>

#include "app/process_end.h"

namespace marovel {

void endProcessAtOnce(int status) {
  // __fastfail, spelled out: mingw-w64 10 does not declare the intrinsic. The kernel ends the
  // process on this interrupt without running any handler of the process's own.
  asm volatile("int $0x29" : : "c"(status) : "memory");
  std::_Exit(status);
}

int exitCodeAfterEndingAtOnce(int) {
  // STATUS_STACK_BUFFER_OVERRUN, whatever the code.
  return static_cast<int>(0xC0000409u);
}

}  // namespace marovel
