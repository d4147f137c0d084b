/*
 * Checks how messages reach a page callback and how bodies too large for a script wait to be
 * fetched. Below a size limit a message is evaluated as a script at once; from the limit on, its
 * body is stored in ChannelDataQueue for the view, and the script makes the page fetch it by id.
 * ChannelTest drives both paths with a recording platform and a queue it can look into. The
 * queue's own tests cover ids, the separation of views, the limits per view and room reserved
 * before a body exists. The last test reads the text by which a page names a channel.
 */
#include "bridge/channels/channel.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "bridge/page_scripts/callback_expressions.h"
#include "bridge/wire/bridge_names.h"
#include "tests/support/recording_shell_platform.h"

namespace marovel {
namespace {

// Builds the script expected for a parked body: it invokes the fetch command with the id in a
// header and hands the response to callback 7, the id used by the tests that call this.
// `delivered` is the expression passed to the callback, either the bare response or an object that
// adds an index.
std::string fetchScript(std::uint32_t dataId, std::string_view delivered) {
  return "window.__SHELL_INTERNALS__.invoke('" + std::string(kChannelFetchCommand) +
         "', null, { headers: { 'Shell-Channel-Id': '" + std::to_string(dataId) +
         "' } }).then((response) => " + runCallbackCall(7, delivered) + ").catch(console.error)";
}

// A JSON string literal of exactly `size` bytes.
std::string jsonTextOfSize(std::size_t size) { return "\"" + std::string(size - 2, 'x') + "\""; }

class ChannelTest : public ::testing::Test {
 protected:
  // Declared before `target`, which keeps a pointer to it, so it is built first and destroyed
  // last.
  testing::RecordingShellPlatform platform;
  std::shared_ptr<ChannelDataQueue> queue = std::make_shared<ChannelDataQueue>();
  ChannelTarget target{&platform, queue, "main"};
};

TEST_F(ChannelTest, CallbackChannelEvaluatesSmallMessagesDirectly) {
  sendOnCallbackChannel(target, 7, ChannelJson{R"({"a":[1,2]})"});
  // The explicit length keeps the leading zero byte, and \xff has to appear as 255.
  sendOnCallbackChannel(target, 7, RawBytes{std::string("\x00\xff\n", 3)});
  sendOnCallbackChannel(target, 7, RawBytes{});
  EXPECT_EQ(platform.scripts(),
            (std::vector<std::string>{
                R"(window.__SHELL_INTERNALS__.runCallback(7, {"a":[1,2]}))",
                "window.__SHELL_INTERNALS__.runCallback(7, new Uint8Array([0,255,10]).buffer)",
                "window.__SHELL_INTERNALS__.runCallback(7, new Uint8Array([]).buffer)",
            }));
  for (const auto& evaluation : platform.evaluations) EXPECT_EQ(evaluation.viewLabel, "main");
  // The first parked body would have id 0, so this shows that nothing was stored.
  EXPECT_FALSE(queue->take("main", 0));
}

TEST_F(ChannelTest, CallbackChannelParksMessagesAtTheThresholds) {
  struct Case {
    const char* description;
    ChannelBody message;
    bool parked;
  };
  // Parking starts exactly at 8192 bytes of JSON text, its two quotes included, and at 1024 raw
  // bytes.
  const Case cases[] = {
      {"JSON of 8191 bytes", ChannelJson{jsonTextOfSize(8191)}, false},
      {"JSON of 8192 bytes", ChannelJson{jsonTextOfSize(8192)}, true},
      {"bytes: 1023", RawBytes{std::string(1023, 'b')}, false},
      {"bytes: 1024", RawBytes{std::string(1024, 'b')}, true},
  };
  // Ids are used up by parked messages only, so the JSON case takes 0 and the bytes case takes 1,
  // whatever was sent directly in between.
  std::uint32_t nextDataId = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    platform.evaluations.clear();
    sendOnCallbackChannel(target, 7, c.message);
    ASSERT_EQ(platform.scripts().size(), 1u);
    if (c.parked) {
      EXPECT_EQ(platform.scripts()[0], fetchScript(nextDataId, "response"));
      EXPECT_EQ(queue->take("main", nextDataId), c.message);
      ++nextDataId;
    } else {
      EXPECT_TRUE(platform.scripts()[0].starts_with("window.__SHELL_INTERNALS__.runCallback(7, "));
    }
  }
}

TEST_F(ChannelTest, PageChannelNumbersMessagesAndEndsWithTheNextIndex) {
  {
    // Copies share one counter, so sends through either object are numbered 0, 1 and 2 in call
    // order, and the parked message takes its number like the others. The inner scope destroys
    // both objects before the scripts are compared; only one end message comes of it, with the
    // next index, 3.
    PageChannel channel(target, 7);
    const PageChannel copy = channel;
    channel.send(ChannelJson{"1"});
    copy.send(RawBytes{"\x01"});
    channel.send(ChannelJson{jsonTextOfSize(8192)});
    EXPECT_EQ(copy.callbackId(), 7u);
  }
  EXPECT_EQ(platform.scripts(),
            (std::vector<std::string>{
                "window.__SHELL_INTERNALS__.runCallback(7, { message: 1, index: 0 })",
                "window.__SHELL_INTERNALS__.runCallback(7, { message: new "
                "Uint8Array([1]).buffer, index: 1 })",
                fetchScript(0, "{ message: response, index: 2 }"),
                "window.__SHELL_INTERNALS__.runCallback(7, { end: true, index: 3 })",
            }));
}

TEST_F(ChannelTest, AFullQueueIsReportedInThePageConsole) {
  // One-byte bodies reach the message limit long before the byte limit.
  for (std::size_t i = 0; i < kMaxParkedBodiesPerView; ++i) {
    ASSERT_TRUE(queue->store("main", RawBytes{"x"}).ok());
  }
  // At 2048 bytes this message must be parked, and with no place left the page gets a console
  // error in place of the callback.
  sendOnCallbackChannel(target, 7, RawBytes{std::string(2048, 'b')});
  ASSERT_EQ(platform.scripts().size(), 1u);
  EXPECT_TRUE(
      platform.scripts()[0].starts_with("console.error(\"the channel data of view `main` "
                                        "is full"));
}

// The callback is told of the end even when nothing was sent; index 0 then means that no message
// came before it.
TEST_F(ChannelTest, UnusedPageChannelEndsAtIndexZero) {
  { PageChannel channel(target, 9); }
  EXPECT_EQ(platform.scripts(), std::vector<std::string>{
                                    "window.__SHELL_INTERNALS__.runCallback(9, { end: true, index: "
                                    "0 })"});
}

TEST(ChannelDataQueue, IssuesIdsFromZeroAndHandsEachBodyOutOnce) {
  ChannelDataQueue queue;
  EXPECT_EQ(queue.store("main", ChannelJson{"[1]"}).value(), 0u);
  EXPECT_EQ(queue.store("main", RawBytes{"ab"}).value(), 1u);
  EXPECT_EQ(queue.store("main", ChannelJson{"[3]"}).value(), 2u);
  // Bodies may be taken in any order. A second take of the same id finds nothing, and the store at
  // the end gets 3, so ids that were handed out are not used again.
  EXPECT_EQ(queue.take("main", 1), ChannelBody{RawBytes{"ab"}});
  EXPECT_FALSE(queue.take("main", 1));
  EXPECT_EQ(queue.take("main", 0), ChannelBody{ChannelJson{"[1]"}});
  EXPECT_FALSE(queue.take("main", 7));
  EXPECT_EQ(queue.store("main", ChannelJson{"[4]"}).value(), 3u);
}

TEST(ChannelDataQueue, DataBelongsToTheViewItWasSentTo) {
  ChannelDataQueue queue;
  const auto mine = queue.store("main", ChannelJson{"[1]"}).value();
  const auto theirs = queue.store("other", ChannelJson{"[2]"}).value();
  // Asking with the wrong view fails without removing the body, since `main` can still take its
  // own below.
  EXPECT_FALSE(queue.take("other", mine));
  EXPECT_FALSE(queue.take("main", theirs));
  queue.dropView("other");  // its document changed: what it was sent goes with it
  EXPECT_FALSE(queue.take("other", theirs));
  EXPECT_EQ(queue.take("main", mine), ChannelBody{ChannelJson{"[1]"}});
  EXPECT_EQ(queue.parkedCount(), 0u);
}

TEST(ChannelDataQueue, AViewThatNeverFetchesIsBounded) {
  ChannelDataQueue queue;
  for (std::size_t i = 0; i < kMaxParkedBodiesPerView; ++i) {
    ASSERT_TRUE(queue.store("main", RawBytes{"x"}).ok());
  }
  auto refused = queue.store("main", RawBytes{"x"});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "the channel data of view `main` is full: at most 1024 messages or 134217728 bytes "
            "may wait to be fetched");
  // Other views are not held back by it, and fetching makes room again.
  EXPECT_TRUE(queue.store("other", RawBytes{"x"}).ok());
  // Id 0 is the first body stored by the loop; taking it frees one of the 1024 places.
  EXPECT_TRUE(queue.take("main", 0));
  EXPECT_TRUE(queue.store("main", RawBytes{"x"}).ok());
  // Bytes count as well as messages.
  ChannelDataQueue bytes;
  // One byte below the limit, 2 more are refused and 1 more fits exactly. The refused body must
  // leave the count untouched, or the last store would fail.
  ASSERT_TRUE(bytes.store("main", RawBytes{std::string(kMaxParkedBytesPerView - 1, 'b')}).ok());
  EXPECT_FALSE(bytes.store("main", RawBytes{"bb"}).ok());
  EXPECT_TRUE(bytes.store("main", RawBytes{"b"}).ok());
}

TEST(ChannelDataQueue, RoomIsJudgedBeforeTheBodyExistsAndCountedOnce) {
  ChannelDataQueue queue;
  // Two halves of 67108864 bytes make up the whole limit of 134217728.
  constexpr std::size_t kHalf = kMaxParkedBytesPerView / 2;
  auto first = queue.reserve("main", kHalf);
  ASSERT_TRUE(first.ok());
  auto second = queue.reserve("main", kHalf);
  ASSERT_TRUE(second.ok());
  // Both halves are held, though nothing is parked yet: the view is full.
  EXPECT_EQ(queue.parkedCount(), 0u);
  EXPECT_FALSE(queue.reserve("main", 1).ok());
  EXPECT_FALSE(queue.store("main", RawBytes{"x"}).ok());
  EXPECT_TRUE(queue.reserve("other", kHalf).ok()) << "other views are not held back";

  // A body smaller than its room frees the rest; parked, it counts once at its own size.
  const auto parked = queue.store(std::move(*first), RawBytes{std::string(10, 'b')});
  ASSERT_TRUE(parked.ok());
  // The first body now counts 10 bytes and the second half is still reserved, so exactly kHalf -
  // 10 bytes are free. Had the body been counted on top of its room, this store would fail.
  EXPECT_TRUE(queue.store("main", RawBytes{std::string(kHalf - 10, 'b')}).ok());
  EXPECT_FALSE(queue.store("main", RawBytes{"x"}).ok());

  // Room let go unused is given back.
  { ChannelRoom unused = std::move(*second); }
  // The room was moved into `unused`, which gave it back when its block ended.
  EXPECT_TRUE(queue.reserve("main", kHalf).ok());
}

TEST(ChannelDataQueue, ABodyLargerThanItsRoomIsJudgedForTheDifference) {
  ChannelDataQueue queue;
  auto room = queue.reserve("main", 10);
  ASSERT_TRUE(room.ok());
  // With 10 bytes reserved, this leaves 5 free. The 16-byte body needs 6 more than its room and is
  // refused; afterwards its 10 bytes are free again, so 15 fit.
  ASSERT_TRUE(queue.store("main", RawBytes{std::string(kMaxParkedBytesPerView - 15, 'b')}).ok());
  auto tooLarge = queue.store(std::move(*room), RawBytes{std::string(16, 'b')});
  ASSERT_FALSE(tooLarge.ok());
  EXPECT_TRUE(tooLarge.error().message.starts_with("the channel data of view `main` is full"));
  // The refused body's room went back with it.
  EXPECT_TRUE(queue.store("main", RawBytes{std::string(15, 'b')}).ok());
}

TEST(ChannelDataQueue, RoomHeldAcrossADocumentChangeStaysCounted) {
  ChannelDataQueue queue;
  auto room = queue.reserve("main", kMaxParkedBytesPerView);
  ASSERT_TRUE(room.ok());
  // Dropping a view discards what is parked but not room a sender still holds, so the view stays
  // full. Storing the late body swaps the whole reservation for its 4 bytes, and only then is
  // there room for another.
  queue.dropView("main");
  EXPECT_FALSE(queue.store("main", RawBytes{"x"}).ok());
  ASSERT_TRUE(queue.store(std::move(*room), RawBytes{"late"}).ok());
  EXPECT_TRUE(queue.store("main", RawBytes{"x"}).ok());
  EXPECT_EQ(queue.parkedCount(), 2u);
}

TEST_F(ChannelTest, APageChannelTakesRoomOnlyForMessagesThatWouldBeParked) {
  const PageChannel channel(target, 7);
  // One byte under the direct limit goes straight into a script, so the call succeeds with room
  // that holds nothing.
  auto small = channel.roomForBytes(kChannelBytesDirectLimit - 1);
  ASSERT_TRUE(small.ok());
  EXPECT_FALSE(small->held());
  // Takes all the bytes the view may have, so even the smallest message that needs parking is
  // refused next.
  auto large = channel.roomForBytes(kMaxParkedBytesPerView);
  ASSERT_TRUE(large.ok());
  EXPECT_TRUE(large->held());
  auto refused = channel.roomForBytes(kChannelBytesDirectLimit);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().message.starts_with("the channel data of view `main` is full"));

  // The body is parked against the room passed along; without it the view would count as full and
  // the send would end in a console error.
  channel.send(RawBytes{std::string(2048, 'b')}, std::move(*large));
  ASSERT_EQ(platform.scripts().size(), 1u);
  EXPECT_EQ(platform.scripts()[0], fetchScript(0, "{ message: response, index: 0 }"));
  EXPECT_EQ(queue->take("main", 0), ChannelBody{RawBytes{std::string(2048, 'b')}});
}

TEST(ChannelDataQueue, ConcurrentStoresGetDistinctIds) {
  ChannelDataQueue queue;
  constexpr int kThreads = 4;
  constexpr int kPerThread = 200;
  // Sized before the threads start, so each thread appends to its own element and no lock is
  // needed here. Each view also gets just 200 bodies, well under its limit of 1024.
  std::vector<std::vector<std::uint32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string view = "view" + std::to_string(t);
      for (int i = 0; i < kPerThread; ++i) ids[t].push_back(queue.store(view, RawBytes{}).value());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::uint32_t> distinct;
  for (int t = 0; t < kThreads; ++t) {
    for (auto id : ids[t]) {
      distinct.insert(id);
      EXPECT_TRUE(queue.take("view" + std::to_string(t), id));
    }
  }
  // All 800 ids differ although they went to four views, so the views draw from one counter.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

TEST(ChannelArgument, AcceptsOnlyTheChannelPrefixAndADecimalU32) {
  struct Case {
    nlohmann::json value;
    std::optional<std::uint32_t> id;
    const char* shown;  // how the failure quotes the value
  };
  // Digits alone may follow the prefix. Leading zeros are accepted, so 007 is 7, but signs,
  // spaces, trailing letters and values above 4294967295 are not. A value that is not a string is
  // quoted in the error as its JSON text.
  const Case cases[] = {
      {"__CHANNEL__:0", 0u, nullptr},
      {"__CHANNEL__:3141592653", 3141592653u, nullptr},
      {"__CHANNEL__:4294967295", 4294967295u, nullptr},
      {"__CHANNEL__:007", 7u, nullptr},
      {"__CHANNEL__:4294967296", std::nullopt, "__CHANNEL__:4294967296"},
      {"__CHANNEL__:", std::nullopt, "__CHANNEL__:"},
      {"__CHANNEL__:-1", std::nullopt, "__CHANNEL__:-1"},
      {"__CHANNEL__:+1", std::nullopt, "__CHANNEL__:+1"},
      {"__CHANNEL__:1x", std::nullopt, "__CHANNEL__:1x"},
      {"__CHANNEL__: 1", std::nullopt, "__CHANNEL__: 1"},
      {"__channel__:1", std::nullopt, "__channel__:1"},
      {" __CHANNEL__:1", std::nullopt, " __CHANNEL__:1"},
      {"", std::nullopt, ""},
      {5, std::nullopt, "5"},
      {nullptr, std::nullopt, "null"},
      {nlohmann::json{{"id", 1}}, std::nullopt, R"({"id":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    const auto result = readChannelArgument(c.value);
    if (c.id) {
      // The message is evaluated only if the check fails, which is when there is an error to read.
      ASSERT_TRUE(result.ok()) << result.error().message;
      EXPECT_EQ(*result, *c.id);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message, "invalid channel value `" + std::string(c.shown) +
                                            "`, expected a string in the `__CHANNEL__:ID` format");
    }
  }
}

}  // namespace
}  // namespace marovel
