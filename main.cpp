#include <string>
#include <vector>

#include "app/build_variant.h"
#include "app/startup.h"
#include "gtk/gtk_desktop.h"

int main(int argc, char** argv) {
  constexpr marovel::BuildVariant variant{MAROVEL_SERVICE_URL, MAROVEL_WEBKIT_HELPER_DIR,
                                          MAROVEL_TEST_HOOKS != 0, MAROVEL_AUTOMATION != 0,
                                          MAROVEL_BENCH_COMMAND != 0};
  marovel::GtkDesktop desktop(variant);
  marovel::runMainSequence(variant, std::vector<std::string>(argv, argv + argc), desktop);
}
