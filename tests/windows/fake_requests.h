/*
 * The fakes answer from plain values a test sets up, and keep what they are told in public fields
 * the test reads back. A PageRequest moves into a FakeRequest, its headers go on to a FakeHeaders,
 * and FakeArguments hands that request out and takes the response and the completion. Strings
 * handed out are fresh COM task memory for the caller to free, and interface pointers carry a
 * reference the caller must release.
 */
#pragma once

// Fakes of the runtime's objects around one intercepted request: the request as the page made
// it, its arguments (which hand out themselves as the deferral) and the response made for it.
#include "win/webview2_api.h"

#include <gtest/gtest.h>
#include <shlwapi.h>
#include <webview2_fakes.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "win/com_ptr.h"

namespace marovel::request_fakes {

using fakes::makeFake;
using fakes::NotImplemented;
using WideHeaders = std::vector<std::pair<std::wstring, std::wstring>>;

// The block comes from CoTaskMemAlloc because a caller of these interfaces frees it with
// CoTaskMemFree. The extra element carries the terminator: L"GET" takes 4 elements, 8 bytes on
// Windows.
inline LPWSTR runtimeCopy(const std::wstring& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
  return copy;
}

// SHCreateMemStream copies the bytes, so the string may go away afterwards; adopt takes over the
// one reference it returns without adding another.
inline ComPtr<IStream> memoryStream(const std::string& bytes) {
  return ComPtr<IStream>::adopt(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                                  static_cast<UINT>(bytes.size())));
}

// Where the stream's next read would start: 0 while nothing has been read.
inline ULONGLONG positionOf(IStream* stream) {
  ULARGE_INTEGER position{};
  EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position), S_OK);
  return position.QuadPart;
}

// Reads from the current position and leaves the stream at its end, so a second call gives nothing
// and positionOf has to be asked first. 5000 bytes in a memoryStream come as 4096, 904 and then 0,
// which ends the loop; a failing read ends it too.
inline std::string everythingIn(IStream* stream) {
  std::string bytes;
  if (stream == nullptr) return bytes;
  char part[4096];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(part, sizeof part, &read)) && read > 0) bytes.append(part, read);
  return bytes;
}

// Borrows the header list and the counter from the FakeHeaders that made it, without a reference
// to that object, so the collection has to outlive the iterator.
class FakeHeaderIterator : public NotImplemented<ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  FakeHeaderIterator(const WideHeaders& headers, int* handedOut)
      : headers_(headers), handedOut_(handedOut) {}

  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    if (next_ >= headers_.size()) return E_INVALIDARG;
    // Counted here and not in MoveNext, so the total is of headers read, and reading the same one
    // twice counts twice.
    ++*handedOut_;
    *name = runtimeCopy(headers_[next_].first);
    *value = runtimeCopy(headers_[next_].second);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
    *has = next_ < headers_.size() ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
    ++next_;
    return get_HasCurrentHeader(has);
  }

 private:
  const WideHeaders& headers_;
  int* handedOut_;
  std::size_t next_ = 0;
};

class FakeHeaders : public NotImplemented<ICoreWebView2HttpRequestHeaders> {
 public:
  explicit FakeHeaders(WideHeaders headers) : headers_(std::move(headers)) {}

  HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override {
    const auto iterator = makeFake<FakeHeaderIterator>(headers_, &handedOut);
    iterator->AddRef();
    *value = iterator.get();
    return S_OK;
  }

  int handedOut = 0;  // headers the runtime was asked for

 private:
  WideHeaders headers_;
};

// The request as the page made it.
struct PageRequest {
  std::wstring uri;
  std::wstring method;
  WideHeaders headers;
  ComPtr<IStream> content;  // null without a body
};

class FakeRequest : public NotImplemented<ICoreWebView2WebResourceRequest> {
 public:
  explicit FakeRequest(PageRequest page)
      : page_(std::move(page)), headers(makeFake<FakeHeaders>(std::move(page_.headers))) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = runtimeCopy(page_.uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    *method = runtimeCopy(page_.method);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** value) override {
    headers->AddRef();
    *value = headers.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** value) override {
    // The page's own stream is handed out, not a copy, so what a reader consumes shows in
    // positionOf(content()).
    if (page_.content) page_.content->AddRef();
    *value = page_.content.get();
    return S_OK;
  }
  IStream* content() const { return page_.content.get(); }

 private:
  // Has to stay declared before headers: members are initialised in that order, and headers is
  // built from page_.headers, which is left moved-from.
  PageRequest page_;

 public:
  ComPtr<FakeHeaders> headers;
};

// What the runtime was handed to make a response of.
struct MadeResponse {
  int status = 0;
  std::wstring reason;
  std::wstring headers;
  ComPtr<IStream> content;
};

class FakeResponse : public NotImplemented<ICoreWebView2WebResourceResponse> {
 public:
  explicit FakeResponse(MadeResponse what) : made(std::move(what)) {}
  MadeResponse made;
};

// The runtime's event arguments, which hand out themselves as the deferral.
class FakeArguments
    : public NotImplemented<ICoreWebView2WebResourceRequestedEventArgs2, ICoreWebView2Deferral> {
 public:
  explicit FakeArguments(ComPtr<FakeRequest> page) : request(std::move(page)) {}

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** value) override {
    request->AddRef();
    *value = request.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
    value->AddRef();
    response = ComPtr<ICoreWebView2WebResourceResponse>::adopt(value);
    responseThread = GetCurrentThreadId();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    ++deferrals;
    // The deferral is this same object, so the caller's Release of it needs a reference of its
    // own.
    AddRef();
    *deferral = this;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Complete() override {
    ++completions;
    completionThread = GetCurrentThreadId();
    return S_OK;
  }

  // Needs a response already put, and one that is a FakeResponse, as the cast is unchecked. The
  // pointer is good as long as response holds that object.
  const MadeResponse* sent() const {
    return &static_cast<const FakeResponse*>(response.get())->made;
  }

  ComPtr<FakeRequest> request;
  ComPtr<ICoreWebView2WebResourceResponse> response;
  DWORD responseThread = 0;
  int deferrals = 0;
  int completions = 0;
  DWORD completionThread = 0;
};

}  // namespace marovel::request_fakes
