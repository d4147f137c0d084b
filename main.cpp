#include <string>
#include <vector>

#include "app/build_variant.h"
#include "app/start_hooks.h"
#include "app/startup.h"
#include "gtk/gtk_desktop.h"
#if MAROVEL_TEST_HOOKS
#include "hooks/copy_hooks.h"
#endif

int main(int argc, char** argv) {
  constexpr marovel::BuildVariant variant{MAROVEL_SERVICE_URL, MAROVEL_WEBKIT_HELPER_DIR,
                                          MAROVEL_AUTOMATION != 0};
  // Only the copies built for the tests and the benchmark link the hooks; the shipped program
  // hands its start none.
#if MAROVEL_BENCH_COMMAND
  const marovel::StartHooks hooks = marovel::benchCopyHooks();
#elif MAROVEL_TEST_HOOKS
  const marovel::StartHooks hooks = marovel::testCopyHooks();
#else
  const marovel::StartHooks hooks;
#endif
  marovel::GtkDesktop desktop(
      hooks.webkitHelperFolder.value_or(std::string(variant.webkitHelperFolder)));
  marovel::runMainSequence(variant, std::vector<std::string>(argv, argv + argc), desktop, hooks);
}
