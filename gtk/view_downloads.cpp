#include "gtk/view_downloads.h"

#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include "window/download_naming.h"

namespace marovel {
namespace {

std::string downloadFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder != nullptr) return folder;
  g_autofree gchar* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  return fallback;
}

NavigationCause causeOf(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NavigationCause::Form;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return NavigationCause::History;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return NavigationCause::Reload;
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
    case WEBKIT_NAVIGATION_TYPE_OTHER:
      break;
  }
  return NavigationCause::Link;
}

std::string textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

std::string contentDisposition(WebKitURIResponse* response) {
  SoupMessageHeaders* headers =
      response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
  if (headers == nullptr) return {};
  return textOrEmpty(soup_message_headers_get_one(headers, "Content-Disposition"));
}

// What a download's handler needs once its response is in: a download the view started in
// place of a navigation is checked against what it turned out to be.
struct DownloadCheck {
  std::weak_ptr<NavigationDownloads> navigations;
  GWeakRef view;
  bool startedAsNavigation = false;

  DownloadCheck(std::weak_ptr<NavigationDownloads> from, WebKitWebView* of, bool navigation)
      : navigations(std::move(from)), startedAsNavigation(navigation) {
    g_weak_ref_init(&view, of);
  }
  ~DownloadCheck() { g_weak_ref_clear(&view); }
  DownloadCheck(const DownloadCheck&) = delete;
  DownloadCheck& operator=(const DownloadCheck&) = delete;
};

// A download started in place of a navigation whose response is a page after all: the page is
// shown as the navigation would have shown it. True when the download was let go for that.
bool showInsteadIfAPage(WebKitDownload* download, DownloadCheck& check) {
  auto navigations = check.navigations.lock();
  GObjectPtr<WebKitWebView> view =
      adoptGObject(static_cast<WebKitWebView*>(g_weak_ref_get(&check.view)));
  if (!navigations || !view) return false;
  WebKitURIResponse* response = webkit_download_get_response(download);
  const char* mime = response != nullptr ? webkit_uri_response_get_mime_type(response) : nullptr;
  const std::string disposition = contentDisposition(response);
  const ResponseSummary summary{
      disposition, mime != nullptr && webkit_web_view_can_show_mime_type(view.get(), mime)};
  WebKitURIRequest* request = webkit_download_get_request(download);
  const std::string address = textOrEmpty(webkit_uri_request_get_uri(request));
  if (navigations->keepsDownload(address, summary)) return false;
  webkit_download_cancel(download);
  webkit_web_view_load_request(view.get(), request);
  return true;
}

gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& check = *static_cast<DownloadCheck*>(data);
  if (check.startedAsNavigation && showInsteadIfAPage(download, check)) return TRUE;
  const std::string folder = downloadFolder();
  g_mkdir_with_parents(folder.c_str(), 0700);
  const std::string name = firstFreeName(safeDownloadName(suggested != nullptr ? suggested : ""),
                                         [&folder](const std::string& candidate) {
                                           g_autofree gchar* path = g_build_filename(
                                               folder.c_str(), candidate.c_str(), nullptr);
                                           return g_file_test(path, G_FILE_TEST_EXISTS) != FALSE;
                                         });
  g_autofree gchar* path = g_build_filename(folder.c_str(), name.c_str(), nullptr);
  g_autofree gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  return TRUE;
}

}  // namespace

ViewDownloads::ViewDownloads(WebKitWebView* view, WebKitWebContext* context) : view_(view) {
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  startedConnection_ = SignalConnection(
      context, g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), this));
}

ViewDownloads::~ViewDownloads() {
  if (view_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
}

bool ViewDownloads::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    return decideNavigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    return decideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  }
  return false;
}

bool ViewDownloads::decideNavigation(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string address = textOrEmpty(webkit_uri_request_get_uri(request));
  // The navigation only views its texts: they must outlive it.
  const std::string method = textOrEmpty(webkit_uri_request_get_http_method(request));
  const MainFrameNavigation navigation{
      address, method, causeOf(webkit_navigation_action_get_navigation_type(action)),
      webkit_navigation_action_is_redirect(action) != FALSE};
  if (!navigations_->startsAsDownload(navigation)) return false;
  startedAsDownloads_.insert(address);
  webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
  return true;
}

bool ViewDownloads::decideResponse(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return false;
  const std::string disposition =
      contentDisposition(webkit_response_policy_decision_get_response(decision));
  const ResponseSummary summary{
      disposition, webkit_response_policy_decision_is_mime_type_supported(decision) != FALSE};
  if (!responseIsDownload(summary)) return false;
  navigations_->navigationSaved(textOrEmpty(
      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision))));
  webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
  return true;
}

void ViewDownloads::onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* downloads = static_cast<ViewDownloads*>(self);
  bool startedAsNavigation = false;
  // A download with no view of ours (a page that closed itself) is only saved.
  if (downloads->view_ != nullptr && webkit_download_get_web_view(download) == downloads->view_) {
    const std::string address =
        textOrEmpty(webkit_uri_request_get_uri(webkit_download_get_request(download)));
    if (auto it = downloads->startedAsDownloads_.find(address);
        it != downloads->startedAsDownloads_.end()) {
      downloads->startedAsDownloads_.erase(it);
      startedAsNavigation = true;
    }
  }
  auto check = std::make_unique<DownloadCheck>(downloads->navigations_, downloads->view_,
                                               startedAsNavigation);
  g_signal_connect_data(
      download, "decide-destination", G_CALLBACK(onDecideDestination), check.release(),
      [](gpointer data, GClosure*) {
        std::default_delete<DownloadCheck>()(static_cast<DownloadCheck*>(data));
      },
      GConnectFlags{});
}

}  // namespace marovel
