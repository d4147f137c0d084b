/*
 * Saves what a web view downloads, shows the progress in a strip and sends a notification at the
 * end. A navigation or response decision may be turned into a download; the context's
 * download-started signal then leads to track(), which keeps the download in running_ until its
 * finished signal. One timer redraws the strip while running_ has entries. The destination handler
 * works from its own DownloadCheck with weak references, since a download may go on after this
 * object. There a download begun in place of a navigation is dropped if it proves to be a page,
 * which the view loads instead.
 */
#include "gtk/view_downloads.h"

#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <algorithm>

#include "base/error_line.h"
#include "gtk/info_strip.h"
#include "window/download_naming.h"

namespace marovel {
namespace {

std::string downloadFolder() {
  // Without a configured download folder GLib returns null, and Downloads in the home directory is
  // used instead.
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
  // Weak, as the download can outlast both the ViewDownloads and the view it came from; they are
  // looked up again when the destination is asked for.
  std::weak_ptr<NavigationDownloads> navigations;
  GWeakRef view;
  bool startedAsNavigation = false;

  DownloadCheck(std::weak_ptr<NavigationDownloads> from, WebKitWebView* of, bool navigation)
      : navigations(std::move(from)), startedAsNavigation(navigation) {
    // GLib registers the address of a GWeakRef, so the struct must not move until the destructor
    // clears it; hence no copies, and it lives on the heap. A null view is accepted and later
    // reads back as null.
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
  // g_weak_ref_get returns a strong reference, which keeps the view alive to the end of this
  // function. If the view or the navigations are gone, the download simply goes on.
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
  // The cancel reaches failed() as cancelled by the user, which marks the entry stopped, so no
  // notification tells of it. The view then loads the request the download was made with.
  webkit_download_cancel(download);
  webkit_web_view_load_request(view.get(), request);
  return true;
}

gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& check = *static_cast<DownloadCheck*>(data);
  // Checked before the folder is made or a name is chosen, as a page shown instead needs neither.
  // TRUE tells WebKit that the signal was handled.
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
  // The name was free when tested, but a file may have appeared since: with overwriting off, the
  // download then fails and that file stays intact.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  return TRUE;
}

}  // namespace

ViewDownloads::ViewDownloads(WebKitWebView* view, WebKitWebContext* context,
                             NotifierSource notifier)
    : view_(view), notifier_(std::move(notifier)) {
  // view_ is not owned: GLib sets it to null when the view goes, so later uses must allow for
  // null.
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  startedConnection_ = SignalConnection(
      context, g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), this));
  buildStrip();
}

ViewDownloads::~ViewDownloads() {
  // The timer and the signal handlers carry this object as their data, so both must be gone before
  // it is.
  if (tick_ != 0) g_source_remove(tick_);
  // Downloads still running go on without anyone to hear of them.
  for (auto& download : running_) {
    g_signal_handlers_disconnect_by_data(download.download.get(), this);
  }
  if (view_ != nullptr) {
    // Otherwise GLib would write null into freed memory when the view goes later.
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
  gtk_widget_destroy(strip_.get());
}

void ViewDownloads::buildStrip() {
  enum { kStop = 1 };
  InfoStrip made = makeInfoStrip("download-strip", "download-text");
  strip_ = std::move(made.bar);
  text_ = made.text;
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(strip_.get()), FALSE);
  bar_ = gtk_progress_bar_new();
  gtk_widget_set_name(bar_, "download-progress");
  gtk_widget_set_size_request(bar_, 200, -1);
  gtk_widget_set_valign(bar_, GTK_ALIGN_CENTER);
  gtk_box_pack_end(GTK_BOX(gtk_info_bar_get_content_area(GTK_INFO_BAR(strip_.get()))), bar_, FALSE,
                   FALSE, 0);
  gtk_widget_set_name(gtk_info_bar_add_button(GTK_INFO_BAR(strip_.get()), "_Stop", kStop),
                      "download-stop");
  g_signal_connect(strip_.get(), "response", G_CALLBACK(+[](GtkInfoBar*, gint, gpointer self) {
                     static_cast<ViewDownloads*>(self)->stopAll();
                   }),
                   this);
  holdHidden(strip_.get());
}

DownloadProgress ViewDownloads::progressOf(WebKitDownload* download) {
  DownloadProgress progress;
  const char* destination = webkit_download_get_destination(download);
  g_autofree gchar* path =
      destination != nullptr ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
  g_autofree gchar* name = path != nullptr ? g_filename_display_basename(path) : nullptr;
  progress.fileName = name != nullptr ? name : "a file";
  progress.received = webkit_download_get_received_data_length(download);
  WebKitURIResponse* response = webkit_download_get_response(download);
  const guint64 length = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
  // WebKit gives 0 when the length is not known; total then stays unset.
  if (length > 0) progress.total = length;
  return progress;
}

std::vector<DownloadProgress> ViewDownloads::running() const {
  std::vector<DownloadProgress> all;
  for (const auto& download : running_) {
    // A stopped download may linger in running_ until its finished signal, but no longer counts.
    if (!download.stopped) all.push_back(progressOf(download.download.get()));
  }
  return all;
}

void ViewDownloads::stopAll() {
  // A cancel may end its download at once, which takes it out of running_.
  std::vector<GObjectPtr<WebKitDownload>> stopping;
  // Marking comes first, so that the ending downloads report nothing, and the extra references
  // keep each one valid after finished() drops its entry.
  for (auto& download : running_) {
    download.stopped = true;
    stopping.push_back(adoptGObject(WEBKIT_DOWNLOAD(g_object_ref(download.download.get()))));
  }
  for (auto& download : stopping) webkit_download_cancel(download.get());
  // The entries are marked stopped by now, so this hides the strip at once, even if the cancels
  // are still under way.
  refreshStrip();
}

void ViewDownloads::track(WebKitDownload* download) {
  // A refused download never enters running_ and gets no failed or finished handler, so refused_
  // is what tells the user.
  if (running_.size() >= kMaxRunningDownloads) {
    webkit_download_cancel(download);
    refused_ = tooManyDownloadsText();
    refreshStrip();
    return;
  }
  g_object_ref(download);
  running_.push_back({adoptGObject(download), std::chrono::steady_clock::now(), {}, false});
  // A failing download emits failed first and finished after it: failed() just notes the reason,
  // finished() removes the entry and reports.
  g_signal_connect(download, "failed",
                   G_CALLBACK(+[](WebKitDownload* failing, GError* error, gpointer self) {
                     static_cast<ViewDownloads*>(self)->failed(failing, error);
                   }),
                   this);
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* ended, gpointer self) {
                     static_cast<ViewDownloads*>(self)->finished(ended);
                   }),
                   this);
  if (tick_ == 0) {
    // A steady tick, not the download's own signals: those come with every piece of data.
    tick_ = g_timeout_add(
        250,
        +[](gpointer self) -> gboolean {
          auto* downloads = static_cast<ViewDownloads*>(self);
          downloads->refreshStrip();
          if (!downloads->running_.empty()) return G_SOURCE_CONTINUE;
          // The refresh above, with running_ empty, has hidden the strip. tick_ is zeroed so that
          // the next track() starts a new timer and the destructor does not remove a dead one.
          downloads->tick_ = 0;
          return G_SOURCE_REMOVE;
        },
        this);
  }
}

void ViewDownloads::failed(WebKitDownload* download, const GError* error) {
  for (auto& running : running_) {
    if (running.download.get() != download) continue;
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
      running.stopped = true;
    } else {
      // Kept for report(); a null error matches nothing above and gets the general text.
      running.failure = error != nullptr ? error->message : "the download failed";
    }
  }
}

void ViewDownloads::finished(WebKitDownload* download) {
  const auto at = std::find_if(running_.begin(), running_.end(), [download](const Running& r) {
    return r.download.get() == download;
  });
  if (at == running_.end()) return;
  // Moved out before the erase, so the reference in ended keeps the download alive through the
  // report.
  Running ended = std::move(*at);
  running_.erase(at);
  g_signal_handlers_disconnect_by_data(download, this);
  report(ended);
  refreshStrip();
}

void ViewDownloads::report(const Running& ended) {
  if (ended.stopped) return;  // the user stopped it and knows
  DesktopNotifier* notifier = notifier_ ? notifier_() : nullptr;
  // The pace is asked last, so a download that could not be announced anyway does not reach it.
  if (notifier == nullptr || !pace_.take(std::chrono::steady_clock::now())) return;
  const DownloadProgress progress = progressOf(ended.download.get());
  if (!ended.failure.empty()) {
    notifier->notifyFromShell(
        planDownloadFailed(notifier->applicationName(), notifier->applicationId(),
                           progress.fileName, ended.failure),
        {});
    return;
  }
  const char* destination = webkit_download_get_destination(ended.download.get());
  g_autofree gchar* path =
      destination != nullptr ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
  if (path == nullptr) return;
  // For /home/u/Downloads/a.pdf the folder is /home/u/Downloads and the name shown is Downloads.
  g_autofree gchar* folder = g_path_get_dirname(path);
  g_autofree gchar* folderName = g_filename_display_basename(folder);
  notifier->notifyFromShell(
      planDownloadSaved(notifier->applicationName(), notifier->applicationId(), progress.fileName,
                        folderName),
      [this, file = std::string(path)](const std::string& action) { act(action, file); });
}

void ViewDownloads::act(const std::string& action, const std::string& file) {
  if (action == kShowDownloadAction) return showInFolder(file);
  if (action != kOpenDownloadAction) return;
  // A program or script is never started from a notification: its folder opens instead.
  g_autoptr(GFile) saved = g_file_new_for_path(file.c_str());
  // The query fails when the file has been moved or deleted since; type is then null and the
  // folder is opened.
  g_autoptr(GFileInfo) info = g_file_query_info(saved, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  const char* type = info != nullptr ? g_file_info_get_content_type(info) : nullptr;
  const auto isA = [type](std::string_view mime) {
    g_autofree gchar* known = g_content_type_from_mime_type(std::string(mime).c_str());
    return known != nullptr && g_content_type_is_a(type, known) != FALSE;
  };
  if (type == nullptr || opensOnlyItsFolder(isA)) return showInFolder(file);
  g_autofree gchar* uri = g_file_get_uri(saved);
  opener_.open(uri, view_ != nullptr ? GTK_WIDGET(view_) : nullptr, [](Result<void> opened) {
    if (!opened) writeLineToStandardError("The download was not opened: " + opened.error().message);
  });
}

void ViewDownloads::showInFolder(const std::string& file) {
  g_autofree gchar* folder = g_path_get_dirname(file.c_str());
  g_autofree gchar* uri = g_filename_to_uri(folder, nullptr, nullptr);
  if (uri == nullptr) return;
  opener_.open(uri, view_ != nullptr ? GTK_WIDGET(view_) : nullptr, [](Result<void> opened) {
    if (!opened) {
      writeLineToStandardError("The download folder was not opened: " + opened.error().message);
    }
  });
}

void ViewDownloads::refreshStrip() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<DownloadProgress> shown;
  for (const auto& download : running_) {
    // With the delay, a download that ends quickly never brings up the strip.
    if (!download.stopped && now - download.started >= kDownloadStripDelay) {
      shown.push_back(progressOf(download.download.get()));
    }
  }
  if (shown.empty()) {
    // A refusal line lasts no longer than the downloads it is shown beneath.
    refused_.clear();
    gtk_widget_hide(strip_.get());
    return;
  }
  std::string text = downloadProgressText(shown);
  if (!refused_.empty()) text += "\n" + refused_;
  gtk_label_set_text(GTK_LABEL(text_), text.c_str());
  // With no overall fraction the bar pulses, one step for each refresh.
  if (const auto fraction = downloadProgressFraction(shown)) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), *fraction);
  } else {
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar_));
  }
  gtk_widget_show(strip_.get());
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
  // Noted before the decision is answered, so that onDownloadStarted, which looks the address up,
  // finds it.
  startedAsDownloads_.insert(address);
  webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
  return true;
}

bool ViewDownloads::decideResponse(WebKitResponsePolicyDecision* decision) {
  // Frames and subresources are left alone; just the page itself can turn into a download here.
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return false;
  const std::string disposition =
      contentDisposition(webkit_response_policy_decision_get_response(decision));
  const ResponseSummary summary{
      disposition, webkit_response_policy_decision_is_mime_type_supported(decision) != FALSE};
  if (!responseIsDownload(summary)) return false;
  // This address is not put into startedAsDownloads_: the response is known already, so the
  // download needs no second check.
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
      // Used up by this download, so that a later one from the same address is not taken for a
      // navigation by mistake.
      downloads->startedAsDownloads_.erase(it);
      startedAsNavigation = true;
    }
  }
  downloads->track(download);
  auto check = std::make_unique<DownloadCheck>(downloads->navigations_, downloads->view_,
                                               startedAsNavigation);
  // The closure owns the check and frees it with the handler. Its data is the check and not this
  // object, so the disconnects in finished() and the destructor leave it connected, and a running
  // download can still get its destination after this object is gone.
  g_signal_connect_data(
      download, "decide-destination", G_CALLBACK(onDecideDestination), check.release(),
      [](gpointer data, GClosure*) {
        std::default_delete<DownloadCheck>()(static_cast<DownloadCheck*>(data));
      },
      GConnectFlags{});
}

}  // namespace marovel
