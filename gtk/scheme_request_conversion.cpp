#include "gtk/scheme_request_conversion.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <memory>

#include "gtk/glib_error.h"
#include "gtk/ui_thread.h"

namespace marovel {
namespace {

// Adopts a reference to an engine object and lets it go on the UI thread, wherever its last
// holder (a worker answering the local origin, or reading a body, say) happens to drop it.
template <typename T>
std::shared_ptr<T> releasedOnUiThread(T* adopted) {
  return std::shared_ptr<T>(adopted, [](T* held) {
    if (g_main_context_is_owner(g_main_context_default())) {
      g_object_unref(held);
    } else {
      runOnUiThread([held] { g_object_unref(held); });
    }
  });
}

using HeldRequest = std::shared_ptr<WebKitURISchemeRequest>;

HeldRequest holdRequest(WebKitURISchemeRequest* request) {
  return releasedOnUiThread(static_cast<WebKitURISchemeRequest*>(g_object_ref(request)));
}

// Reads straight into the body's own storage, in parts that grow with it: a large body is copied
// out of the stream about once, and a small one costs no more room than it takes.
Result<void> readInto(GInputStream* stream, std::string& into, std::size_t upTo) {
  constexpr std::size_t kFirstPart = 4 * 1024;
  while (into.size() < upTo) {
    const std::size_t had = into.size();
    const std::size_t part = std::min(upTo - had, std::max(kFirstPart, had));
    into.resize(had + part);
    g_autoptr(GError) error = nullptr;
    gsize read = 0;
    const bool ok =
        g_input_stream_read_all(stream, into.data() + had, part, &read, nullptr, &error);
    into.resize(had + read);
    if (!ok) return toError(error, "cannot read the request body");
    if (read < part) break;  // the body has ended
  }
  return success();
}

Result<SchemeRequest> toSchemeRequest(const HeldRequest& request) {
  SchemeRequest record;
  const char* method = webkit_uri_scheme_request_get_http_method(request.get());
  record.method = method != nullptr ? method : "GET";
  const char* uri = webkit_uri_scheme_request_get_uri(request.get());
  if (uri == nullptr) return Error{"request has no URL"};
  record.url = uri;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request.get())) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      record.headers.emplace_back(name, value);
    }
  }
  // The body is read when and if the handler asks for it. The stream is taken now, on the UI
  // thread, where the engine's request may be touched; the request stays held while the stream
  // is read, which may happen on any thread, one read at a time, as GIO's own asynchronous
  // reads do.
  if (GInputStream* stream = webkit_uri_scheme_request_get_http_body(request.get())) {
    record.body = SchemeBody::fromSource(
        [request, stream = releasedOnUiThread(stream)](std::string& into, std::size_t upTo) {
          return readInto(stream.get(), into, upTo);
        });
  }
  return record;
}

// The reply's body is handed to WebKit as it is: a channel's payload can be many megabytes.
GBytes* bytesTaking(std::string body) {
  auto owned = std::make_unique<std::string>(std::move(body));
  const void* data = owned->data();
  const std::size_t size = owned->size();
  return g_bytes_new_with_free_func(
      data, size,
      [](gpointer text) { std::default_delete<std::string>()(static_cast<std::string*>(text)); },
      owned.release());
}

void finishRequest(WebKitURISchemeRequest* request, SchemeResponse reply) {
  if (reply.failedLoad) {
    g_autoptr(GError) error =
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the request was refused");
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  const auto length = static_cast<gint64>(reply.body.size());
  g_autoptr(GBytes) bytes = bytesTaking(std::move(reply.body));
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, length);
  const char* reason = reply.reason.empty() ? nullptr : reply.reason.c_str();
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(reply.status), reason);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : reply.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace

void handOverSchemeRequest(WebKitURISchemeRequest* request, const std::string& viewLabel,
                           const SchemeHandler& handler) {
  HeldRequest held = holdRequest(request);
  auto converted = toSchemeRequest(held);
  if (!converted) {
    finishRequest(
        request,
        SchemeResponse{
            400, "Bad Request", {{"Content-Type", "text/plain"}}, converted.error().message});
    return;
  }
  // The answer may come from a worker; WebKit must be answered on the UI thread. An answer
  // already there (every refusal, most calls) goes straight back, without a turn of the loop.
  SchemeResponder respond = [held = std::move(held)](SchemeResponse reply) mutable {
    if (g_main_context_is_owner(g_main_context_default())) {
      if (held) finishRequest(held.get(), std::move(reply));
      return;
    }
    runOnUiThread([held = std::move(held), reply = std::move(reply)]() mutable {
      if (held) finishRequest(held.get(), std::move(reply));
    });
  };
  handler(viewLabel, std::move(converted).value(), std::move(respond));
}

}  // namespace marovel
