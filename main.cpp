#include <string>
#include <vector>

#include "app/build_variant.h"
#include "app/start_hooks.h"
#include "app/startup.h"
#if defined(_WIN32)
#include "win/win_desktop.h"
#else
#include "gtk/gtk_desktop.h"
#endif
#if MAROVEL_TEST_HOOKS
#include "hooks/copy_hooks.h"
#endif

namespace {

[[noreturn]] void runProgram(std::vector<std::string> arguments) {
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
#if defined(_WIN32)
  marovel::WinDesktop desktop;
#else
  marovel::GtkDesktop desktop(
      hooks.webkitHelperFolder.value_or(std::string(variant.webkitHelperFolder)));
#endif
  marovel::runMainSequence(variant, std::move(arguments), desktop, hooks);
}

}  // namespace

#if defined(_WIN32)
// The GUI subsystem's entry. Its command line is ignored, as every argument is on Linux; the
// types are spelled as the system's headers spell them, which stay in win/.
extern "C" int __stdcall wWinMain(struct HINSTANCE__*, struct HINSTANCE__*, wchar_t*, int) {
  runProgram({"marovel-pelto"});
}
#else
int main(int argc, char** argv) { runProgram(std::vector<std::string>(argv, argv + argc)); }
#endif
