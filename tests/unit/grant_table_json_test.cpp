#include "bridge/gate/grant_table_json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/test_grant_table.h"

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

// Only a build with test hooks reads the grant file its environment names.
TEST(TestGrantTable, OnlyABuildWithTestHooksLoadsTheNamedFile) {
  const auto file = std::filesystem::temp_directory_path() / "marovel-unit-grants.json";
  std::ofstream(file) << R"({"allow": {"plugin:event|listen": [{"windows": ["main"]}]}})";
  ::setenv(std::string(kTestGrantTableVariable).c_str(), file.c_str(), 1);
  constexpr BuildVariant kShipped{"https://desk.example.com/login", "/nowhere", false};
  constexpr BuildVariant kTestCopy{"https://desk.example.com/login", "/nowhere", true};

  auto shipped = permissionDataFor(kShipped);
  ASSERT_TRUE(shipped.ok());
  EXPECT_TRUE((*shipped)->grants.allow.empty());
  EXPECT_FALSE((*shipped)->manifests.empty());
  auto granted = permissionDataFor(kTestCopy);
  ASSERT_TRUE(granted.ok()) << granted.error().message;
  EXPECT_EQ((*granted)->grants.allow.count("plugin:event|listen"), 1u);
  EXPECT_EQ((*granted)->manifests.size(), (*shipped)->manifests.size());

  std::ofstream(file) << "not json";
  auto broken = permissionDataFor(kTestCopy);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message, "the grant table " + file.string() + " is not JSON");
  ::unsetenv(std::string(kTestGrantTableVariable).c_str());
  std::filesystem::remove(file);
  EXPECT_TRUE((*permissionDataFor(kTestCopy))->grants.allow.empty());
}

}  // namespace
}  // namespace marovel
