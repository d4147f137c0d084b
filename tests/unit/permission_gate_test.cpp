#include "bridge/gate/permission_gate.h"

#include <gtest/gtest.h>

#include "bridge/gate/permission_data.h"

namespace marovel {
namespace {

const PageOrigin kLoginPage = PageOrigin::local();
const PageOrigin kOtherSite = PageOrigin::remote("https://evil.example/page");

std::optional<std::string> gate(const PermissionGate& gate, std::string_view command,
                                const PageOrigin& origin, std::string_view label = "main") {
  return gate.gateCall(command, origin, gate.lookUpGrant(command, label, label, origin));
}

TEST(PermissionGate, ShippedTableRefusesEveryModuleCommandButChannelFetch) {
  const PermissionGate shipped(makeShippedPermissionData()->grants);
  struct Case {
    const char* command;
    bool local;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {"plugin:window|set_title", true, "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:window|set_title", false, "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:event|listen", true, "Command plugin:event|listen not allowed by ACL"},
      {"plugin:event|listen", false, "Command plugin:event|listen not allowed by ACL"},
      {"plugin:window", true, "Command plugin:window not allowed by ACL"},
      {"plugin:", true, "Command plugin: not allowed by ACL"},
      {"plugin:__SHELL_CHANNEL__|fetch", true, std::nullopt},
      {"plugin:__SHELL_CHANNEL__|fetch", false, std::nullopt},
      {"plugin:__SHELL_CHANNEL__|fetchx", true,
       "Command plugin:__SHELL_CHANNEL__|fetchx not allowed by ACL"},
      {"plugin:__SHELL_CHANNEL__|fetch|more", false,
       "Command plugin:__SHELL_CHANNEL__|fetch|more not allowed by ACL"},
      {"plugin:__SHELL_CHANNEL__|fetc", true,
       "Command plugin:__SHELL_CHANNEL__|fetc not allowed by ACL"},
      {"plugin:__shell_channel__|fetch", true,
       "Command plugin:__shell_channel__|fetch not allowed by ACL"},
      {"greet", true, std::nullopt},
      {"greet", false, "Command greet not allowed by ACL"},
      {"", true, std::nullopt},
      {"Plugin:window|set_title", true, std::nullopt},
      {"__SHELL_CHANNEL__|fetch", false, "Command __SHELL_CHANNEL__|fetch not allowed by ACL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.local ? " from local" : " from remote"));
    EXPECT_EQ(gate(shipped, c.command, c.local ? kLoginPage : kOtherSite), c.refusal);
  }
}

TEST(PermissionGate, ShippedTableIgnoresLabels) {
  const PermissionGate shipped(makeShippedPermissionData()->grants);
  for (const char* label : {"main", "", "*", "other"}) {
    SCOPED_TRACE(label);
    EXPECT_FALSE(shipped.lookUpGrant("plugin:window|set_title", label, label, kLoginPage));
    EXPECT_EQ(gate(shipped, "plugin:window|set_title", kLoginPage, label),
              "Command plugin:window|set_title not allowed by ACL");
  }
}

TEST(PermissionGate, ApplicationManifestSubjectsLocalApplicationCommandsToGrants) {
  GrantTable table;
  table.hasApplicationManifest = true;
  const PermissionGate gate_(std::move(table));
  EXPECT_EQ(gate(gate_, "greet", kLoginPage), "Command greet not allowed by ACL");
  EXPECT_EQ(gate(gate_, "plugin:__SHELL_CHANNEL__|fetch", kLoginPage), std::nullopt);
}

GrantEntry localEntry(std::vector<std::string> windows, std::vector<std::string> webviews = {}) {
  return GrantEntry{GrantContext{PageOrigin::Kind::Local, ""}, std::move(windows),
                    std::move(webviews)};
}

GrantEntry remoteEntry(std::string urlPattern, std::vector<std::string> windows) {
  return GrantEntry{
      GrantContext{PageOrigin::Kind::Remote, std::move(urlPattern)}, std::move(windows), {}};
}

TEST(PermissionGate, AllowEntriesMatchOnContextAndLabels) {
  GrantTable table;
  table.allow["plugin:window|set_title"] = {
      localEntry({"main"}),
      localEntry({}, {"side-*"}),
      remoteEntry("https://*.example.com/*", {"*"}),
      localEntry({}),
  };
  const PermissionGate gate(std::move(table));
  const auto partner = PageOrigin::remote("https://partner.example.com/desk");
  struct Case {
    const char* description;
    const char* window;
    const char* view;
    PageOrigin origin;
    std::size_t kept;  // 0: no grant
  };
  const Case cases[] = {
      {"local page in main", "main", "main", kLoginPage, 1},
      {"local page in a window no pattern names", "mainx", "mainx", kLoginPage, 0},
      {"view label matches a webviews pattern", "popup", "side-2", kLoginPage, 1},
      {"window pattern is not tried on the view label", "popup", "main", kLoginPage, 0},
      {"remote page matching the URL pattern", "any", "any", partner, 1},
      {"remote page outside the URL pattern", "main", "main", kOtherSite, 0},
      {"pattern must cover the whole URL", "main", "main",
       PageOrigin::remote("https://partner.example.com"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const auto grant = gate.lookUpGrant("plugin:window|set_title", c.window, c.view, c.origin);
    EXPECT_EQ(grant ? grant->size() : 0u, c.kept);
    EXPECT_EQ(gate.gateCall("plugin:window|set_title", c.origin, grant).has_value(), c.kept == 0);
  }
  EXPECT_FALSE(gate.lookUpGrant("plugin:window|set_size", "main", "main", kLoginPage));
}

TEST(PermissionGate, KeptEntriesAreOnlyThoseThatMatch) {
  GrantTable table;
  table.allow["plugin:window|hide"] = {localEntry({"main"}), localEntry({"side"}),
                                       localEntry({"m*"})};
  const PermissionGate gate(std::move(table));
  const auto grant = gate.lookUpGrant("plugin:window|hide", "main", "main", kLoginPage);
  ASSERT_TRUE(grant);
  ASSERT_EQ(grant->size(), 2u);
  EXPECT_EQ((*grant)[0].windows, std::vector<std::string>{"main"});
  EXPECT_EQ((*grant)[1].windows, std::vector<std::string>{"m*"});
}

TEST(PermissionGate, DenyBeatsAllowForTheMatchingContextOnly) {
  GrantTable table;
  table.allow["plugin:window|close"] = {localEntry({"*"}), remoteEntry("https://*", {"*"})};
  table.deny["plugin:window|close"] = {remoteEntry("https://evil.example/*", {})};
  table.allow["plugin:window|hide"] = {localEntry({"*"})};
  // A deny entry needs no label pattern to apply: it shuts the command for its context.
  table.deny["plugin:window|hide"] = {localEntry({"nowhere"})};
  const PermissionGate gate(std::move(table));

  EXPECT_FALSE(gate.lookUpGrant("plugin:window|close", "main", "main", kOtherSite));
  EXPECT_TRUE(gate.lookUpGrant("plugin:window|close", "main", "main", kLoginPage));
  EXPECT_TRUE(gate.lookUpGrant("plugin:window|close", "main", "main",
                               PageOrigin::remote("https://partner.example.com/")));
  EXPECT_FALSE(gate.lookUpGrant("plugin:window|hide", "main", "main", kLoginPage));
  EXPECT_EQ(gate.gateCall("plugin:window|hide", kLoginPage,
                          gate.lookUpGrant("plugin:window|hide", "main", "main", kLoginPage)),
            "Command plugin:window|hide not allowed by ACL");
}

TEST(PermissionGate, EmptyGrantListGrantsNothing) {
  const PermissionGate gate(GrantTable{});
  EXPECT_EQ(gate.gateCall("plugin:window|hide", kLoginPage, std::vector<GrantEntry>{}),
            "Command plugin:window|hide not allowed by ACL");
}

}  // namespace
}  // namespace marovel
