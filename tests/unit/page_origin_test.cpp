#include "bridge/gate/page_origin.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

OriginContext serviceContext() {
  OriginContext context;
  context.frontendAddress = *parseAbsoluteUrl("https://desk.example.com/login");
  context.localOriginScheme = "marovel";
  return context;
}

struct Case {
  const char* url;
  bool local;
};

void expectClassified(const OriginContext& context, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(classifyOrigin(c.url, context).isLocal(), c.local);
  }
}

TEST(PageOrigin, OnlyTheServicesOwnOriginAndTheLocalOriginAreLocal) {
  expectClassified(serviceContext(), {
                                         {"https://desk.example.com/login", true},
                                         {"https://desk.example.com/deals/42?tab=cargo#top", true},
                                         {"https://desk.example.com", true},
                                         {"https://DESK.Example.COM/login", true},
                                         {"https://desk.example.com:443/login", true},
                                         {"https://user:secret@desk.example.com/", true},
                                         {"https://desk.example.com:8443/login", false},
                                         {"http://desk.example.com/login", false},
                                         {"wss://desk.example.com/", false},
                                         {"https://desk.example.com@evil.example/", false},
                                         {"https://evil.example/?desk.example.com", false},
                                         {"https://evil.example/desk.example.com", false},
                                         {"https://desk.example.com.evil.example/", false},
                                         {"https://evil-desk.example.com/", false},
                                         {"marovel://localhost/index.html", true},
                                         {"MAROVEL://LOCALHOST/", true},
                                         // Here the local origin is only the engine's own
                                         // scheme; these are ordinary web addresses.
                                         {"http://marovel.localhost/index.html", false},
                                         {"https://marovel.localhost/", false},
                                         {"http://MAROVEL.localhost:1234/", false},
                                         // Ports that are not numbers never parse.
                                         {"http://marovel.localhost:evil.example/", false},
                                         {"https://desk.example.com:evil.example/", false},
                                         {"https://desk.example.com:443x/", false},
                                         {"marovel://localhost:8080/", false},
                                         {"marovel://evil.example/", false},
                                         {"http://ipc.localhost/plugin%3Awindow", false},
                                         {"ipc://localhost/", false},
                                         {"http://marovel.localhost.evil.example/", false},
                                         {"http://evil.localhost/", false},
                                         {"data:text/html,hello", false},
                                         {"about:blank", false},
                                         {"null", false},
                                         {"", false},
                                         {"/login", false},
                                         {"desk.example.com/login", false},
                                     });
}

TEST(PageOrigin, WithoutFrontendAddressOnlyTheLocalOriginIsLocal) {
  OriginContext context;
  context.localOriginScheme = "marovel";
  expectClassified(context, {
                                {"marovel://localhost/", true},
                                {"https://marovel.localhost/", false},
                                {"https://desk.example.com/login", false},
                            });
}

TEST(PageOrigin, ApplicationSchemesCountAsLocalInTheEnginesForm) {
  OriginContext context = serviceContext();
  context.applicationSchemes = {"reports"};
  expectClassified(context, {
                                {"reports://localhost/q1", true},
                                {"reports://localhost:81/q1", false},
                                {"http://reports.localhost/q1", false},
                                {"other://localhost/", false},
                            });
}

TEST(PageOrigin, WhereTheEngineServesSchemesUnderLocalhostThatFormIsLocal) {
  OriginContext context = serviceContext();
  context.schemeForm = CustomSchemeForm::LocalhostSubdomain;
  context.applicationSchemes = {"reports"};
  expectClassified(context, {
                                {"http://marovel.localhost/index.html", true},
                                {"https://MAROVEL.localhost/", true},
                                {"http://marovel.localhost:1234/", false},
                                {"marovel://localhost/index.html", false},
                                {"https://reports.localhost/q1", true},
                                {"http://marovel.localhost.evil.example/", false},
                                {"https://desk.example.com/login", true},
                            });
}

TEST(PageOrigin, RemotePagesCarryTheirUrl) {
  const auto context = serviceContext();
  EXPECT_EQ(classifyOrigin("https://Evil.Example:443/a?b", context).url,
            "https://evil.example/a?b");
  EXPECT_EQ(classifyOrigin("not a url", context).url, "not a url");
  EXPECT_EQ(classifyOrigin("https://desk.example.com/x", context).url, "");
}

}  // namespace
}  // namespace marovel
