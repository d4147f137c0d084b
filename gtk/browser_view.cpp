#include "gtk/browser_view.h"

#include "gtk/context_menu_pruning.h"
#include "gtk/key_chord_conversion.h"
#include "gtk/main_window.h"
#include "gtk/scheme_request_conversion.h"
#include "gtk/ui_thread.h"
#include "window/external_opening.h"
#include "window/shell_pages.h"

namespace marovel {

BrowserView::BrowserView(MainWindow& window, WindowPlan plan, DragSink drags)
    : window_(window), plan_(std::move(plan)), drags_(std::move(drags)) {}

BrowserView::~BrowserView() {
  dropCloseQuestion();
  // The engine's menu items may keep the action beyond this object.
  if (sitePermissionsAction_) {
    g_signal_handlers_disconnect_by_data(sitePermissionsAction_.get(), this);
  }
  recovery_.reset();
  dropTarget_.reset();
  findBar_.reset();
  leaveCheck_.reset();
  sitePermissions_.reset();
  permissions_.reset();
  notifier_.reset();
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
    if (plan_.documentEnded) plan_.documentEnded(label());
  }
}

Result<std::unique_ptr<BrowserView>> BrowserView::create(MainWindow& window, WindowPlan plan,
                                                         DragSink drags) {
  auto view = std::make_unique<BrowserView>(window, std::move(plan), std::move(drags));
  if (auto context = view->makeContext(); !context) {
    return Error{"failed to create webview: " + context.error().message};
  }
  view->registerSchemes();
  view->makeView();
  BrowserView* self = view.get();
  view->downloads_ = std::make_unique<ViewDownloads>(view->view_, view->context_.get(),
                                                     [self] { return self->notifier_.get(); });
  view->addScripts();
  view->connectSignals();
  view->leaveCheck_ = std::make_unique<LeaveCheck>(view->view_);
  if (view->plan_.recovery) {
    view->recovery_ =
        std::make_unique<LoadRecoveryDriver>(view->view_, window.gtkWindow(), view->plan_.recovery);
  }
  const BrowserViewOptions& options = view->plan_.view;
  if (!options.zoomHotkeysEnabled) view->holdZoomAtOneHundredPercent();
  if (options.shellFileDropHandling) {
    view->dropTarget_ = std::make_unique<FileDropTarget>(GTK_WIDGET(view->view_), view->drags_);
  }
  view->content_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(view->content_), GTK_WIDGET(view->view_), TRUE, TRUE, 0);
  gtk_widget_show(GTK_WIDGET(view->view_));
  view->permissions_ = std::make_unique<PermissionPrompter>(view->view_, view->context_.get(),
                                                            options.permissionFile);
  gtk_box_pack_start(GTK_BOX(view->content_), view->permissions_->widget(), FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(view->content_), view->permissions_->widget(), 0);
  if (view->recovery_) {
    gtk_box_pack_start(GTK_BOX(view->content_), view->recovery_->noticeWidget(), FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(view->content_), view->recovery_->noticeWidget(), 0);
  }
  gtk_box_pack_start(GTK_BOX(view->content_), view->downloads_->strip(), FALSE, FALSE, 0);
  view->notifier_ = std::make_unique<DesktopNotifier>(
      view->view_, options.applicationName, options.applicationId, view->plan_.defaultIcon);
  if (options.browserAcceleratorKeys) view->listenForBrowserKeys();
  window.setContent(view->content_);
  // A driven view waits for its client to say where to go.
  if (!options.automation) webkit_web_view_load_uri(view->view_, options.startAddress.text.c_str());
  if (options.takeFocus) gtk_widget_grab_focus(GTK_WIDGET(view->view_));
  return view;
}

Result<void> BrowserView::makeContext() {
  const BrowserViewOptions& options = plan_.view;
  GObjectPtr<WebKitWebsiteDataManager> manager;
  if (options.privateMode || !options.profileFolder) {
    manager = adoptGObject(options.privateMode ? webkit_website_data_manager_new_ephemeral()
                                               : webkit_website_data_manager_new(nullptr));
  } else {
    const std::string base = options.profileFolder->string();
    const std::string cache = (*options.profileFolder / "cache").string();
    manager = adoptGObject(webkit_website_data_manager_new(
        "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    const std::string cookies = (*options.profileFolder / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  if (!manager) return Error{"cannot create the website data manager"};
  // A certificate that cannot be trusted fails the load; nothing makes an exception for it.
  webkit_website_data_manager_set_tls_errors_policy(manager.get(), WEBKIT_TLS_ERRORS_POLICY_FAIL);
  if (options.proxy) {
    g_autoptr(WebKitNetworkProxySettings) proxy =
        webkit_network_proxy_settings_new(options.proxy->address().c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(manager.get(),
                                                           WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  }
  context_ = adoptGObject(webkit_web_context_new_with_website_data_manager(manager.get()));
  std::vector<const char*> languages;
  for (const auto& tag : options.languages) languages.push_back(tag.c_str());
  languages.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context_.get(), languages.data());
  if (options.automation) {
    automation_ = std::make_unique<AutomationHandOver>(context_.get(), *options.automation,
                                                       [this] { return view_; });
  }
  return success();
}

void BrowserView::registerSchemes() {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  for (auto& [scheme, handler] : plan_.schemes) {
    registerScheme(scheme, std::move(handler));
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
  // The shell's own pages are neither secure nor open to the pages of other origins.
  if (plan_.shellPages) registerScheme(std::string(kShellPageScheme), std::move(plan_.shellPages));
}

void BrowserView::registerScheme(const std::string& scheme, SchemeHandler handler) {
  // The binding lives as long as the view; WebKit keeps only a pointer to it.
  auto binding = std::make_unique<SchemeBinding>(SchemeBinding{this, std::move(handler)});
  webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), onSchemeRequest,
                                         binding.get(), nullptr);
  schemeBindings_.push_back(std::move(binding));
  viewSchemes_.push_back(scheme);
}

void BrowserView::makeView() {
  const BrowserViewOptions& options = plan_.view;
  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  if (options.userAgent) webkit_settings_set_user_agent(settings, options.userAgent->c_str());
  webkit_settings_set_enable_developer_extras(settings, options.developerTools ? TRUE : FALSE);
  webkit_settings_set_enable_javascript(settings, options.scriptingEnabled);
  webkit_settings_set_enable_back_forward_navigation_gestures(
      settings, options.swipeNavigation ? TRUE : FALSE);
  g_autoptr(WebKitWebsitePolicies) policies = webkit_website_policies_new_with_policies(
      "autoplay",
      options.autoplayWithoutUserGesture ? WEBKIT_AUTOPLAY_ALLOW
                                         : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND,
      nullptr);
  contentManager_ = adoptGObject(webkit_user_content_manager_new());
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "settings", settings,
                   "user-content-manager", contentManager_.get(), "website-policies", policies,
                   "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  if (options.transparent || options.backgroundColor) {
    const Color colour = options.transparent ? Color{0, 0, 0, 0} : *options.backgroundColor;
    const GdkRGBA background{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                             colour.alpha / 255.0};
    webkit_web_view_set_background_color(view_, &background);
  }
}

void BrowserView::addScripts() {
  std::vector<const char*> blocked;
  for (const auto& pattern : plan_.scriptlessPages) blocked.push_back(pattern.c_str());
  blocked.push_back(nullptr);
  auto add = [this, &blocked](const std::string& source, WebKitUserContentInjectedFrames frames) {
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                               nullptr, blocked.data());
    webkit_user_content_manager_add_script(contentManager_.get(), script);
  };
  add(plan_.ipcDefinitionScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  // The bridge carries the invoke key. Child frames, which may be of any origin, get none of it:
  // a frame without the key cannot forge a posted call in the top document's name.
  for (const auto& script : plan_.scripts) {
    add(script.source, script.frames == ScriptFrames::All ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                                          : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  }
  // The relay alone reaches the message handler: both live in a world no page script runs in.
  g_autoptr(WebKitUserScript) relay = webkit_user_script_new_for_world(
      plan_.relayScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, plan_.messageHandlerWorld.c_str(), nullptr,
      nullptr);
  webkit_user_content_manager_add_script(contentManager_.get(), relay);
  const std::string signal = "script-message-received::" + plan_.messageHandlerName;
  scriptMessageConnection_ = SignalConnection(
      contentManager_.get(),
      g_signal_connect(contentManager_.get(), signal.c_str(), G_CALLBACK(onScriptMessage), this));
  webkit_user_content_manager_register_script_message_handler_in_world(
      contentManager_.get(), plan_.messageHandlerName.c_str(), plan_.messageHandlerWorld.c_str());
}

void BrowserView::connectSignals() {
  g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view_, "close", G_CALLBACK(onClose), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(onContextMenu), this);
  g_signal_connect(view_, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                     auto* view = static_cast<BrowserView*>(self);
                     view->findBar_.reset();     // nothing is left to find in
                     view->leaveCheck_.reset();  // nor to leave
                     view->sitePermissions_.reset();
                     view->permissions_.reset();  // nor anybody to answer
                     view->notifier_.reset();
                     view->view_ = nullptr;
                     if (view->plan_.documentEnded) view->plan_.documentEnded(view->label());
                     // The engine may still signal a view it keeps alive for a while; none of
                     // it may reach this object, which goes before the view does.
                     g_signal_handlers_disconnect_by_data(widget, self);
                   }),
                   this);
}

void BrowserView::holdZoomAtOneHundredPercent() {
  g_signal_connect(view_, "notify::zoom-level", G_CALLBACK(onZoomChanged), this);
  g_signal_connect(view_, "event", G_CALLBACK(onPinch), this);
}

void BrowserView::listenForBrowserKeys() {
  findBar_ = std::make_unique<FindBar>(
      view_, [this](const GdkEventKey& event) { return actOnKey(event, KeyTarget::FindField); });
  gtk_box_pack_end(GTK_BOX(content_), findBar_->widget(), FALSE, FALSE, 0);
  // The engine hands a key back to the view's own handlers only once the page has let it pass;
  // the few it takes for itself even then come first.
  g_signal_connect(view_, "key-press-event", G_CALLBACK(onKeyBeforePage), this);
  g_signal_connect_after(view_, "key-press-event", G_CALLBACK(onKeyLeftByPage), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(onMouseButton), this);
}

bool BrowserView::actOnKey(const GdkEventKey& event, KeyTarget target) {
  if (event.type != GDK_KEY_PRESS) return false;
  const auto action = browserActionForKey(keyChordFrom(event), target);
  if (!action) return false;
  perform(*action);
  return true;
}

void BrowserView::perform(BrowserAction action) {
  if (view_ == nullptr) return;
  switch (action) {
    case BrowserAction::OpenFind:
      if (findBar_) findBar_->open();
      return;
    case BrowserAction::FindNext:
      if (findBar_) findBar_->findNext();
      return;
    case BrowserAction::FindPrevious:
      if (findBar_) findBar_->findPrevious();
      return;
    case BrowserAction::CloseFind:
      if (findBar_) findBar_->close();
      return;
    case BrowserAction::Print:
      return print();
    case BrowserAction::Reload:
      return webkit_web_view_reload(view_);
    case BrowserAction::ReloadBypassingCache:
      return webkit_web_view_reload_bypass_cache(view_);
    case BrowserAction::GoBack:
      if (webkit_web_view_can_go_back(view_)) webkit_web_view_go_back(view_);
      return;
    case BrowserAction::GoForward:
      if (webkit_web_view_can_go_forward(view_)) webkit_web_view_go_forward(view_);
      return;
  }
}

void BrowserView::print() {
  // The desktop's print dialog, as the page's own window.print() brings it up.
  GObjectPtr<WebKitPrintOperation> operation = adoptGObject(webkit_print_operation_new(view_));
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  webkit_print_operation_run_dialog(operation.get(),
                                    GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
}

// The dictionaries take several megabytes once loaded, and a desk that is only read never needs
// them: they load with the user's first key or click in the page, which reaches the page after
// the engine has them, so the first word typed is checked.
void BrowserView::startSpelling() {
  if (spellingStarted_) return;
  spellingStarted_ = true;
  std::vector<const char*> dictionaries;
  for (const auto& language : plan_.view.spellingLanguages)
    dictionaries.push_back(language.c_str());
  dictionaries.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context_.get(), dictionaries.data());
  webkit_web_context_set_spell_checking_enabled(context_.get(), TRUE);
}

gboolean BrowserView::onKeyBeforePage(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* view = static_cast<BrowserView*>(self);
  view->startSpelling();
  return view->actOnKey(*event, KeyTarget::BeforePage) ? TRUE : FALSE;
}

gboolean BrowserView::onKeyLeftByPage(GtkWidget*, GdkEventKey* event, gpointer self) {
  return static_cast<BrowserView*>(self)->actOnKey(*event, KeyTarget::Page) ? TRUE : FALSE;
}

gboolean BrowserView::onMouseButton(GtkWidget*, GdkEventButton* event, gpointer self) {
  static_cast<BrowserView*>(self)->startSpelling();
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  const auto action = browserActionForMouseButton(event->button);
  if (!action) return FALSE;
  static_cast<BrowserView*>(self)->perform(*action);
  return TRUE;
}

void BrowserView::evaluateScript(const std::string& script) {
  if (view_ == nullptr) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void BrowserView::onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto* binding = static_cast<const SchemeBinding*>(data);
  handOverSchemeRequest(request, binding->view->label(), binding->handler);
}

void BrowserView::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer self) {
  auto* view = static_cast<BrowserView*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value) || view->view_ == nullptr || !view->plan_.postedMessage) {
    return;  // only text messages mean anything to the bridge
  }
  if (view->committedUri_.empty()) return;  // no document of ours has been committed yet
  g_autofree gchar* text = jsc_value_to_string(value);
  view->plan_.postedMessage(view->label(), text, view->committedUri_);
}

gboolean BrowserView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
  auto* view = static_cast<BrowserView*>(self);
  // A mail link may well name a new window as its target: it goes to the desktop all the same.
  const bool navigation = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
                          type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (navigation && view->handOverToDesktop(decision)) return TRUE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);  // nothing opens a second window
    return TRUE;
  }
  // What the view cannot show is saved, as an attachment is; every other navigation goes ahead.
  return view->downloads_->decide(decision, type) ? TRUE : FALSE;
}

bool BrowserView::handOverToDesktop(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri == nullptr) return false;
  const auto scheme = externalSchemeOf(uri, viewSchemes_);
  if (!scheme) return false;
  // The page stays as it is, whatever becomes of the address.
  webkit_policy_decision_ignore(decision);
  if (permissions_) {
    permissions_->openOnDesktop(uri, *scheme,
                                webkit_navigation_action_is_user_gesture(action) != FALSE);
  }
  return true;
}

gboolean BrowserView::onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                    WebKitHitTestResult*, gpointer self) {
  auto* view = static_cast<BrowserView*>(self);
  if (!view->plan_.view.defaultContextMenu) return TRUE;  // no menu at all
  pruneContextMenu(menu);
  if (view->permissions_ && isStorableOrigin(view->permissions_->pageOrigin())) {
    if (!view->sitePermissionsAction_) {
      view->sitePermissionsAction_ = adoptGObject(g_simple_action_new("site-permissions", nullptr));
      g_signal_connect(view->sitePermissionsAction_.get(), "activate",
                       G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                         static_cast<BrowserView*>(data)->showSitePermissions();
                       }),
                       view);
    }
    const std::string label(kSitePermissionsEntryLabel);
    if (webkit_context_menu_get_n_items(menu) > 0) {
      webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    }
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_gaction(
                  G_ACTION(view->sitePermissionsAction_.get()), label.c_str(), nullptr));
  }
  return FALSE;  // the engine shows what is left
}

void BrowserView::showSitePermissions() {
  if (!permissions_) return;
  const std::string origin = permissions_->pageOrigin();
  if (!isStorableOrigin(origin)) return;
  sitePermissions_.reset();
  sitePermissions_ =
      std::make_unique<SitePermissionsDialog>(window_.gtkWindow(), *permissions_, origin);
}

GtkWidget* BrowserView::onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // window.open yields null and no window appears
}

void BrowserView::onLoadChanged(WebKitWebView* webView, WebKitLoadEvent event, gpointer self) {
  auto* view = static_cast<BrowserView*>(self);
  const char* uri = webkit_web_view_get_uri(webView);
  // The view's URI moves to a new address as soon as a load starts, while the old document
  // still runs; posted calls belong to the document committed last.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  view->committedUri_ = uri != nullptr ? uri : "";
  if (view->leaveCheck_) view->leaveCheck_->forget();
  if (view->plan_.documentEnded) view->plan_.documentEnded(view->label());
}

void BrowserView::askPageToLeave(std::function<void()> leave) {
  if (closeQuestion_) return;  // asked already; the open question decides
  const auto running = downloads_ ? downloads_->running() : std::vector<DownloadProgress>{};
  if (!running.empty()) {
    askAboutDownloads(running, std::move(leave));
    return;
  }
  askPageItself(std::move(leave));
}

void BrowserView::askAboutDownloads(const std::vector<DownloadProgress>& running,
                                    std::function<void()> leave) {
  enum { kStay = 1, kClose = 2 };
  const DownloadCloseQuestion question = planDownloadCloseQuestion(running);
  GtkWidget* dialog =
      gtk_message_dialog_new(window_.gtkWindow(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                             GTK_BUTTONS_NONE, "%s", question.title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                           question.detail.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), question.stayLabel.c_str(), kStay);
  gtk_dialog_add_button(GTK_DIALOG(dialog), question.closeLabel.c_str(), kClose);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), kStay);
  gtk_window_set_title(GTK_WINDOW(dialog), question.title.c_str());
  gtk_widget_set_name(dialog, "download-close-question");
  closeQuestion_.reset(GTK_WIDGET(g_object_ref_sink(dialog)));
  afterQuestion_ = std::move(leave);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer self) {
                     auto* view = static_cast<BrowserView*>(self);
                     std::function<void()> then = std::move(view->afterQuestion_);
                     view->dropCloseQuestion();
                     if (response != kClose) return;
                     if (view->downloads_) view->downloads_->stopAll();
                     view->askPageItself(std::move(then));
                   }),
                   this);
  gtk_widget_show(dialog);
}

void BrowserView::dropCloseQuestion() {
  if (!closeQuestion_) return;
  g_signal_handlers_disconnect_by_data(closeQuestion_.get(), this);
  gtk_widget_destroy(closeQuestion_.get());
  closeQuestion_.reset();
  afterQuestion_ = nullptr;
}

void BrowserView::askPageItself(std::function<void()> leave) {
  if (!leaveCheck_) {
    leave();
    return;
  }
  leaveCheck_->ask(std::move(leave));
}

void BrowserView::onClose(WebKitWebView* webView, gpointer self) {
  auto* view = static_cast<BrowserView*>(self);
  // The page let go of a window its user closed; the window is gone with the view by now.
  if (view->leaveCheck_ && view->leaveCheck_->answered()) return;
  // A driving client closing its browsing context closes the window, as the user would.
  if (view->plan_.view.automation) {
    view->window_.requestClose();
    return;
  }
  // The page closed itself: the view goes, the window it sat in stays, and the shell decides
  // what the window shows instead.
  view->dropTarget_.reset();
  gtk_widget_destroy(GTK_WIDGET(webView));
  if (view->plan_.pageClosed) view->plan_.pageClosed(view->label());
}

gboolean BrowserView::onPinch(GtkWidget*, GdkEvent* event, gpointer) {
  // Touchpad pinches would scale the page itself, which no zoom level undoes.
  return event->type == GDK_TOUCHPAD_PINCH ? TRUE : FALSE;
}

void BrowserView::onZoomChanged(GObject* view, GParamSpec*, gpointer) {
  // The page stays at 100 %: nothing the user presses or pinches may zoom it.
  if (webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view)) != 1.0) {
    webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), 1.0);
  }
}

}  // namespace marovel
