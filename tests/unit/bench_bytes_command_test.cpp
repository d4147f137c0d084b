/*
 * Checks how the bench command turns a JSON body into a size and a channel id, and how it shares a
 * view's room for parked channel data. The first test calls the reader alone; the second runs the
 * whole module against a queue filled almost to its limit, so that one byte decides between
 * refusal and service.
 */
#include "hooks/bench_bytes_command.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/recording_shell_platform.h"

namespace marovel {
namespace {

// The size is good from 0 to 67108864 inclusive, and one more is refused. The row with 4294967296
// guards against narrowing: cut to 32 bits it would become 0 and pass.
TEST(BenchBytesCommand, ReadsSizeAndChannelAndRefusesWhatItCannotServe) {
  const struct {
    const char* body;
    bool accepted;
    std::size_t size;
    std::uint32_t channelId;
  } cases[] = {
      {R"({"size": 10000000, "onBytes": "__CHANNEL__:7"})", true, 10000000, 7},
      {R"({"size": 0, "onBytes": "__CHANNEL__:0"})", true, 0, 0},
      {R"({"size": 67108864, "onBytes": "__CHANNEL__:1"})", true, kMaxBenchBytes, 1},
      {R"({"size": 67108865, "onBytes": "__CHANNEL__:1"})", false, 0, 0},
      {R"({"size": 4294967296, "onBytes": "__CHANNEL__:1"})", false, 0, 0},
      {R"({"size": -1, "onBytes": "__CHANNEL__:1"})", false, 0, 0},
      {R"({"size": "10", "onBytes": "__CHANNEL__:1"})", false, 0, 0},
      {R"({"onBytes": "__CHANNEL__:1"})", false, 0, 0},
      {R"({"size": 10})", false, 0, 0},
      {R"({"size": 10, "onBytes": "__CHANNEL__:x"})", false, 0, 0},
      {R"([10, "__CHANNEL__:1"])", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto request = readBenchBytesRequest(InvokeBody{nlohmann::json::parse(c.body)});
    ASSERT_EQ(request.ok(), c.accepted) << (request ? "" : request.error().message);
    // A refused row has no value to look at, so the size and channel in its table entry are
    // fillers.
    if (!request) continue;
    EXPECT_EQ(request->size, c.size);
    EXPECT_EQ(request->channelId, c.channelId);
  }
}

// A view with the most it may have waiting is refused before the block is made, and the page
// learns why from the call itself.
TEST(BenchBytesCommand, AFullViewRefusesTheCallBeforeTheBlockIsMade) {
  testing::RecordingShellPlatform platform;
  auto queue = std::make_shared<ChannelDataQueue>();
  const Module module = makeBenchModule(platform, queue);
  // Leaves exactly 1024 bytes free for the view, which is what makes 1025 fail and 1024 succeed
  // below.
  auto held = queue->reserve("main", kMaxParkedBytesPerView - 1024);
  ASSERT_TRUE(held.ok());
  // The responder writes to a local by reference, so this helper suits a command that answers
  // before run returns; a later answer would write to a variable that no longer exists.
  const auto run = [&](std::uint32_t size) {
    std::optional<InvokeResponse> answer;
    module.run(CommandCall{"bytes",
                           nlohmann::json{{"size", size}, {"onBytes", "__CHANNEL__:3"}},
                           {},
                           "main",
                           "main",
                           InvokeResponder([&](InvokeResponse r) { answer = std::move(r); })});
    return answer;
  };
  const auto refused = run(1025);
  ASSERT_TRUE(refused && std::holds_alternative<InvokeFailure>(*refused));
  EXPECT_TRUE(std::get<InvokeFailure>(*refused).value.get<std::string>().starts_with(
      "the channel data of view `main` is full"));
  // The refused call must leave nothing parked. After the served one the count is 1: its block
  // waits in the queue while the call itself is answered with JSON.
  EXPECT_EQ(queue->parkedCount(), 0u);
  const auto served = run(1024);
  ASSERT_TRUE(served && std::holds_alternative<InvokeSuccessJson>(*served));
  EXPECT_EQ(queue->parkedCount(), 1u);
}

}  // namespace
}  // namespace marovel
