#include "win/content_stream_body.h"

#include <algorithm>
#include <future>
#include <limits>
#include <utility>

#include "win/system_error.h"

namespace marovel {
namespace {

using SharedStream = std::shared_ptr<ComPtr<IStream>>;

// A read handed to the UI thread. Settled once: by the read, or, should the task die unrun, by
// its last copy going away.
class UiThreadRead {
 public:
  std::future<Result<void>> outcome() { return promise_.get_future(); }
  void settle(Result<void> result) {
    promise_.set_value(std::move(result));
    settled_ = true;
  }
  ~UiThreadRead() {
    if (!settled_) promise_.set_value(Error{"the view went away before the request body was read"});
  }

 private:
  std::promise<Result<void>> promise_;
  bool settled_ = false;
};

Result<void> readOnUiThread(const UiThreadHandle& ui, const SharedStream& stream, std::string& into,
                            std::size_t upTo) {
  auto read = std::make_shared<UiThreadRead>();
  std::future<Result<void>> outcome = read->outcome();
  // `into` stays alive: this thread waits below until the read has settled, after its last use.
  ui.post([read = std::move(read), stream, &into, upTo] {
    read->settle(readContentStream(stream->get(), into, upTo));
  });
  return outcome.get();
}

}  // namespace

SchemeBody contentStreamBody(ComPtr<IStream> stream, std::shared_ptr<const UiThreadHandle> ui) {
  if (!stream) return SchemeBody();
  SharedStream shared = keptForUiThread(std::move(stream), ui);
  return SchemeBody::fromSource([ui = std::move(ui), stream = std::move(shared)](
                                    std::string& into, std::size_t upTo) -> Result<void> {
    if (ui->isCurrent()) return readContentStream(stream->get(), into, upTo);
    return readOnUiThread(*ui, stream, into, upTo);
  });
}

Result<void> readContentStream(IStream* stream, std::string& into, std::size_t upTo) {
  // Parts grow with what has been read, as the GTK layer reads: a large body is copied out of
  // the stream about once, and a small one takes no more room than it needs.
  constexpr std::size_t kFirstPart = 4 * 1024;
  constexpr std::size_t kLargestPart = std::numeric_limits<ULONG>::max() / 2;
  while (into.size() < upTo) {
    const std::size_t had = into.size();
    const std::size_t part = std::min({upTo - had, std::max(kFirstPart, had), kLargestPart});
    into.resize(had + part);
    ULONG read = 0;
    const HRESULT result = stream->Read(into.data() + had, static_cast<ULONG>(part), &read);
    into.resize(had + std::min<std::size_t>(read, part));
    if (FAILED(result)) {
      return Error{"cannot read the request body: " +
                   systemErrorText(static_cast<std::uint32_t>(result))};
    }
    if (read < part) break;  // the stream has ended
  }
  return success();
}

}  // namespace marovel
