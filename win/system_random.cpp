#include "win/system_random.h"

#include "win/windows_api.h"

// These assume windows.h before them.
#include <bcrypt.h>

#include <limits>

#include "win/system_error.h"

namespace marovel {
namespace {

using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE data, SIZE_T size);

// Looked up once; the module stays loaded for the life of the process, as the system's own
// random functions keep it.
ProcessPrngFunction processPrng() {
  static const ProcessPrngFunction function = [] {
    HMODULE module = LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return ProcessPrngFunction{};
    return reinterpret_cast<ProcessPrngFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")));
  }();
  return function;
}

}  // namespace

RandomSourceKind systemRandomSourceKind() {
  return processPrng() != nullptr ? RandomSourceKind::ProcessPrng
                                  : RandomSourceKind::BCryptGenRandom;
}

Result<void> fillFromSystemRandom(std::span<std::uint8_t> bytes) {
  if (bytes.size() > std::numeric_limits<ULONG>::max()) {
    return Error{"cannot read that many random bytes at once"};
  }
  if (const auto prng = processPrng()) {
    // Documented never to fail.
    prng(bytes.data(), bytes.size());
    return success();
  }
  const NTSTATUS status = BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) {
    return Error{"cannot read the system's random source: " +
                 systemErrorText(static_cast<std::uint32_t>(status))};
  }
  return success();
}

}  // namespace marovel
