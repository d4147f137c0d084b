/*
 * Turns an intercepted WebView2 request into the core's record and carries the handler's reply
 * back as the response. Conversion reads address, method, headers and body stream in that order
 * and stops at the first failure, which is answered at once with 400. A converted request is
 * deferred, and its deferral travels in one shared PendingAnswer held by the responder given to
 * the handler. The first reply wins, and letting the last holder go without a reply answers 500.
 */
#include "win/web_resource_conversion.h"

#include <cwchar>
#include <limits>
#include <memory>
#include <utility>

#include "win/com_ptr.h"
#include "win/content_stream_body.h"
#include "win/system_error.h"
#include "win/task_memory_text.h"
#include "win/wide_text.h"
#include "window/intercepted_reply.h"
#include "window/intercepted_request.h"

namespace marovel {
namespace {

using SharedUiThread = std::shared_ptr<const UiThreadHandle>;

// `what` completes the sentence: "address" gives "cannot read the request's address: " and the
// system's text. The message ends up as the body of the 400 reply.
Error runtimeError(const char* what, HRESULT result) {
  return Error{std::string("cannot read the request's ") + what + ": " +
               systemErrorText(static_cast<std::uint32_t>(result))};
}

Result<InterceptedSchemes::Match> readAddress(ICoreWebView2WebResourceRequest* request,
                                              const InterceptedSchemes& schemes) {
  TaskMemoryText uri;
  if (const HRESULT result = request->get_Uri(uri.put()); FAILED(result)) {
    return runtimeError("address", result);
  }
  // The size is checked before the text is converted. UTF-8 never takes fewer bytes than UTF-16
  // takes units ("é" is one unit and two bytes), so a unit count over the byte bound already
  // proves the address too large.
  const std::size_t units = uri.unitsUpTo(kMaxInterceptedAddressBytes);
  if (auto size = checkInterceptedAddressSize(units); !size) return size.error();
  return schemes.match(uri.utf8());
}

Result<std::string> readMethod(ICoreWebView2WebResourceRequest* request) {
  TaskMemoryText method;
  if (const HRESULT result = request->get_Method(method.put()); FAILED(result)) {
    return runtimeError("method", result);
  }
  if (auto size = checkInterceptedMethodSize(method.unitsUpTo(kMaxInterceptedMethodBytes)); !size) {
    return size.error();
  }
  return interceptedMethodOf(method.utf8());
}

Result<void> readHeader(ICoreWebView2HttpHeadersCollectionIterator* iterator,
                        InterceptedHeaders& headers) {
  // One header too many is refused before the runtime is even asked for it.
  if (auto room = headers.checkRoomFor(0); !room) return room.error();
  TaskMemoryText name;
  TaskMemoryText value;
  if (const HRESULT result = iterator->GetCurrentHeader(name.put(), value.put()); FAILED(result)) {
    return runtimeError("headers", result);
  }
  const std::size_t nameUnits = name.unitsUpTo(kMaxInterceptedHeaderBytes);
  const std::size_t valueUnits = value.unitsUpTo(kMaxInterceptedHeaderBytes);
  // Name and value draw on the same room, so their sizes are checked as one sum before either is
  // converted.
  if (auto room = headers.checkRoomFor(nameUnits + valueUnits); !room) return room.error();
  return headers.add(name.utf8(), value.utf8());
}

Result<HeaderList> readHeaders(ICoreWebView2WebResourceRequest* request) {
  ComPtr<ICoreWebView2HttpRequestHeaders> collection;
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  if (const HRESULT result = request->get_Headers(collection.put()); FAILED(result)) {
    return runtimeError("headers", result);
  }
  if (const HRESULT result = collection->GetIterator(iterator.put()); FAILED(result)) {
    return runtimeError("headers", result);
  }
  InterceptedHeaders headers;
  BOOL more = FALSE;
  // Primes the loop: a request without headers leaves `more` FALSE and yields an empty list.
  HRESULT result = iterator->get_HasCurrentHeader(&more);
  while (SUCCEEDED(result) && more) {
    if (auto read = readHeader(iterator.get(), headers); !read) return read.error();
    result = iterator->MoveNext(&more);
  }
  // The loop also ends when the iterator fails. Without this check, a list cut short would pass
  // for a complete one.
  if (FAILED(result)) return runtimeError("headers", result);
  return std::move(headers).take();
}

// The handler is borrowed, not owned; it is called before the event handler returns.
struct ConvertedRequest {
  const SchemeHandler* handler = nullptr;
  SchemeRequest record;
};

// Address first: a request on none of the view's schemes costs nothing more.
Result<ConvertedRequest> convert(ICoreWebView2WebResourceRequestedEventArgs* args,
                                 const InterceptedSchemes& schemes, const SharedUiThread& ui) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (const HRESULT result = args->get_Request(request.put()); FAILED(result)) {
    return runtimeError("details", result);
  }
  auto match = readAddress(request.get(), schemes);
  if (!match) return match.error();
  auto method = readMethod(request.get());
  if (!method) return method.error();
  auto headers = readHeaders(request.get());
  if (!headers) return headers.error();
  // Taken now, read only when the handler asks.
  ComPtr<IStream> content;
  if (const HRESULT result = request->get_Content(content.put()); FAILED(result)) {
    return runtimeError("body", result);
  }
  return ConvertedRequest{
      match->handler, SchemeRequest{std::move(*method), std::move(match->url), std::move(*headers),
                                    contentStreamBody(std::move(content), ui)}};
}

Result<ComPtr<IStream>> streamOver(const std::string& body) {
  // An empty body is a success with a null stream, so the response is made without content.
  if (body.empty()) return ComPtr<IStream>();
  // SHCreateMemStream takes its length as a UINT. Unchecked, a body of 4294967296 bytes would be
  // cast to 0.
  if (body.size() > std::numeric_limits<UINT>::max()) return Error{"the reply is too large"};
  // The stream gets its own copy of the bytes, so it may outlive `body`.
  auto stream = ComPtr<IStream>::adopt(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                                         static_cast<UINT>(body.size())));
  if (!stream) return Error{"cannot make a stream of the reply"};
  return stream;
}

HRESULT putReply(ICoreWebView2WebResourceRequestedEventArgs* args,
                 ICoreWebView2Environment* environment, const InterceptedReply& reply) {
  auto content = streamOver(reply.body);
  // The error's text is dropped here: the caller only asks whether the reply was taken.
  if (!content) return E_OUTOFMEMORY;
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const HRESULT made = environment->CreateWebResourceResponse(
      content->get(), reply.status, wideFromUtf8(reply.reason).c_str(),
      wideFromUtf8(reply.headerText).c_str(), response.put());
  if (FAILED(made)) return made;
  return args->put_Response(response.get());
}

// A request left without a response would go on to the network, where S.localhost is this
// computer; a reply the runtime will not take is replaced by a plain failure.
void answer(ICoreWebView2WebResourceRequestedEventArgs* args, ICoreWebView2Environment* environment,
            SchemeResponse response) {
  if (SUCCEEDED(putReply(args, environment, interceptedReplyOf(std::move(response))))) return;
  // This reply has no body, so it needs no stream. Its result is ignored because nothing is left
  // to fall back on.
  putReply(args, environment, InterceptedReply{500, "Internal Server Error", {}, {}});
}

SchemeResponse badRequest(std::string reason) {
  return SchemeResponse{400, "Bad Request", {{"Content-Type", "text/plain"}}, std::move(reason)};
}

// What a deferred answer needs; touched on the UI thread only.
struct PendingAnswer {
  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
  ComPtr<ICoreWebView2Environment> environment;
  // Null until the deferral is granted and, as the destructor relies on, after a move: a null
  // deferral means there is nothing to answer.
  ComPtr<ICoreWebView2Deferral> deferral;
  bool answered = false;

  PendingAnswer() = default;
  // The destructor below suppresses the implicit moves, and the object has to move into shared
  // ownership.
  PendingAnswer(PendingAnswer&&) = default;
  PendingAnswer& operator=(PendingAnswer&&) = default;
  // A handler that let its responder go without answering would leave the page's request
  // waiting for ever; it is answered as a failure instead. Runs on the UI thread.
  ~PendingAnswer() {
    // Moving copies `answered` as false, so only the null deferral keeps the moved-from object
    // from sending a 500 of its own.
    if (!answered && deferral) {
      finish(SchemeResponse{500, {}, {{"Content-Type", "text/plain"}}, "the shell gave no answer"});
    }
  }

  void finish(SchemeResponse response) {
    if (answered) return;
    // Set before answering, so that a second reply, or the destructor, finds the request settled.
    answered = true;
    answer(args.get(), environment.get(), std::move(response));
    // Must follow the answer: completing the deferral lets the runtime go on with whatever
    // response is set by then.
    deferral->Complete();
  }
};

// Copies of the responder share one PendingAnswer, so a reply through one makes later replies
// through the others do nothing.
SchemeResponder responderFor(std::shared_ptr<PendingAnswer> pending, SharedUiThread ui) {
  return [pending = std::move(pending), ui = std::move(ui)](SchemeResponse response) {
    if (ui->isCurrent()) {
      pending->finish(std::move(response));
      return;
    }
    // The task holds its own share of `pending`, which therefore survives until the task runs even
    // if the handler has dropped the responder.
    ui->post([pending, response = std::move(response)]() mutable {
      pending->finish(std::move(response));
    });
  };
}

}  // namespace

std::vector<std::wstring> webResourceFilters(const InterceptedSchemes& schemes) {
  std::vector<std::wstring> filters;
  for (const auto& pattern : schemes.filterPatterns()) filters.push_back(wideFromUtf8(pattern));
  return filters;
}

void handOverWebResourceRequest(ICoreWebView2WebResourceRequestedEventArgs* args,
                                ICoreWebView2Environment* environment, const std::string& viewLabel,
                                const InterceptedSchemes& schemes,
                                const UiThreadPoster& postToUiThread) {
  // Must be made here, on the UI thread: the handle records the current thread's id as the one to
  // return to.
  auto ui = std::make_shared<const UiThreadHandle>(postToUiThread);
  auto converted = convert(args, schemes, ui);
  if (!converted) {
    // No deferral exists yet, so the response is set directly while the event is still being
    // handled.
    answer(args, environment, badRequest(converted.error().message));
    return;
  }
  // Deferred even when the handler answers at once: which it does is not known in advance, and
  // completing within the event is allowed.
  PendingAnswer pending;
  // On failure `pending` still has no deferral, so its destructor stays silent and the 500 below
  // is the only answer.
  if (const HRESULT result = args->GetDeferral(pending.deferral.put()); FAILED(result)) {
    answer(args, environment,
           SchemeResponse{
               500,
               {},
               {{"Content-Type", "text/plain"}},
               "cannot defer the request: " + systemErrorText(static_cast<std::uint32_t>(result))});
    return;
  }
  // The caller's pointers are bare; references are taken because the reply may come after the
  // event has returned.
  pending.args = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::retain(args);
  pending.environment = ComPtr<ICoreWebView2Environment>::retain(environment);
  // From here the responder owns the pending answer; the local one is left empty.
  SchemeResponder respond = responderFor(keptForUiThread(std::move(pending), ui), ui);
  (*converted->handler)(viewLabel, std::move(converted->record), std::move(respond));
}

}  // namespace marovel
