/*
 * Answers WebKit's permission requests and state queries from a store of remembered answers, and
 * queues what the store leaves open for one info strip. Requests, openings of outside addresses
 * and plain notes share the queue, and its front entry is the one on show. A button press takes
 * that entry off, records the answer, carries it out and then goes through the waiting entries
 * again, because the new answer may decide them too. Committing a new page or destroying the
 * object refuses the waiting requests and empties the queue.
 */
#include "gtk/permission_prompter.h"

#include <algorithm>

#include "base/error_line.h"
#include "base/url.h"
#include "gtk/info_strip.h"
#include "gtk/permission_file.h"

namespace marovel {
namespace {

// Positive, because GTK's own response ids are negative: the close button can never be taken for
// one of these.
enum Response { kAllow = 1, kBlock = 2 };

// What the request asks for, in the shell's terms; nothing for what the shell never grants.
std::vector<SitePermission> permissionsOf(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {SitePermission::Notifications};
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {SitePermission::Geolocation};
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return {SitePermission::DeviceInfo};
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {SitePermission::ClipboardRead};
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return {SitePermission::PointerLock};
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // Sharing the screen is asked through the desktop's own portal, not here.
    if (webkit_user_media_permission_is_for_display_device(media)) return {};
    // A request for camera and microphone together yields both, so one question covers the two.
    std::vector<SitePermission> wanted;
    if (webkit_user_media_permission_is_for_video_device(media)) {
      wanted.push_back(SitePermission::Camera);
    }
    if (webkit_user_media_permission_is_for_audio_device(media)) {
      wanted.push_back(SitePermission::Microphone);
    }
    return wanted;
  }
  return {};
}

// The caller owns the list and the origins in it. Prepending spares a walk to the end for each
// origin.
GList* securityOrigins(const SitePermissionStore& store, SiteAnswer wanted) {
  GList* origins = nullptr;
  for (const auto& origin : store.originsAnswering(SitePermission::Notifications, wanted)) {
    origins = g_list_prepend(origins, webkit_security_origin_new_for_uri(origin.c_str()));
  }
  return origins;
}

}  // namespace

PermissionPrompter::PermissionPrompter(WebKitWebView* view, WebKitWebContext* context,
                                       std::optional<std::filesystem::path> file)
    : view_(view), file_(std::move(file)), context_(context) {
  // Sets view_ to null if the view goes first, which the null checks in the other methods rely on.
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  if (file_) {
    auto loaded = loadPermissionFile(*file_);
    if (loaded) {
      store_ = std::move(loaded).value();
    } else {
      writeLineToStandardError("Permission answers not read, every site asks again: " +
                               loaded.error().message);
    }
  }
  build();
  g_signal_connect(view_, "permission-request", G_CALLBACK(onRequest), this);
  g_signal_connect(view_, "query-permission-state", G_CALLBACK(onQuery), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
  // Set now for processes still to start, and again whenever the context asks through the signal,
  // so that a new process gets the answers as they stand then.
  initializeNotificationPermissions(context);
  notificationsConnection_ = SignalConnection(
      context,
      g_signal_connect(context, "initialize-notification-permissions",
                       G_CALLBACK(+[](WebKitWebContext* starting, gpointer self) {
                         static_cast<PermissionPrompter*>(self)->initializeNotificationPermissions(
                             starting);
                       }),
                       this));
}

PermissionPrompter::~PermissionPrompter() {
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
  refuseAll();
  gtk_widget_destroy(strip_.get());
}

void PermissionPrompter::build() {
  InfoStrip made = makeInfoStrip("permission-strip", "permission-text");
  strip_ = std::move(made.bar);
  text_ = made.text;
  GtkWidget* strip = strip_.get();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(strip), GTK_MESSAGE_QUESTION);
  allow_ = gtk_info_bar_add_button(GTK_INFO_BAR(strip), "_Allow", kAllow);
  gtk_widget_set_name(allow_, "permission-allow");
  block_ = gtk_info_bar_add_button(GTK_INFO_BAR(strip), "_Block", kBlock);
  gtk_widget_set_name(block_, "permission-block");
  g_signal_connect(strip, "response", G_CALLBACK(onResponse), this);
  holdHidden(strip);
}

// Empty when there is no view, no address or one that does not parse; onRequest and openOnDesktop
// put the result through isStorableOrigin before using it.
std::string PermissionPrompter::documentOrigin() const {
  const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  if (uri == nullptr) return {};
  auto url = parseAbsoluteUrl(uri);
  return url ? url->origin() : std::string();
}

gboolean PermissionPrompter::onRequest(WebKitWebView*, WebKitPermissionRequest* request,
                                       gpointer self) {
  auto* prompter = static_cast<PermissionPrompter*>(self);
  std::vector<SitePermission> permissions = permissionsOf(request);
  if (permissions.empty()) return FALSE;  // the engine refuses what nobody is asked about
  // The engine does not say which frame asks; the document the user sees does.
  std::string origin = prompter->documentOrigin();
  if (!isStorableOrigin(origin)) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  switch (prompter->store_.decide(origin, permissions)) {
    case RequestDecision::Allow:
      webkit_permission_request_allow(request);
      return TRUE;
    case RequestDecision::Block:
      webkit_permission_request_deny(request);
      return TRUE;
    case RequestDecision::Ask:
      break;
  }
  // The signal only lends the request; this extra reference, which the adopting pointer takes
  // over, keeps it alive until the user answers.
  g_object_ref(request);
  Pending pending{
      adoptGObject(request), std::nullopt, std::move(origin), std::move(permissions), {}};
  // The entry was moved away, but the signal's caller still holds the request, so the raw pointer
  // can be denied here.
  if (!prompter->ask(std::move(pending))) webkit_permission_request_deny(request);
  return TRUE;
}

// Only reports the remembered state and never shows the strip. An unknown permission name is left
// to the engine; a missing origin is reported as Prompt.
gboolean PermissionPrompter::onQuery(WebKitWebView*, WebKitPermissionStateQuery* query,
                                     gpointer self) {
  auto* prompter = static_cast<PermissionPrompter*>(self);
  const auto permission = sitePermissionNamed(webkit_permission_state_query_get_name(query));
  if (!permission) return FALSE;
  WebKitSecurityOrigin* security = webkit_permission_state_query_get_security_origin(query);
  g_autofree gchar* origin =
      security != nullptr ? webkit_security_origin_to_string(security) : nullptr;
  PermissionState state = PermissionState::Prompt;
  if (origin != nullptr) state = prompter->store_.state(origin, *permission);
  switch (state) {
    case PermissionState::Granted:
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
      break;
    case PermissionState::Denied:
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
      break;
    case PermissionState::Prompt:
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_PROMPT);
      break;
  }
  return TRUE;
}

// The order matters: a place scheme is refused before the stored answers are read, so no answer
// can open one, and a blocked scheme ends silently before a program is looked up. With Allow on
// record, a click launches at once, while a script's attempt falls through to the question.
void PermissionPrompter::openOnDesktop(const std::string& address, const std::string& scheme,
                                       bool userGesture) {
  // The engine does not say which frame asks; the document the user sees does.
  std::string origin = documentOrigin();
  if (!isStorableOrigin(origin)) return;
  if (isPlaceScheme(scheme)) return tell(placeRefusedText(scheme));
  const auto given = store_.answer(origin, SchemeOpening{scheme});
  if (given == SiteAnswer::Block) return;
  const auto program = desktopProgramFor(scheme);
  if (!program) return tell(noProgramText(scheme));
  Opening opening{scheme == "mailto" ? withoutMailtoAttachments(address) : address, scheme,
                  *program};
  // An allowed site opens without a question only from the user's own click or key; what its
  // scripts start by themselves is asked about each time.
  if (given == SiteAnswer::Allow && userGesture) return launch(opening, Pace::Kept);
  ask(Pending{nullptr, std::move(opening), std::move(origin), {}, {}});
}

// Without such an answer in the store, neither the context nor the file is touched. The store
// changes before the save, so after an error the answer is gone here but may still be in the file.
Result<void> PermissionPrompter::forget(const std::string& origin, const AnswerSubject& subject) {
  if (!store_.forget(origin, subject)) return success();
  // Processes started from now on hear the new notification answers; those running keep theirs.
  if (isPermission(subject, SitePermission::Notifications) && context_ != nullptr) {
    initializeNotificationPermissions(context_);
  }
  if (!file_) return success();
  return savePermissionFile(*file_, store_);
}

// Returns false when the entry was not queued; onRequest must then deny the request itself.
// Permission requests never count as repeats, since each needs its own reply. An opening repeats a
// waiting one of the same origin and scheme even if the address differs. With 16 entries waiting,
// the next is turned away.
bool PermissionPrompter::ask(Pending pending) {
  const bool same = std::any_of(pending_.begin(), pending_.end(), [&pending](const Pending& p) {
    if (pending.request) return false;
    if (pending.opening) {
      return p.opening && p.origin == pending.origin &&
             p.opening->scheme == pending.opening->scheme;
    }
    return !p.request && !p.opening && p.note == pending.note;
  });
  if (same || pending_.size() >= kMaxPending) return false;
  pending_.push_back(std::move(pending));
  // Later entries wait for answerFirst, so the strip does not change under the user's pointer.
  if (pending_.size() == 1) showFirst();
  return true;
}

void PermissionPrompter::tell(std::string note) {
  ask(Pending{nullptr, std::nullopt, {}, {}, std::move(note)});
}

// Sets each part of the strip afresh, since the entry before may have been of another kind. A note
// hides both buttons, so it can only be closed.
void PermissionPrompter::showFirst() {
  if (pending_.empty()) {
    gtk_widget_hide(strip_.get());
    return;
  }
  const Pending& first = pending_.front();
  const bool question = first.request || first.opening;
  gtk_widget_set_visible(allow_, question ? TRUE : FALSE);
  gtk_widget_set_visible(block_, question ? TRUE : FALSE);
  // The labels change but the response ids do not: Open arrives in onResponse as kAllow and Cancel
  // as kBlock.
  gtk_button_set_label(GTK_BUTTON(allow_), first.opening ? "_Open" : "_Allow");
  gtk_button_set_label(GTK_BUTTON(block_), first.opening ? "_Cancel" : "_Block");
  gtk_info_bar_set_message_type(GTK_INFO_BAR(strip_.get()),
                                question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_WARNING);
  std::string text = first.note;
  if (first.opening) {
    text = openingPromptText(first.origin, first.opening->scheme, first.opening->programName);
  } else if (first.request) {
    text = permissionPromptText(first.origin, first.permissions);
  }
  gtk_label_set_text(GTK_LABEL(text_), text.c_str());
  gtk_widget_show(strip_.get());
}

void PermissionPrompter::answerFirst(std::optional<SiteAnswer> answer) {
  if (pending_.empty()) return;
  Pending first = std::move(pending_.front());
  pending_.pop_front();
  if (answer) {
    // Stored before the pass below, which decides the waiting entries from the store.
    remember(first, *answer);
    settle(first, *answer);
  } else if (first.request) {
    // Closing stores nothing, so the request is denied just this once; a closed opening or note is
    // simply dropped.
    webkit_permission_request_deny(first.request.get());
  }
  // Questions of the same origin about what was just answered need no second asking.
  std::deque<Pending> still;
  // Say two camera requests and a geolocation request of one site are in line and the first is
  // allowed: the second camera request is settled here without being shown, and the geolocation
  // one moves to `still` and shows next. Undecided entries keep their order.
  for (auto& other : pending_) {
    switch (decide(other)) {
      case RequestDecision::Allow:
        settle(other, SiteAnswer::Allow);
        break;
      case RequestDecision::Block:
        settle(other, SiteAnswer::Block);
        break;
      case RequestDecision::Ask:
        still.push_back(std::move(other));
        break;
    }
  }
  pending_ = std::move(still);
  showFirst();
}

RequestDecision PermissionPrompter::decide(const Pending& pending) const {
  if (pending.request) return store_.decide(pending.origin, pending.permissions);
  if (!pending.opening) return RequestDecision::Ask;  // a note stays until it is closed
  const auto given = store_.answer(pending.origin, SchemeOpening{pending.opening->scheme});
  if (!given) return RequestDecision::Ask;
  return *given == SiteAnswer::Allow ? RequestDecision::Allow : RequestDecision::Block;
}

// Carries out an answer without storing it. A blocked opening needs no action, since nothing waits
// for its reply.
void PermissionPrompter::settle(Pending& pending, SiteAnswer answer) {
  if (pending.request) {
    if (answer == SiteAnswer::Allow) {
      webkit_permission_request_allow(pending.request.get());
    } else {
      webkit_permission_request_deny(pending.request.get());
    }
  } else if (pending.opening && answer == SiteAnswer::Allow) {
    launch(*pending.opening, Pace::Skipped);  // the user just said so
  }
}

// Kept asks pace_ for leave and reports start and finish to it; Skipped does neither. The view is
// checked before the pace is touched, as a start recorded without an opening would never be
// finished.
void PermissionPrompter::launch(const Opening& opening, Pace pace) {
  const auto now = OpeningPace::Clock::now();
  if (view_ == nullptr) return;
  const bool paced = pace == Pace::Kept;
  if (paced) {
    if (!pace_.mayOpen(now)) return;
    pace_.started(now);
  }
  opener_.open(opening.address, GTK_WIDGET(view_),
               [this, paced, program = opening.programName](Result<void> opened) {
                 if (paced) pace_.finished();
                 if (!opened) tell(openingFailedText(program, opened.error().message));
               });
}

// A full store does not undo the present answer: answerFirst settles the entry whatever happens
// here.
void PermissionPrompter::remember(const Pending& pending, SiteAnswer answer) {
  bool kept = false;
  if (pending.request) {
    kept = store_.remember(pending.origin, pending.permissions, answer);
  } else if (pending.opening) {
    kept = store_.rememberOpening(pending.origin, pending.opening->scheme, answer);
  } else {
    return;
  }
  if (!kept) {
    writeLineToStandardError("Permission answer for " + pending.origin +
                             " not kept: the store is full");
    return;
  }
  save();
}

// A failed write is only logged; the answer stays in store_, and the next save writes the whole
// store again.
void PermissionPrompter::save() {
  if (!file_) return;
  if (auto saved = savePermissionFile(*file_, store_); !saved) {
    writeLineToStandardError("Permission answers not saved: " + saved.error().message);
  }
}

// Openings and notes have nobody waiting for a reply, so only requests are denied before the queue
// is emptied.
void PermissionPrompter::refuseAll() {
  for (auto& pending : pending_) {
    if (pending.request) webkit_permission_request_deny(pending.request.get());
  }
  pending_.clear();
  if (strip_) gtk_widget_hide(strip_.get());
}

void PermissionPrompter::initializeNotificationPermissions(WebKitWebContext* context) const {
  GList* allowed = securityOrigins(store_, SiteAnswer::Allow);
  GList* blocked = securityOrigins(store_, SiteAnswer::Block);
  webkit_web_context_initialize_notification_permissions(context, allowed, blocked);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
  g_list_free_full(blocked, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

void PermissionPrompter::onResponse(GtkInfoBar*, gint response, gpointer self) {
  auto* prompter = static_cast<PermissionPrompter*>(self);
  if (response == kAllow) return prompter->answerFirst(SiteAnswer::Allow);
  if (response == kBlock) return prompter->answerFirst(SiteAnswer::Block);
  prompter->answerFirst(std::nullopt);  // closed: neither
}

// Waits for the commit, because a load that has only started may still fail and leave the old
// page, with its questions, in place.
void PermissionPrompter::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A question of a document that is gone is answered for nobody.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<PermissionPrompter*>(self)->refuseAll();
}

}  // namespace marovel
