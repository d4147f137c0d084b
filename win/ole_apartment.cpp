#include "win/ole_apartment.h"

#include "win/windows_api.h"

// These assume windows.h before them.
#include <ole2.h>

#include "win/system_error.h"

namespace marovel {

Result<std::unique_ptr<OleApartment>> OleApartment::enter() {
  const HRESULT entered = OleInitialize(nullptr);
  if (FAILED(entered)) {
    return Error{"cannot prepare the thread for dropped files: " +
                 systemErrorText(static_cast<std::uint32_t>(entered))};
  }
  return std::make_unique<OleApartment>(Made{});
}

OleApartment::~OleApartment() { OleUninitialize(); }

}  // namespace marovel
