/*
 * Runs the channel module's fetch command against a real ChannelDataQueue to check how a page
 * collects a body parked for it. The tests park bodies with store, pass an id in a request header
 * as view `main`, and look at the one answer given. The fixture and the module share the queue, so
 * a test can also see afterwards what a fetch left behind.
 */
#include "bridge/modules/channel_module.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

class ChannelModuleTest : public ::testing::Test {
 protected:
  // Runs `fetch` with the given headers and returns the one answer it gave.
  InvokeResponse fetch(HeaderList headers) {
    // The responder fills this local by reference, so the module has to answer before run returns.
    std::vector<InvokeResponse> answers;
    InvokeResponder responder([&](InvokeResponse r) { answers.push_back(std::move(r)); });
    module.run(CommandCall{"fetch", nlohmann::json(nullptr), std::move(headers), "main", "main",
                           responder});
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? InvokeResponse{InvokeFailure{"no answer"}} : std::move(answers[0]);
  }

  // A success turns into a text that matches no expected failure, so a wrong answer shows up as a
  // failed comparison and not as a null dereference.
  static nlohmann::json failureOf(const InvokeResponse& response) {
    const auto* failure = std::get_if<InvokeFailure>(&response);
    return failure ? failure->value : nlohmann::json("not a failure");
  }

  // Must stay above `module`, whose initializer uses it; members are built in order of
  // declaration.
  std::shared_ptr<ChannelDataQueue> queue = std::make_shared<ChannelDataQueue>();
  Module module = makeChannelModule(queue);
};

TEST_F(ChannelModuleTest, IsTheChannelModuleWithFetchOnly) {
  EXPECT_EQ(module.name, "__SHELL_CHANNEL__");
  EXPECT_EQ(module.commands, std::vector<std::string>{"fetch"});
  EXPECT_FALSE(module.pageScript);
  EXPECT_FALSE(module.setup);
}

TEST_F(ChannelModuleTest, AnswersWithTheParkedBodyUnchangedAndOnlyOnce) {
  const auto jsonId = queue->store("main", ChannelJson{R"({"rows":[1,2,3]})"}).value();
  // The length is given because the body starts with a zero byte, where a plain C string would
  // end.
  const auto bytesId = queue->store("main", RawBytes{std::string("\x00\x01\xfe", 3)}).value();
  const auto otherId = queue->store("other", ChannelJson{"[0]"}).value();

  const auto json = fetch({{"Shell-Channel-Id", std::to_string(jsonId)}});
  ASSERT_TRUE(std::holds_alternative<InvokeSuccessJson>(json));
  EXPECT_EQ(std::get<InvokeSuccessJson>(json).jsonText, R"({"rows":[1,2,3]})");

  // The header name is in lower case here and in mixed case above; both must be found.
  const auto bytes = fetch({{"shell-channel-id", std::to_string(bytesId)}});
  ASSERT_TRUE(std::holds_alternative<InvokeSuccessBytes>(bytes));
  EXPECT_EQ(std::get<InvokeSuccessBytes>(bytes).bytes, std::string("\x00\x01\xfe", 3));

  EXPECT_EQ(failureOf(fetch({{"Shell-Channel-Id", std::to_string(jsonId)}})), "data not found");
  // Another view's data is not this view's to fetch.
  EXPECT_EQ(failureOf(fetch({{"Shell-Channel-Id", std::to_string(otherId)}})), "data not found");
}

TEST_F(ChannelModuleTest, RefusesAMissingOrUnreadableId) {
  // The first id of a new queue is 0, so this body is what a badly read header would hit:
  // 4294967296 cut to 32 bits is 0, and so is "-0" read as a signed number. The largest u32 is a
  // readable id, so it fails later, at the lookup.
  ASSERT_TRUE(queue->store("main", ChannelJson{"1"}).ok());
  struct Case {
    const char* description;
    HeaderList headers;
    const char* failure;
  };
  const Case cases[] = {
      {"no header", {}, "missing channel id header"},
      {"other header only", {{"Shell-Callback", "0"}}, "missing channel id header"},
      {"empty value", {{"Shell-Channel-Id", ""}}, "missing channel id header"},
      {"not a number", {{"Shell-Channel-Id", "zero"}}, "missing channel id header"},
      {"negative", {{"Shell-Channel-Id", "-0"}}, "missing channel id header"},
      {"above u32", {{"Shell-Channel-Id", "4294967296"}}, "missing channel id header"},
      {"never stored", {{"Shell-Channel-Id", "4294967295"}}, "data not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(failureOf(fetch(c.headers)), c.failure);
  }
  // Still there, so none of the refused calls took it.
  EXPECT_TRUE(queue->take("main", 0));
}

}  // namespace
}  // namespace marovel
