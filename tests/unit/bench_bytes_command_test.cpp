#include "hooks/bench_bytes_command.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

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
    if (!request) continue;
    EXPECT_EQ(request->size, c.size);
    EXPECT_EQ(request->channelId, c.channelId);
  }
}

}  // namespace
}  // namespace marovel
