#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/build_variant.h"
#include "app/gtk/gtk_desktop.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  constexpr marovel::BuildVariant variant{MAROVEL_SERVICE_URL, MAROVEL_WEBKIT_HELPER_DIR,
                                          MAROVEL_TEST_HOOKS != 0};
  marovel::GtkDesktop desktop(variant);
  const int status =
      marovel::runMainSequence(variant, std::vector<std::string>(argv, argv + argc), desktop);
  // The loop has ended and the exit step has run; nothing else needs tearing down.
  std::fflush(stdout);
  std::_Exit(status);
}
