#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace marovel {

// How a main-frame navigation came about, as far as the choice below cares.
enum class NavigationCause {
  Link,       // a link followed, or an address the page's script assigned
  Form,       // a form submitted or submitted again
  Reload,     // a reload, by the user or the page
  History,    // back or forward
  ShellLoad,  // an address the shell itself loads
};

struct MainFrameNavigation {
  std::string_view address;
  std::string_view method;  // empty counts as GET
  NavigationCause cause = NavigationCause::Link;
  bool redirect = false;
};

// What a response says about itself, as read before its body.
struct ResponseSummary {
  std::string_view contentDisposition;  // empty when the header is absent
  bool viewShowsType = true;            // whether the view can show the MIME type
};

// Whether a main-frame response is saved rather than shown: an attachment, or a type the view
// cannot show.
bool responseIsDownload(const ResponseSummary& response);

// The web engine stops every load of the page's document once a main-frame navigation gets
// under way, and fails those the page starts until the navigation's response arrives: a page
// that polls the service loses its polls while an export it asked for is being prepared, though
// the export only becomes a download and the page stays. A navigation started as a download
// leaves the page alone, but whether a navigation ends in a download shows only in its response.
// So the view remembers the addresses (origin and path, not the query) whose navigations became
// downloads, and starts the next link to one of them as a download straight away. Should that
// response turn out to be a page after all, the address is forgotten and the page is loaded as
// a navigation: the only case in which the service sees the request twice.
class NavigationDownloads {
 public:
  static constexpr std::size_t kRemembered = 64;

  // A main-frame navigation to `address` ended in a download.
  void navigationSaved(std::string_view address);

  // Whether `navigation` starts as a download at once. Only plain GET links and script
  // navigations to a remembered address do: a form's submission, a reload, a step in history,
  // a redirect and the shell's own loads always go to the view.
  bool startsAsDownload(const MainFrameNavigation& navigation) const;

  // The response of a navigation started as a download: whether to keep saving it. When it is
  // not a download, its address is forgotten and the caller loads it in the view instead.
  bool keepsDownload(std::string_view address, const ResponseSummary& response);

  std::size_t size() const { return addresses_.size(); }

 private:
  std::deque<std::string> addresses_;  // the oldest first
};

}  // namespace marovel
