/*
 * Chooses the words and behaviour of the screen shown in place of a page. A failed load goes from
 * its cause through wordingFor to a FailedLoadScreen, and failedLoadScreenOfSite rewrites that
 * result for another site instead of keeping a second set of texts. The screens for an ended
 * process and a closed page are filled in directly. The texts in wordingFor are thus also input to
 * that rewriting, which searches for exact phrases such as "the service".
 */
#include "window/failed_load_screen.h"

#include <utility>

namespace marovel {
namespace {

constexpr const char* kCannotReach = "Marovel Pelto cannot reach the service";

// Holds plain pointers, which is enough because wordingFor fills them with string literals that
// last as long as the program.
struct Wording {
  const char* reason;
  const char* advice;
};

// The switch has no default, so a compiler can warn when a new cause is given no wording here. New
// texts should call the service "the service" or "a service", or failedLoadScreenOfSite will not
// find the words to replace.
Wording wordingFor(LoadFailureCause cause) {
  switch (cause) {
    case LoadFailureCause::NameNotResolved:
      return {kCannotReach,
              "The service's address could not be looked up. Check that this computer is "
              "connected to the network."};
    case LoadFailureCause::ConnectionRefused:
      return {kCannotReach,
              "The service did not accept the connection. It may be down for maintenance, or a "
              "firewall may be in the way."};
    case LoadFailureCause::ConnectionLost:
      return {kCannotReach, "The connection to the service was broken off."};
    case LoadFailureCause::NetworkUnreachable:
      return {kCannotReach,
              "This computer has no route to the service. Check the network connection or the "
              "VPN."};
    case LoadFailureCause::TimedOut:
      return {"The service is not answering", "The service took too long to answer."};
    case LoadFailureCause::CertificateInvalid:
      return {"The service's certificate is not valid",
              "Marovel Pelto does not connect to a service whose identity it cannot confirm. If "
              "this goes on, tell your IT support."};
    case LoadFailureCause::SecureConnectionFailed:
      return {"Marovel Pelto cannot make a secure connection to the service",
              "The secure connection to the service could not be set up."};
    case LoadFailureCause::ProxyFailed:
      return {"Marovel Pelto cannot reach the proxy server",
              "The proxy server between this computer and the service did not pass the "
              "connection on."};
    case LoadFailureCause::UnsupportedAddress:
      return {"Marovel Pelto cannot open this address",
              "The address is not a page that Marovel Pelto can show."};
    // Superseded is not shown to the user, but failedLoadScreen accepts every cause, so it shares
    // the general wording.
    case LoadFailureCause::Other:
    case LoadFailureCause::Superseded:
      break;
  }
  return {kCannotReach, "The page could not be loaded."};
}

// Each text is a clause without capital or full stop, since describeCertificateProblems joins them
// into one sentence.
const char* problemText(CertificateProblem problem) {
  switch (problem) {
    case CertificateProblem::UnknownIssuer:
      return "it is not signed by a trusted authority";
    case CertificateProblem::WrongHost:
      return "it belongs to another site";
    case CertificateProblem::NotYetValid:
      return "it is not valid yet";
    case CertificateProblem::Expired:
      return "it has expired";
    case CertificateProblem::Revoked:
      return "it has been revoked";
    case CertificateProblem::Insecure:
      return "it uses an insecure algorithm";
  }
  // Reached only by a value outside the cases above, so the sentence still has an ending.
  return "it could not be checked";
}

// `what` must not be empty: an empty string is found at every position and the loop would not end.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
  // The search goes on behind the inserted text, so a replacement that contains `what` is not
  // replaced again.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

bool isShownAsFailure(LoadFailureCause cause) { return cause != LoadFailureCause::Superseded; }

FailedLoadScreen failedLoadScreen(const LoadFailure& failure) {
  const Wording wording = wordingFor(failure.cause);
  FailedLoadScreen screen;
  screen.reason = wording.reason;
  screen.advice = wording.advice;
  screen.address = failure.address;
  screen.detail = failure.detail;
  // The list of problems takes the place of the engine's text. With an empty list that text stays,
  // as the sentence would otherwise break off after its colon.
  if (failure.cause == LoadFailureCause::CertificateInvalid &&
      !failure.certificateProblems.empty()) {
    screen.detail = describeCertificateProblems(failure.certificateProblems);
  }
  // An address no engine can show stays unshowable however often it is tried.
  screen.retriesByItself = failure.cause != LoadFailureCause::UnsupportedAddress;
  return screen;
}

// For the host "desk.example", a timeout's headline "The service is not answering" becomes
// "desk.example is not answering", while its advice becomes "The site took too long to answer."
// The search heeds case, hence the pairs with small and capital letters.
FailedLoadScreen failedLoadScreenOfSite(const LoadFailure& failure, std::string_view host) {
  FailedLoadScreen screen = failedLoadScreen(failure);
  // The headline names the site; the advice speaks of it in general terms.
  replaceAll(screen.reason, "the service's", std::string(host) + "'s");
  replaceAll(screen.reason, "The service's", std::string(host) + "'s");
  replaceAll(screen.reason, "the service", host);
  replaceAll(screen.reason, "The service", host);
  replaceAll(screen.advice, "the service", "the site");
  replaceAll(screen.advice, "The service", "The site");
  // The certificate advice speaks of "a service whose identity it cannot confirm", which the two
  // replacements above do not match.
  replaceAll(screen.advice, "a service", "a site");
  screen.retriesByItself = false;
  return screen;
}

// The caller decides when the process has ended too often; nothing is counted here. Every end
// other than the memory limit is worded as a crash.
FailedLoadScreen endedWebProcessScreen(std::string address, WebProcessEnd how) {
  FailedLoadScreen screen;
  screen.reason = "This page stopped working";
  screen.advice = how == WebProcessEnd::ExceededMemoryLimit
                      ? "The page used more memory than it may and was stopped several times in "
                        "a row, so Marovel Pelto stopped reloading it."
                      : "The page ended unexpectedly several times in a row, so Marovel Pelto "
                        "stopped reloading it.";
  screen.address = std::move(address);
  screen.detail = how == WebProcessEnd::ExceededMemoryLimit
                      ? "Web process exceeded its memory limit"
                      : "Web process crashed";
  screen.button = ScreenButton::Reload;
  // Reloading by itself is what just failed: only the user's click tries again.
  screen.retriesByItself = false;
  return screen;
}

// The detail stays empty because there is no error to report, and the page then leaves out that
// paragraph.
FailedLoadScreen pageClosedScreen(std::string address) {
  FailedLoadScreen screen;
  screen.reason = "The page closed itself";
  screen.advice =
      "The service's page closed its own view, as pages may when they are done. Marovel Pelto "
      "is still open: open the service again to go on working.";
  screen.address = std::move(address);
  screen.button = ScreenButton::OpenAgain;
  // Nothing failed: the page is opened again when the user asks, and only then.
  screen.retriesByItself = false;
  return screen;
}

// Two problems are joined by " and " alone; three read "first, second and third". The list should
// not be empty, as the sentence would then name no reason.
std::string describeCertificateProblems(const std::vector<CertificateProblem>& problems) {
  std::string text = "The certificate cannot be trusted: ";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    if (i > 0) text += i + 1 == problems.size() ? " and " : ", ";
    text += problemText(problems[i]);
  }
  return text + ".";
}

}  // namespace marovel
