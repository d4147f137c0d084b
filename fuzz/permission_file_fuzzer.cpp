// The permission answers file of the profile folder, which anything with the user's rights may
// have written.
#include "fuzz/fuzz_input.h"
#include "window/site_permissions.h"

using namespace marovel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto store = SitePermissionStore::fromText(fuzz::asText(data, size));
  if (!store) return 0;
  // What was read writes back to the same answers.
  auto again = SitePermissionStore::fromText(store->toText());
  if (!again || again->toText() != store->toText()) __builtin_trap();
  return 0;
}
