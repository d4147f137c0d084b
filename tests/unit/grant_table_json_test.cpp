/*
 * Checks how a grant table is read from JSON: one test follows a good table into its allow and
 * deny maps, the other pins the message for input of the wrong shape.
 */
#include "bridge/gate/grant_table_json.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

using nlohmann::json;

TEST(GrantTableJson, ReadsLocalAndRemoteEntries) {
  auto table = grantTableFromJson(json::parse(R"({
    "allow": {"plugin:event|listen": [{"windows": ["main"]},
                                      {"remote": "http://localhost:*", "webviews": ["m*"]}]},
    "deny": {"plugin:window|destroy": [{"remote": "http://localhost:*"}]}
  })"));
  ASSERT_TRUE(table.ok()) << table.error().message;
  const auto& listen = table->allow.at("plugin:event|listen");
  ASSERT_EQ(listen.size(), 2u);
  // An entry without `remote` applies to local pages; with it, the entry is remote and keeps the
  // URL pattern as written, wildcard included.
  EXPECT_EQ(listen[0].context.kind, PageOrigin::Kind::Local);
  EXPECT_EQ(listen[0].windows, std::vector<std::string>{"main"});
  EXPECT_EQ(listen[1].context.kind, PageOrigin::Kind::Remote);
  EXPECT_EQ(listen[1].context.urlPattern, "http://localhost:*");
  EXPECT_EQ(listen[1].webviews, std::vector<std::string>{"m*"});
  EXPECT_EQ(table->deny.at("plugin:window|destroy").size(), 1u);
  EXPECT_FALSE(table->hasApplicationManifest);
}

TEST(GrantTableJson, RefusesWhatIsNotAGrant) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Unknown keys are errors, so a slip such as `window` for `windows` is reported instead of being
  // ignored. Inside an entry the message starts with the map and command, as in "deny x:", so the
  // faulty entry can be found.
  const Case cases[] = {
      {"[]", "a grant table must be a JSON object"},
      {R"({"allows": {}})", "grant table: unknown key `allows`"},
      {R"({"allow": []})", "`allow` must map commands to entries"},
      {R"({"allow": {"x": {}}})", "allow x: the entries must be a list"},
      {R"({"allow": {"x": [{"window": ["main"]}]}})", "allow x: unknown key `window`"},
      {R"({"deny": {"x": [{"remote": 1}]}})", "deny x: `remote` must be a URL pattern"},
      {R"({"allow": {"x": [{"windows": "main"}]}})",
       "allow x: `windows` must be a list of patterns"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto table = grantTableFromJson(json::parse(c.json));
    ASSERT_FALSE(table.ok());
    EXPECT_EQ(table.error().message, c.error);
  }
}

}  // namespace
}  // namespace marovel
