/*
 * Checks how a command's named arguments are read from its call body, and the error texts given
 * when that fails. The tests build CommandArguments from a command name and a body, JSON or raw
 * bytes, and ask for a key as a certain type. `required` treats a missing value as an error and
 * `optional` does not, while both refuse a value of the wrong type. A reader passed in by the
 * caller can add its own check and reason.
 */
#include "bridge/wire/command_arguments.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

using nlohmann::json;

TEST(CommandArguments, RequiredArgumentsFailWithThePageTexts) {
  struct Case {
    const char* name;
    InvokeBody body;
    const char* key;
    std::string expected;
  };
  // The first four cases have no value to convert, and their texts begin with "command". The
  // others found one and begin with "invalid args". There, a wrong kind of JSON value is an
  // invalid type, and an integer outside 0 to 4294967295 is an invalid value. Null counts as
  // present here, and a body that is not an object counts as lacking the key.
  const Case cases[] = {
      {"absent key", json{{"other", 1}}, "eventId",
       "command unlisten missing required key eventId"},
      {"body is not an object", json(nullptr), "eventId",
       "command unlisten missing required key eventId"},
      {"bytes body", RawBytes{"\x01"}, "eventId",
       "command unlisten expected a value for key eventId but the IPC call used a bytes payload"},
      {"argument without a name", json::object(), "",
       "command unlisten has an argument with no name with a non-optional value"},
      {"null value", json{{"eventId", nullptr}}, "eventId",
       "invalid args `eventId` for command `unlisten`: invalid type: null, expected u32"},
      {"negative", json{{"eventId", -1}}, "eventId",
       "invalid args `eventId` for command `unlisten`: invalid value: integer `-1`, expected u32"},
      {"above u32", json{{"eventId", 4294967296}}, "eventId",
       "invalid args `eventId` for command `unlisten`: invalid value: integer `4294967296`, "
       "expected u32"},
      {"fraction", json{{"eventId", 1.5}}, "eventId",
       "invalid args `eventId` for command `unlisten`: invalid type: number, expected u32"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const CommandArguments arguments("unlisten", testCase.body);
    auto value = arguments.required<std::uint32_t>(testCase.key);
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.error().message, testCase.expected);
  }
}

TEST(CommandArguments, ReadsValuesOfEachKind) {
  const InvokeBody body =
      json{{"label", "main"}, {"visible", true},   {"eventId", 4294967295u}, {"offset", -3},
           {"scale", 1.25},   {"payload", {1, 2}}, {"big", 9007199254740993}};
  const CommandArguments arguments("cmd", body);
  EXPECT_EQ(*arguments.required<std::string>("label"), "main");
  EXPECT_TRUE(*arguments.required<bool>("visible"));
  EXPECT_EQ(*arguments.required<std::uint32_t>("eventId"), 4294967295u);
  EXPECT_EQ(*arguments.required<std::int64_t>("offset"), -3);
  // This is 2^53 + 1, the first whole number a double cannot hold, so a reader that went through
  // double would return 9007199254740992.
  EXPECT_EQ(*arguments.required<std::int64_t>("big"), 9007199254740993);
  EXPECT_DOUBLE_EQ(*arguments.required<double>("scale"), 1.25);
  // An integer is accepted where a double is asked for; the u32 case above shows that a fraction
  // is not accepted as an integer.
  EXPECT_DOUBLE_EQ(*arguments.required<double>("offset"), -3.0);
  EXPECT_EQ(*arguments.required<json>("payload"), json({1, 2}));
  // A JSON body has no raw bytes, which is reported as null.
  EXPECT_EQ(arguments.bytes(), nullptr);
}

TEST(CommandArguments, OptionalArgumentsMayBeAbsentOrNull) {
  struct Case {
    const char* name;
    InvokeBody body;
    const char* key;
  };
  // The same situations that make `required` fail, null included, count here as no value.
  const Case cases[] = {
      {"absent", json::object(), "payload"},
      {"null", json{{"payload", nullptr}}, "payload"},
      {"bytes body", RawBytes{"x"}, "payload"},
      {"no name", json{{"", "x"}}, ""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const CommandArguments arguments("emit", testCase.body);
    auto value = arguments.optional<std::string>(testCase.key);
    // There are two layers: the read itself succeeds, and the optional inside it is empty.
    ASSERT_TRUE(value.ok()) << value.error().message;
    EXPECT_FALSE(value->has_value());
  }
  const InvokeBody present = json{{"payload", 5}};
  // Optional excuses absence only; a value that is present must still have the right type.
  auto wrongType = CommandArguments("emit", present).optional<std::string>("payload");
  ASSERT_FALSE(wrongType.ok());
  EXPECT_EQ(wrongType.error().message,
            "invalid args `payload` for command `emit`: invalid type: number, expected a string");
}

TEST(CommandArguments, OwnReaderSuppliesTheReason) {
  const InvokeBody body = json{{"event", "has space"}};
  const ArgumentReader<std::string> eventName = [](const json& value) -> Result<std::string> {
    auto text = readStringArgument(value);
    // `text` may already hold the stock reader's error, so it is tested before use and then
    // returned unchanged.
    if (text && text->find(' ') != std::string::npos) {
      return Error{"Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."};
    }
    return text;
  };
  auto value = CommandArguments("listen", body).required("event", eventName);
  ASSERT_FALSE(value.ok());
  // The reader gives just the reason; the argument and command names in front are added for it.
  EXPECT_EQ(value.error().message,
            "invalid args `event` for command `listen`: Event name must include only alphanumeric "
            "characters, `-`, `/`, `:` and `_`.");
}

TEST(CommandArguments, BytesBodyIsAvailableAsIs) {
  // The length is stated because the first byte is zero and would end a plain C string at once.
  const InvokeBody body = RawBytes{std::string("\x00\x01", 2)};
  const CommandArguments arguments("from_bytes", body);
  // Stops the test on null, since the next line dereferences the pointer.
  ASSERT_NE(arguments.bytes(), nullptr);
  EXPECT_EQ(arguments.bytes()->bytes, std::string("\x00\x01", 2));
}

}  // namespace
}  // namespace marovel
