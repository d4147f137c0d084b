#include "tests/support/bridge_page.h"

#include <libsoup/soup.h>

#include <gtest/gtest.h>

#include "bridge/builtin_modules.h"
#include "bridge/permission_gate.h"
#include "bridge/script_assembly.h"

namespace marovel::testing {
namespace {

constexpr guint kDeadlineSeconds = 10;

std::vector<std::string> testCommands(std::string_view module) {
  if (module == "window") return {"internal_toggle_maximize", "set_title", "start_dragging"};
  if (module == "event") return {"emit", "emit_to", "listen", "unlisten"};
  return {};
}

std::string readBody(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  std::string body;
  if (stream == nullptr) return body;
  char buffer[4096];
  while (true) {
    const gssize got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (got <= 0) break;
    body.append(buffer, static_cast<std::size_t>(got));
  }
  return body;
}

SchemeRequest toSchemeRequest(WebKitURISchemeRequest* request) {
  SchemeRequest record;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  record.method = method != nullptr ? method : "GET";
  record.url = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      record.headers.emplace_back(name, value);
    }
  }
  record.body = readBody(request);
  return record;
}

void finish(WebKitURISchemeRequest* request, const SchemeResponse& reply) {
  g_autoptr(GBytes) bytes = g_bytes_new(reply.body.data(), reply.body.size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(reply.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(reply.status),
                                        reply.reason.empty() ? nullptr : reply.reason.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : reply.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

std::string jsonOf(JSCValue* value) {
  if (value == nullptr || jsc_value_is_undefined(value)) return "null";
  g_autofree char* json = jsc_value_to_json(value, 0);
  return json != nullptr ? json : "null";
}

}  // namespace

// A scheme request on its way through the receiver. A responder dropped unanswered releases
// the request the way the shell's view does, and is counted.
struct BridgePage::PendingRequest {
  PendingRequest(WebKitURISchemeRequest* r, std::shared_ptr<int> dropped)
      : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))), droppedCount(std::move(dropped)) {}
  ~PendingRequest() {
    if (!answered) ++*droppedCount;
    g_object_unref(request);
  }
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  WebKitURISchemeRequest* request;
  std::shared_ptr<int> droppedCount;
  bool answered = false;
};

BridgePage::BridgePage(Options options) : options_(std::move(options)) {
  for (auto& module : makeBuiltinModules(testCommands)) {
    EXPECT_TRUE(registry_.registerModule(std::move(module), {}).ok());
  }
  for (auto& module : options_.extraModules) {
    EXPECT_TRUE(registry_.registerModule(std::move(module), {}).ok());
  }
  gate_ = std::make_unique<PermissionGate>(options_.grants);
  OriginContext origins;
  origins.frontendAddress = *parseAbsoluteUrl(options_.frontendAddress);
  origins.localOriginScheme = "shell";
  BridgeReceiverParts parts{*this, registry_, *gate_, options_.receiverKey, origins, {}, {}, {}};
  parts.windowOfView = [](const std::string& view) -> std::optional<std::string> {
    if (view != "main") return std::nullopt;
    return "main";
  };
  parts.errorLine = [this](const std::string& line) { errorLines.push_back(line); };
  receiver_ = std::make_unique<BridgeReceiver>(std::move(parts));

  context_ = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context_, "ipc", onSchemeRequest, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");

  contentManager_ = webkit_user_content_manager_new();
  const auto add = [this](const std::string& source) {
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_, script);
  };
  add(windowIpcScript());
  ViewScriptOptions viewOptions;
  viewOptions.windowLabel = "main";
  viewOptions.viewLabel = "main";
  for (const auto& module : registry_.modules()) {
    if (module.pageScript) viewOptions.moduleScripts.push_back(*module.pageScript);
  }
  const std::string invokeScript =
      renderInvokeScript(options_.scriptKey, kPageScriptOsName, kChannelFetchCommand);
  for (const auto& script : assembleViewScripts(invokeScript, viewOptions)) add(script.source);
  g_signal_connect(contentManager_, "script-message-received::ipc", G_CALLBACK(onScriptMessage),
                   this);
  webkit_user_content_manager_register_script_message_handler(contentManager_, "ipc");

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                       "user-content-manager", contentManager_, nullptr));
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show_all(window_);
}

BridgePage::~BridgePage() {
  g_signal_handlers_disconnect_by_data(contentManager_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  gtk_widget_destroy(window_);
  g_object_unref(contentManager_);
  g_object_unref(context_);
}

void BridgePage::load(const std::string& body) {
  loadFinished_ = false;
  webkit_web_view_load_html(view_, body.c_str(), options_.pageUrl.c_str());
  waitFor([this] { return loadFinished_; }, "the page to load");
}

Result<nlohmann::json> BridgePage::run(const std::string& functionBody) {
  struct State {
    bool done = false;
    Result<nlohmann::json> result = Error{"not run"};
  } state;
  webkit_web_view_call_async_javascript_function(
      view_, functionBody.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<State*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          s->result = Error{error != nullptr ? error->message : "no value"};
          g_clear_error(&error);
        } else {
          s->result = nlohmann::json::parse(jsonOf(value));
          g_object_unref(value);
        }
        s->done = true;
      },
      &state);
  if (!waitFor([&] { return state.done; }, "the script to settle")) {
    return Error{"timed out"};
  }
  return state.result;
}

bool BridgePage::waitFor(const std::function<bool()>& done, const std::string& what) {
  bool expired = false;
  const guint deadline = g_timeout_add_seconds(
      kDeadlineSeconds,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
  if (!expired) g_source_remove(deadline);
  if (expired && !done()) {
    ADD_FAILURE() << "timed out waiting for " << what;
    return false;
  }
  return true;
}

int BridgePage::droppedSchemeRequests() const { return *droppedSchemeRequests_; }

void BridgePage::postToUiThread(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  g_idle_add(
      [](gpointer data) {
        std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(data));
        (*run)();
        return G_SOURCE_REMOVE;
      },
      owned.release());
}

void BridgePage::evaluateScript(const std::string& viewLabel, std::string script) {
  if (viewLabel != "main") return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void BridgePage::onSchemeRequest(WebKitURISchemeRequest* request, gpointer self) {
  auto* page = static_cast<BridgePage*>(self);
  SchemeRequest record = toSchemeRequest(request);
  page->schemeRequests.push_back(record);
  if (record.method == "POST" && page->failNextSchemePosts > 0) {
    --page->failNextSchemePosts;
    g_autoptr(GError) error =
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "blocked by the test");
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  auto pending = std::make_shared<PendingRequest>(request, page->droppedSchemeRequests_);
  page->receiver_->handleSchemeRequest("main", std::move(record), [pending](SchemeResponse reply) {
    pending->answered = true;
    finish(pending->request, reply);
  });
}

void BridgePage::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                 gpointer self) {
  auto* page = static_cast<BridgePage*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  g_autofree char* text = jsc_value_to_string(value);
  page->postedMessages.emplace_back(text);
  const char* uri = webkit_web_view_get_uri(page->view_);
  page->receiver_->handlePostedMessage("main", text, uri != nullptr ? uri : "");
}

void BridgePage::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<BridgePage*>(self)->loadFinished_ = true;
}

}  // namespace marovel::testing
