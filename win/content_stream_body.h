#pragma once

#include "win/webview2_api.h"

#include <cstddef>
#include <memory>
#include <string>

#include "base/result.h"
#include "base/scheme_request.h"
#include "win/com_ptr.h"
#include "win/ui_thread_bound.h"

namespace marovel {

// An intercepted request's content stream as the core's lazily read body. Nothing is read until
// the handler asks, and then no more than it asks for. The stream is WebView2's and is read on
// the UI thread only: a read asked for on another thread is handed to the UI thread, and the
// asking thread waits for it. The UI thread never waits for a worker here, so this cannot
// deadlock; a read the UI thread drops unrun (its window gone) fails instead of waiting on.
// UI thread; `stream` may be null, for a request without a body.
SchemeBody contentStreamBody(ComPtr<IStream> stream, std::shared_ptr<const UiThreadHandle> ui);

// Reads on into `into` until it holds `upTo` bytes or the stream ends. UI thread.
Result<void> readContentStream(IStream* stream, std::string& into, std::size_t upTo);

}  // namespace marovel
