/* The benchmark's bare-engine reference: what WebKitGTK itself costs for the job the shell does.
 * One 1440x900 window titled as the shell's, a web view that opens the address given on the
 * command line, an `ipc` scheme and a script message handler with reply. It keeps no state of
 * its own beyond what the engine needs, so the shell's figures can be read against it.
 *
 *   ipc://localhost/echo         POST: answers with the request body, as the shell's bridge
 *                                answers a call with one of its own
 *   ipc://localhost/bytes?n=N    answers with N bytes (at most 64 MiB), as a large result would
 *   ipc://localhost/plugin...    POST: a call as the shell's page sends it, refused as the shell
 *                                refuses it: the bridge's headers are read and checked for
 *                                presence, the body is read, and the reply carries the bridge's
 *                                headers and the shell's refusal text. What the engine costs for
 *                                the bridge's own protocol, with none of the shell's checks.
 *   window.webkit.messageHandlers.ipc.postMessage(value)  resolves with the value itself
 */
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

#define WINDOW_TITLE "Marovel Pelto"
#define MAX_BYTES (64u * 1024u * 1024u)

static void finish_with(WebKitURISchemeRequest* request, GInputStream* body, gint64 length,
                        const char* content_type) {
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(body, length);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  /* The page is on an http origin; the scheme must let it read the reply. */
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
  soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST, GET");
  webkit_uri_scheme_response_set_http_headers(response, headers); /* takes the headers */
  webkit_uri_scheme_request_finish_with_response(request, response);
}

/* The bridge's names for its headers and the refusal it sends for a call it does not allow. */
static const char* const BRIDGE_HEADERS[] = {"Content-Type", "Shell-Invoke-Key", "Origin",
                                             "Shell-Callback", "Shell-Error"};
#define REFUSAL "\"Command plugin:window|set_title not allowed by ACL\""

static void fail_with(WebKitURISchemeRequest* request, const char* message) {
  g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, message);
  webkit_uri_scheme_request_finish_error(request, error);
}

/* The request's body in `copy`; false, with the request answered, when it cannot be read. */
static gboolean read_body(WebKitURISchemeRequest* request, GOutputStream* copy) {
  g_autoptr(GInputStream) body = webkit_uri_scheme_request_get_http_body(request);
  if (body != NULL &&
      g_output_stream_splice(copy, body, G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE, NULL, NULL) < 0) {
    fail_with(request, "the request body could not be read");
    return FALSE;
  }
  return TRUE;
}

static void answer_echo(WebKitURISchemeRequest* request) {
  g_autoptr(GOutputStream) copy = g_memory_output_stream_new_resizable();
  if (!read_body(request, copy)) return;
  g_output_stream_close(copy, NULL, NULL);
  g_autoptr(GBytes) bytes = g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(copy));
  g_autoptr(GInputStream) reply = g_memory_input_stream_new_from_bytes(bytes);
  finish_with(request, reply, (gint64)g_bytes_get_size(bytes), "application/json");
}

static void answer_protocol_call(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  for (size_t i = 0; i < G_N_ELEMENTS(BRIDGE_HEADERS); i++) {
    if (headers == NULL || soup_message_headers_get_one(headers, BRIDGE_HEADERS[i]) == NULL) {
      fail_with(request, "a bridge header is missing");
      return;
    }
  }
  g_autoptr(GOutputStream) copy = g_memory_output_stream_new_resizable();
  if (!read_body(request, copy)) return;
  g_autoptr(GBytes) text = g_bytes_new_static(REFUSAL, sizeof REFUSAL - 1);
  g_autoptr(GInputStream) reply = g_memory_input_stream_new_from_bytes(text);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(reply, (gint64)g_bytes_get_size(text));
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  SoupMessageHeaders* answer = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(answer, "Shell-Response", "error");
  soup_message_headers_append(answer, "Content-Type", "application/json");
  soup_message_headers_append(answer, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(answer, "Access-Control-Expose-Headers", "Shell-Response");
  webkit_uri_scheme_response_set_http_headers(response, answer); /* takes the headers */
  webkit_uri_scheme_request_finish_with_response(request, response);
}

static void answer_bytes(WebKitURISchemeRequest* request) {
  g_autoptr(GUri) uri =
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, NULL);
  const char* query = uri ? g_uri_get_query(uri) : NULL;
  const guint64 size =
      (query && g_str_has_prefix(query, "n=")) ? g_ascii_strtoull(query + 2, NULL, 10) : 0;
  if (size > MAX_BYTES) {
    fail_with(request, "too many bytes asked for");
    return;
  }
  g_autofree char* block = g_malloc(size);
  memset(block, 'b', size);
  g_autoptr(GBytes) bytes = g_bytes_new_take(g_steal_pointer(&block), size);
  g_autoptr(GInputStream) reply = g_memory_input_stream_new_from_bytes(bytes);
  finish_with(request, reply, (gint64)size, "application/octet-stream");
}

static void on_ipc_request(WebKitURISchemeRequest* request, gpointer unused) {
  (void)unused;
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (g_strcmp0(path, "/echo") == 0) {
    answer_echo(request);
  } else if (g_strcmp0(path, "/bytes") == 0) {
    answer_bytes(request);
  } else if (g_str_has_prefix(path, "/plugin")) {
    answer_protocol_call(request);
  } else {
    fail_with(request, "no such path");
  }
}

static gboolean on_message_with_reply(WebKitUserContentManager* manager, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer unused) {
  (void)manager;
  (void)unused;
  webkit_script_message_reply_return_value(reply, value);
  return TRUE;
}

static GtkWidget* make_web_view(void) {
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "ipc", on_ipc_request, NULL, NULL);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(
      webkit_web_context_get_security_manager(context), "ipc");

  g_autoptr(WebKitUserContentManager) contents = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(contents, "ipc", NULL);
  g_signal_connect(contents, "script-message-with-reply-received::ipc",
                   G_CALLBACK(on_message_with_reply), NULL);
  return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                 "user-content-manager", contents, NULL));
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    g_printerr("usage: %s START-URL\n", argv[0]);
    return 2;
  }
  /* The order a plain WebKitGTK program has: the view is made and loading before the window is
   * shown. (The shell shows its window first; the window-mapped figure shows what that buys.) */
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), WINDOW_TITLE);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  GtkWidget* view = make_web_view();
  gtk_container_add(GTK_CONTAINER(window), view); /* the window owns the view */
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
