#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace marovel {

// The narrow seam through which the portable core reaches the pages of the desktop toolkit. The
// GTK backend implements it; core tests use a recording fake.
class ShellPlatform {
 public:
  virtual ~ShellPlatform() = default;

  // Any thread. Runs `task` on the UI thread, after the caller returns. Tasks run in the order
  // they were posted.
  virtual void postToUiThread(std::function<void()> task) = 0;

  // Any thread. Evaluates `script` in the page that the view `viewLabel` shows, on the UI
  // thread. A view that no longer exists drops the script.
  virtual void evaluateScript(const std::string& viewLabel, std::string script) = 0;

  // Any thread. The operating-system name the page scripts are rendered for ("linux",
  // "windows"), which picks how they reach the shell's schemes and message channel.
  virtual std::string_view pageScriptOsName() const = 0;

  // UI thread. Whether the view `viewLabel` exists and still shows pages; a view its page
  // closed does not.
  virtual bool hasView(const std::string& viewLabel) const = 0;
};

}  // namespace marovel
