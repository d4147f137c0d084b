// The hand-over of intercepted requests between WebView2 and the scheme handlers, against fakes
// of the runtime's objects, with a UI thread the test itself runs.

#include "win/web_resource_conversion.h"

#include <gtest/gtest.h>
#include <webview2_fakes.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/windows/fake_requests.h"
#include "win/wide_text.h"

namespace marovel {
namespace {

using fakes::makeFake;
using fakes::NotImplemented;
using request_fakes::everythingIn;
using request_fakes::FakeArguments;
using request_fakes::FakeRequest;
using request_fakes::FakeResponse;
using request_fakes::MadeResponse;
using request_fakes::memoryStream;
using request_fakes::PageRequest;
using request_fakes::positionOf;
using request_fakes::WideHeaders;

// Keeps the status, reason, headers and content it is given in a FakeResponse, so that tests can
// compare them afterwards.
class FakeEnvironment : public NotImplemented<ICoreWebView2Environment15> {
 public:
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override {
    // The caller keeps its own reference to the stream, so one is added here for the adopting
    // pointer to take over. A response without a body comes with a null stream.
    if (content != nullptr) content->AddRef();
    auto made = makeFake<FakeResponse>(
        MadeResponse{status, reason, headers, ComPtr<IStream>::adopt(content)});
    // This reference is the caller's, as COM asks of an out parameter; without it the response
    // would die with `made` on return.
    made->AddRef();
    *response = made.get();
    return S_OK;
  }
};

// The UI thread is the test's: tasks posted to it run only when the test runs them.
class TestUiThread {
 public:
  // The returned function may be called from a worker, hence the lock. It holds a pointer to this
  // object, which therefore has to outlive it.
  UiThreadPoster poster() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      changed_.notify_all();
    };
  }
  // Runs tasks until the queue is empty, including those a task posts itself. The lock is released
  // before each task runs, so posting from inside one does not deadlock. It does not wait for
  // tasks still to come.
  void runPosted() {
    while (auto task = take()) (*task)();
  }
  // Waits until a task is posted or a worker says it has finished; whether a task waits.
  bool waitForTaskOrFinishedWorker() {
    std::unique_lock lock(mutex_);
    // The finished flag ends the wait when a worker completes without posting; otherwise a failing
    // test would hang here.
    changed_.wait(lock, [&] { return !tasks_.empty() || workerFinished_; });
    return !tasks_.empty();
  }
  void workerFinished() {
    std::lock_guard lock(mutex_);
    // Not cleared again, so one object serves one such wait for a worker.
    workerFinished_ = true;
    changed_.notify_all();
  }

 private:
  // Moves the oldest task out under the lock and leaves running it to the caller; nullopt means
  // that the queue is empty.
  std::optional<std::function<void()>> take() {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return std::nullopt;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  bool workerFinished_ = false;
};

// A copy of what a handler was given, kept so that the checks can run after the request itself is
// gone.
struct Seen {
  std::string scheme;
  std::string viewLabel;
  std::string method;
  std::string url;
  HeaderList headers;
  std::string body;
};

// The default headers of a request. The last value is outside ASCII, so a wrong conversion to
// UTF-8 shows: each U+00E4 must arrive as the bytes C3 A4.
const WideHeaders kCallHeaders{{L"Origin", L"http://marovel.localhost"},
                               {L"Content-Type", L"application/json"},
                               {L"Shell-Invoke-Key", L"Hd5$xQ0v[7rM.Zw!k2Lp"},
                               {L"X-Greeting", L"Hyv\u00e4\u00e4 p\u00e4iv\u00e4\u00e4"}};

class WebResourceConversionTest : public testing::Test {
 protected:
  // An empty body is given as a null stream and not as a stream of no bytes.
  ComPtr<FakeArguments> request(std::wstring uri, std::string body = {},
                                WideHeaders headers = kCallHeaders, std::wstring method = L"POST") {
    return makeFake<FakeArguments>(
        makeFake<FakeRequest>(PageRequest{std::move(uri), std::move(method), std::move(headers),
                                          body.empty() ? ComPtr<IStream>() : memoryStream(body)}));
  }

  // Registers one handler for both schemes and makes the call the view would make. The schemes and
  // the queried pointers live only until this returns, so a reply that comes later has to manage
  // without them.
  void handOver(const ComPtr<FakeArguments>& args, SchemeHandler handler, bool https = false) {
    const InterceptedSchemes schemes({{"ipc", handler}, {"marovel", handler}}, https);
    const ComPtr<ICoreWebView2WebResourceRequestedEventArgs> seenByTheGlue =
        args.query<ICoreWebView2WebResourceRequestedEventArgs>();
    const ComPtr<ICoreWebView2Environment> environment =
        environment_.query<ICoreWebView2Environment>();
    handOverWebResourceRequest(seenByTheGlue.get(), environment.get(), "main", schemes,
                               ui_.poster());
  }

  // Records what reaches the handler, body read on the UI thread, and answers with `reply`.
  SchemeHandler recordingHandler(SchemeResponse reply) {
    return [this, reply](const std::string& viewLabel, SchemeRequest request,
                         SchemeResponder respond) {
      // The limit of 1 MiB is far above the bodies these tests record, so it does not come into
      // play.
      auto body = request.body.read(1024 * 1024);
      // The scheme is what stands before the first colon of the address. If the read fails, its
      // message is stored as the body, so the comparison that then fails shows why.
      seen_.push_back({request.url.substr(0, request.url.find(':')), viewLabel, request.method,
                       request.url, request.headers, body ? *body : body.error().message});
      respond(reply);
    };
  }

  TestUiThread ui_;
  ComPtr<FakeEnvironment> environment_ = makeFake<FakeEnvironment>();
  std::vector<Seen> seen_;
};

TEST_F(WebResourceConversionTest, BothWebSchemesReachTheHandlerAsTheCoreRecordAndBack) {
  struct Case {
    bool https;
    std::wstring uri;
    std::string url;
  };
  const Case cases[] = {
      {false, L"http://ipc.localhost/plugin%3Awindow%7Cset_title",
       "ipc://localhost/plugin%3Awindow%7Cset_title"},
      {true, L"https://marovel.localhost/index.html?v=2", "marovel://localhost/index.html?v=2"},
  };
  // The X-Injected value holds a line break that would turn into a Set-Cookie header of its own if
  // it were written out as it stands.
  const SchemeResponse reply{201,
                             "Made Here",
                             {{"Content-Type", "application/json"},
                              {"Access-Control-Allow-Origin", "*"},
                              {"X-Injected", "a\r\nSet-Cookie: taken=1"}},
                             R"({"ok":true})"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The fixture's record is shared by both cases, so it is emptied before each.
    seen_.clear();
    const auto args = request(c.uri, R"({"title":"Deals"})");
    handOver(args, recordingHandler(reply), c.https);

    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].viewLabel, "main");
    EXPECT_EQ(seen_[0].method, "POST");
    EXPECT_EQ(seen_[0].url, c.url);
    EXPECT_EQ(seen_[0].headers,
              (HeaderList{{"Origin", "http://marovel.localhost"},
                          {"Content-Type", "application/json"},
                          {"Shell-Invoke-Key", "Hd5$xQ0v[7rM.Zw!k2Lp"},
                          {"X-Greeting", "Hyv\xc3\xa4\xc3\xa4 p\xc3\xa4iv\xc3\xa4\xc3\xa4"}}));
    EXPECT_EQ(seen_[0].body, R"({"title":"Deals"})");

    ASSERT_TRUE(args->response);
    EXPECT_EQ(args->sent()->status, 201);
    EXPECT_EQ(args->sent()->reason, L"Made Here");
    // Headers are joined as "Name: value" with CRLF after each. X-Injected is missing altogether,
    // while the two headers before it remain.
    EXPECT_EQ(args->sent()->headers,
              L"Content-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n");
    EXPECT_EQ(everythingIn(args->sent()->content.get()), R"({"ok":true})");
    // Answered on the UI thread, so at once, through the deferral.
    EXPECT_EQ(args->deferrals, 1);
    EXPECT_EQ(args->completions, 1);
  }
}

TEST_F(WebResourceConversionTest, EachSchemeHasItsOwnHandler) {
  std::vector<std::string> reached;
  // The name is captured by value because the returned handler outlives this call; the list of
  // reached handlers is shared by reference.
  const auto handlerNamed = [&](std::string name) -> SchemeHandler {
    return [&, name](const std::string&, SchemeRequest, SchemeResponder respond) {
      reached.push_back(name);
      respond(SchemeResponse{});
    };
  };
  const InterceptedSchemes schemes(
      {{"ipc", handlerNamed("ipc")}, {"marovel", handlerNamed("marovel")}}, false);
  // The addresses come in the opposite order to the registrations, so a handler chosen by position
  // would show in the result.
  for (const wchar_t* uri : {L"http://marovel.localhost/", L"http://ipc.localhost/x"}) {
    const auto args = request(uri);
    handOverWebResourceRequest(args.query<ICoreWebView2WebResourceRequestedEventArgs>().get(),
                               environment_.query<ICoreWebView2Environment>().get(), "main",
                               schemes, ui_.poster());
  }
  EXPECT_EQ(reached, (std::vector<std::string>{"marovel", "ipc"}));
  // One filter per scheme, each covering all paths on that scheme's host; they start with http
  // because https was passed as false.
  EXPECT_EQ(webResourceFilters(schemes),
            (std::vector<std::wstring>{L"http://ipc.localhost/*", L"http://marovel.localhost/*"}));
}

TEST_F(WebResourceConversionTest, AReplyFromAnotherThreadCompletesOnTheUiThread) {
  const auto args = request(L"http://ipc.localhost/plugin%3Aecho%7Cecho", "[]");
  std::thread worker;
  // The responder moves into the worker, so the handler returns with the request still unanswered.
  handOver(args, [&](const std::string&, SchemeRequest, SchemeResponder respond) {
    worker = std::thread([respond = std::move(respond)] {
      respond(SchemeResponse{200, {}, {{"Content-Type", "text/plain"}}, "from a worker"});
    });
  });
  // Joining before the UI thread has run anything also shows that answering does not block on it:
  // the worker would otherwise hang here.
  worker.join();
  // The worker has answered; the runtime hears of it only once the UI thread runs.
  EXPECT_EQ(args->deferrals, 1);
  EXPECT_EQ(args->completions, 0);
  EXPECT_FALSE(args->response);

  ui_.runPosted();
  EXPECT_EQ(args->completions, 1);
  // Both setting the response and completing the deferral must happen on this thread, although the
  // answer was given on another.
  EXPECT_EQ(args->completionThread, GetCurrentThreadId());
  EXPECT_EQ(args->responseThread, GetCurrentThreadId());
  ASSERT_TRUE(args->response);
  EXPECT_EQ(args->sent()->status, 200);
  // The reply left its reason empty, so the standard text for 200 is filled in.
  EXPECT_EQ(args->sent()->reason, L"OK");
  EXPECT_EQ(everythingIn(args->sent()->content.get()), "from a worker");
}

TEST_F(WebResourceConversionTest, AHandlerThatLetsItsResponderGoUnansweredGetsThePageA500) {
  const auto args = request(L"http://ipc.localhost/plugin%3Aecho%7Cecho", "[]");
  // The responder is a parameter that is destroyed unused when the handler returns, and that is
  // what has to bring about the answer.
  handOver(args, [](const std::string&, SchemeRequest, SchemeResponder) {});
  // Lets an answer that was posted take effect; with an empty queue this returns at once.
  ui_.runPosted();
  EXPECT_EQ(args->completions, 1) << "the page's request is not left waiting";
  ASSERT_TRUE(args->response);
  EXPECT_EQ(args->sent()->status, 500);
}

TEST_F(WebResourceConversionTest, ABodyAskedForOnAWorkerIsReadOnTheUiThread) {
  const std::string body(200 * 1024, 'b');  // several parts of the read
  const auto args = request(L"http://ipc.localhost/plugin%3Aecho%7Cecho", body);
  IStream* content = args->request->content();
  std::thread worker;
  SchemeResponder respondLater;
  // Starts as an error, so a read that did not take place cannot pass for a successful one.
  Result<std::string> read = Error{"not read"};
  // The responder stays with the test while the request goes to the worker. That keeps the request
  // unanswered during the read and shows that a body can be read after its handler has returned.
  handOver(args, [&](const std::string&, SchemeRequest request, SchemeResponder respond) {
    respondLater = std::move(respond);
    worker = std::thread([&, request = std::move(request)] {
      read = request.body.read(1024 * 1024);
      // Comes after the read, so a worker that got the body on its own wakes the test instead of
      // leaving it waiting.
      ui_.workerFinished();
    });
  });
  // The worker waits for the UI thread, and nothing is read until the UI thread runs.
  const bool waiting = ui_.waitForTaskOrFinishedWorker();
  // Joins before the ASSERT, which returns on failure: destroying a std::thread that is still
  // joinable ends the whole process.
  if (!waiting) worker.join();
  ASSERT_TRUE(waiting) << "the worker read the body without the UI thread";
  EXPECT_EQ(positionOf(content), 0u);
  ui_.runPosted();
  // After the join the worker no longer writes to `read`, so the test may look at it without a
  // lock.
  worker.join();
  EXPECT_EQ(positionOf(content), body.size());
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(*read, body);
  // Answered on the test's own thread, so the deferral completes directly and no further runPosted
  // is needed.
  respondLater(SchemeResponse{});
  EXPECT_EQ(args->completions, 1);
}

TEST_F(WebResourceConversionTest, TheBodyIsNotReadWhenTheHandlerRefusesOnHeadersAlone) {
  const auto args =
      request(L"http://ipc.localhost/plugin%3Aecho%7Cecho", std::string(64 * 1024, '['));
  handOver(args, [](const std::string&, SchemeRequest request, SchemeResponder respond) {
    const std::string* key = findHeader(request.headers, "shell-invoke-key");
    // The default headers carry a different key, so this branch is taken and returns before the
    // body is touched.
    if (key == nullptr || *key != "the right key") {
      respond(failedLoadResponse());
      return;
    }
    respond(SchemeResponse{200, {}, {}, request.body.read(1024 * 1024).ok() ? "read" : ""});
  });
  // The stream has not moved from its start, although 64 KiB were there to read.
  EXPECT_EQ(positionOf(args->request->content()), 0u);
  ASSERT_TRUE(args->response);
  EXPECT_EQ(args->sent()->status, 403);
  EXPECT_EQ(args->sent()->headers, L"");
  // A reply with an empty body is made with no stream at all.
  EXPECT_FALSE(args->sent()->content);
  EXPECT_EQ(args->completions, 1);
}

TEST_F(WebResourceConversionTest, ABodyOverTheHandlersLimitGetsTheCoresLimitError) {
  constexpr std::size_t kLimit = 100 * 1024;
  struct Case {
    std::size_t size;
    bool taken;
  };
  // The limit itself is still allowed: 102400 bytes are taken and 102401 refused. Size 0 goes
  // through the null stream and must read as an empty string.
  const Case cases[] = {{0, true}, {kLimit, true}, {kLimit + 1, false}, {4 * kLimit, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Empty until the handler runs, which tells a handler that was not called from a read that
    // failed.
    std::optional<Result<std::string>> read;
    const auto args = request(L"http://ipc.localhost/upload", std::string(c.size, 'x'));
    handOver(args, [&](const std::string&, SchemeRequest request, SchemeResponder respond) {
      read = request.body.read(kLimit);
      respond(SchemeResponse{});
    });
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->ok(), c.taken);
    if (c.taken) {
      EXPECT_EQ(read->value(), std::string(c.size, 'x'));
    } else {
      EXPECT_EQ(read->error().message, bodyTooLargeError(kLimit).message);
      // Read no further than it takes to know.
      EXPECT_EQ(positionOf(args->request->content()), kLimit + 1);
    }
  }
}

TEST_F(WebResourceConversionTest, RequestsThatCannotBeConvertedGetA400AtOnce) {
  WideHeaders many;
  // Far more than the 128 allowed, so reading on to the end would show clearly in the count of
  // headers handed out.
  for (int i = 0; i < 1000; ++i) many.emplace_back(L"X-" + std::to_wstring(i), L"v");
  struct Case {
    const char* name;
    std::wstring uri;
    WideHeaders headers;
    std::wstring method;
    std::string reason;
    // The most headers that may be fetched before the refusal. It is 0 where the address or the
    // method decides, and 2 where the second header breaks the size limit.
    int mostHeadersRead;
  };
  // Each row breaks one rule. The long address has 21 + 71680 = 71701 characters, over 65536. The
  // https row fails because handOver registers the schemes for http here. The X-Other value would
  // read as a second header, Shell-Invoke-Key, once written out as text.
  const Case cases[] = {
      {"another host", L"http://ipc.example.com/x", kCallHeaders, L"POST",
       "the request's address is on none of the view's schemes", 0},
      {"another web scheme", L"https://ipc.localhost/x", kCallHeaders, L"POST",
       "the request's address is on none of the view's schemes", 0},
      {"an address too long", L"http://ipc.localhost/" + std::wstring(70 * 1024, L'a'),
       kCallHeaders, L"POST", "the request's address is longer than 65536 bytes", 0},
      {"too many headers", L"http://ipc.localhost/x", many, L"POST",
       "the request has more than 128 headers", 128},
      {"headers too large",
       L"http://ipc.localhost/x",
       {{L"Origin", L"http://marovel.localhost"}, {L"X-Big", std::wstring(70 * 1024, L'a')}},
       L"POST",
       "the request's headers are larger than 65536 bytes",
       2},
      {"a header that passes for two",
       L"http://ipc.localhost/x",
       {{L"X-Other", L"a\r\nShell-Invoke-Key: b"}},
       L"POST",
       "the request's X-Other header holds a line break or NUL",
       1},
      {"a method that is no token", L"http://ipc.localhost/x", kCallHeaders, L"PO ST",
       "the request's method is not a token", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool handled = false;
    const auto args = request(c.uri, "body", c.headers, c.method);
    handOver(args, [&](const std::string&, SchemeRequest, SchemeResponder respond) {
      handled = true;
      respond(SchemeResponse{});
    });
    EXPECT_FALSE(handled);
    ASSERT_TRUE(args->response);
    EXPECT_EQ(args->sent()->status, 400);
    EXPECT_EQ(args->sent()->reason, L"Bad Request");
    EXPECT_EQ(args->sent()->headers, L"Content-Type: text/plain\r\n");
    EXPECT_EQ(everythingIn(args->sent()->content.get()), c.reason);
    // The refusal is set during the call itself, so no deferral is taken.
    EXPECT_EQ(args->deferrals, 0);
    EXPECT_LE(args->request->headers->handedOut, c.mostHeadersRead);
    // The body is left alone too, since the request is refused before a handler could ask for it.
    EXPECT_EQ(positionOf(args->request->content()), 0u);
  }
}

}  // namespace
}  // namespace marovel
