#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "window/load_failure.h"

namespace marovel {

// The one button of the failed-load screen.
enum class ScreenButton { TryAgain, Reload, OpenAgain };

// What the shell's failed-load screen says, in plain language, with the technical detail apart.
struct FailedLoadScreen {
  std::string reason;  // the headline
  std::string advice;  // what it means for the user
  std::string address;
  std::string detail;  // the engine's text, for support
  ScreenButton button = ScreenButton::TryAgain;
  // Whether the shell tries the address again by itself while the screen is shown.
  bool retriesByItself = true;
  // Whether the screen also offers to go back to the page the user came from.
  bool offersGoBack = false;

  bool operator==(const FailedLoadScreen&) const = default;
};

// Whether a failure of this kind is shown to the user at all.
bool isShownAsFailure(LoadFailureCause cause);

// The screen for a failed load. A certificate that is not valid is never offered a way past:
// the screen's only button tries the same address again, under the same checks.
FailedLoadScreen failedLoadScreen(const LoadFailure& failure);

// The screen for a failed load of another site than the service: it names the site by its host
// and is tried again only when the user asks, since nobody here can mend a third party's site.
FailedLoadScreen failedLoadScreenOfSite(const LoadFailure& failure, std::string_view host);

// The screen shown once the page's process has ended too often to reload it by itself.
FailedLoadScreen endedWebProcessScreen(std::string address, WebProcessEnd how);

// The screen left in a window whose page closed itself: its button opens `address` again.
FailedLoadScreen pageClosedScreen(std::string address);

// The certificate problems as one sentence, for the technical detail.
std::string describeCertificateProblems(const std::vector<CertificateProblem>& problems);

}  // namespace marovel
