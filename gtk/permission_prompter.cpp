#include "gtk/permission_prompter.h"

#include "base/error_line.h"
#include "base/url.h"
#include "gtk/info_strip.h"
#include "gtk/permission_file.h"

namespace marovel {
namespace {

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
    : view_(view), file_(std::move(file)) {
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
  gtk_widget_set_name(gtk_info_bar_add_button(GTK_INFO_BAR(strip), "_Allow", kAllow),
                      "permission-allow");
  gtk_widget_set_name(gtk_info_bar_add_button(GTK_INFO_BAR(strip), "_Block", kBlock),
                      "permission-block");
  g_signal_connect(strip, "response", G_CALLBACK(onResponse), this);
  holdHidden(strip);
}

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
  g_object_ref(request);
  prompter->ask(Pending{adoptGObject(request), std::move(origin), std::move(permissions)});
  return TRUE;
}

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

void PermissionPrompter::ask(Pending pending) {
  pending_.push_back(std::move(pending));
  if (pending_.size() == 1) showFirst();
}

void PermissionPrompter::showFirst() {
  if (pending_.empty()) {
    gtk_widget_hide(strip_.get());
    return;
  }
  const Pending& first = pending_.front();
  gtk_label_set_text(GTK_LABEL(text_),
                     permissionPromptText(first.origin, first.permissions).c_str());
  gtk_widget_show(strip_.get());
}

void PermissionPrompter::answerFirst(std::optional<SiteAnswer> answer) {
  if (pending_.empty()) return;
  Pending first = std::move(pending_.front());
  pending_.pop_front();
  if (answer == SiteAnswer::Allow) {
    webkit_permission_request_allow(first.request.get());
  } else {
    webkit_permission_request_deny(first.request.get());
  }
  if (answer) remember(first, *answer);
  // Requests of the same origin for what was just answered need no second question.
  std::deque<Pending> still;
  for (auto& other : pending_) {
    switch (store_.decide(other.origin, other.permissions)) {
      case RequestDecision::Allow:
        webkit_permission_request_allow(other.request.get());
        break;
      case RequestDecision::Block:
        webkit_permission_request_deny(other.request.get());
        break;
      case RequestDecision::Ask:
        still.push_back(std::move(other));
        break;
    }
  }
  pending_ = std::move(still);
  showFirst();
}

void PermissionPrompter::remember(const Pending& pending, SiteAnswer answer) {
  if (!store_.remember(pending.origin, pending.permissions, answer)) {
    writeLineToStandardError("Permission answer for " + pending.origin +
                             " not kept: the store is full");
    return;
  }
  if (!file_) return;
  if (auto saved = savePermissionFile(*file_, store_); !saved) {
    writeLineToStandardError("Permission answers not saved: " + saved.error().message);
  }
}

void PermissionPrompter::refuseAll() {
  for (auto& pending : pending_) webkit_permission_request_deny(pending.request.get());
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

void PermissionPrompter::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A question of a document that is gone is answered for nobody.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<PermissionPrompter*>(self)->refuseAll();
}

}  // namespace marovel
