#include "app/build_variant.h"

int main() {
  constexpr marovel::BuildVariant variant{MAROVEL_SERVICE_URL, MAROVEL_WEBKIT_HELPER_DIR,
                                          MAROVEL_TEST_HOOKS != 0};
  (void)variant;
  return 0;
}
