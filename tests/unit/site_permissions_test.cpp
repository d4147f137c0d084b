/*
 * Exercises the store of answers that sites were given, keyed by origin and by permission or link
 * scheme. Answers go in through remember and rememberOpening, pass through toText and fromText,
 * and come out as a state, a decision or a list for the sheet. Other tests cover what the store
 * must refuse: origins not in their exact serialised form, new answers once it is full, and text
 * that does not have its own form.
 */
#include "window/site_permissions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marovel {
namespace {

using P = SitePermission;
const std::string kDesk = "https://desk.example";
const std::string kOther = "http://127.0.0.1:8080";

TEST(SitePermissions, AnswersAreKeptPerOriginAndPermissionAndSurviveTheirText) {
  SitePermissionStore store;
  ASSERT_TRUE(store.remember(kDesk, {P::Notifications}, SiteAnswer::Allow));
  ASSERT_TRUE(store.remember(kOther, {P::Notifications}, SiteAnswer::Block));
  ASSERT_TRUE(store.remember(kDesk, {P::Camera, P::Microphone}, SiteAnswer::Allow));

  // Writing and reading back must lose nothing, so the loop below puts the same questions to the
  // original store and to the copy.
  auto read = SitePermissionStore::fromText(store.toText());
  ASSERT_TRUE(read.ok()) << read.error().message;
  for (const SitePermissionStore* s : {&store, &*read}) {
    EXPECT_EQ(s->state(kDesk, P::Notifications), PermissionState::Granted);
    EXPECT_EQ(s->state(kOther, P::Notifications), PermissionState::Denied);
    EXPECT_EQ(s->state(kOther, P::Geolocation), PermissionState::Prompt);
    // The port is part of the origin, so an answer for the default port says nothing about port
    // 444.
    EXPECT_EQ(s->state("https://desk.example:444", P::Notifications), PermissionState::Prompt);
    // A request for several permissions is allowed only when each has been allowed. Camera allowed
    // with geolocation unanswered gives Ask, and a single blocked one gives Block even though the
    // camera is unanswered for that site. An empty request must give Ask, although no permission
    // in it is missing an answer.
    EXPECT_EQ(s->decide(kDesk, {P::Camera, P::Microphone}), RequestDecision::Allow);
    EXPECT_EQ(s->decide(kDesk, {P::Camera, P::Geolocation}), RequestDecision::Ask);
    EXPECT_EQ(s->decide(kOther, {P::Camera, P::Notifications}), RequestDecision::Block);
    EXPECT_EQ(s->decide(kDesk, {}), RequestDecision::Ask);
  }
}

TEST(SitePermissions, OpeningAnswersAreKeptPerSchemeListedAndForgotten) {
  SitePermissionStore store;
  ASSERT_TRUE(store.rememberOpening(kDesk, "mailto", SiteAnswer::Allow));
  ASSERT_TRUE(store.rememberOpening(kDesk, "tel", SiteAnswer::Block));
  // Stored after the two openings but expected first in the list below, so the listing does not
  // follow the order in which answers arrived.
  ASSERT_TRUE(store.remember(kDesk, {P::Notifications}, SiteAnswer::Block));
  ASSERT_TRUE(store.remember(kOther, {P::Camera}, SiteAnswer::Allow));
  // Schemes must arrive in their final form: upper case is refused and not folded, and an empty
  // name, a leading digit, a space or 33 letters are refused too.
  for (const std::string& scheme :
       std::vector<std::string>{"", "MAILTO", "9p", "mail to", std::string(33, 'a')}) {
    EXPECT_FALSE(store.rememberOpening(kDesk, scheme, SiteAnswer::Allow)) << scheme;
  }

  auto read = SitePermissionStore::fromText(store.toText());
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->answer(kDesk, SchemeOpening{"mailto"}), SiteAnswer::Allow);
  EXPECT_EQ(read->answer(kOther, SchemeOpening{"mailto"}), std::nullopt);
  // An opening answer is no permission, whatever a page's query asks.
  EXPECT_EQ(read->state(kDesk, P::Notifications), PermissionState::Denied);

  const auto listed = read->answersOf(kDesk);
  // The exact size has to hold before the entries are read by index.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(answerSubjectTitle(listed[0].first), "Notifications");
  EXPECT_EQ(listed[0].second, SiteAnswer::Block);
  EXPECT_EQ(answerSubjectTitle(listed[1].first), "Open mailto: links");
  EXPECT_EQ(answerSubjectTitle(listed[2].first), "Open tel: links");
  EXPECT_EQ(read->answersOf("https://nobody.example").size(), 0u);

  // The sheet keeps the order of the list it is given, so row 2 is still the tel scheme.
  const auto sheet = planSitePermissionsSheet(kDesk, listed);
  EXPECT_EQ(sheet.heading, "What https://desk.example may do");
  ASSERT_EQ(sheet.rows.size(), 3u);
  EXPECT_EQ(sheet.rows[0].answer, "Blocked");
  EXPECT_EQ(sheet.rows[1].answer, "Allowed");
  EXPECT_EQ(sheet.rows[2].subject, AnswerSubject{SchemeOpening{"tel"}});

  // The return value tells whether there was an answer to remove, so forgetting twice gives true
  // and then false. Afterwards the state is Prompt, not Denied: the site may ask again.
  EXPECT_TRUE(read->forget(kDesk, SitePermission::Notifications));
  EXPECT_FALSE(read->forget(kDesk, SitePermission::Notifications));
  EXPECT_TRUE(read->forget(kDesk, SchemeOpening{"tel"}));
  EXPECT_EQ(read->state(kDesk, P::Notifications), PermissionState::Prompt);
  // Three answers less the two forgotten leaves the one for mailto.
  EXPECT_EQ(read->answersOf(kDesk).size(), 1u);
  EXPECT_EQ(read->answersOf(kOther).size(), 1u) << "another site keeps its answers";
}

TEST(SitePermissions, OnlyWebOriginsAreRemembered) {
  SitePermissionStore store;
  // Each entry differs from a serialised web origin in some way. A trailing slash, upper case or
  // the default port 443 is refused and not normalised, so one site cannot be stored under two
  // spellings.
  for (const std::string& origin : std::vector<std::string>{
           "", "null", "https://desk.example/", "https://desk.example/path", "file:///etc",
           "data:text/html,x", "HTTPS://DESK.EXAMPLE", "https://desk.example:443", "desk.example",
           "https://user@desk.example",
           std::string("https://") + std::string(600, 'a') + ".example"}) {
    EXPECT_FALSE(store.remember(origin, {P::Notifications}, SiteAnswer::Allow)) << origin;
  }
  // A refused answer must leave nothing behind, not even an entry without a value.
  EXPECT_EQ(store.size(), 0u);
  // An IPv6 host in brackets with a port of its own is a valid origin.
  EXPECT_TRUE(store.remember("http://[::1]:8080", {P::Geolocation}, SiteAnswer::Block));
}

TEST(SitePermissions, AFullStoreTakesNoNewAnswerButMayChangeOne) {
  SitePermissionStore store;
  // Each turn uses a new origin, so each answer takes a place of its own and the store ends
  // exactly at its limit.
  for (std::size_t i = 0; i < SitePermissionStore::kMaxAnswers; ++i) {
    ASSERT_TRUE(store.remember("https://s" + std::to_string(i) + ".example", {P::PointerLock},
                               SiteAnswer::Allow));
  }
  EXPECT_FALSE(store.remember(kDesk, {P::Notifications}, SiteAnswer::Allow));
  // The limit counts entries: this replaces the answer s1 already has and needs no new place, so a
  // user can still block a site when the store is full.
  EXPECT_TRUE(store.remember("https://s1.example", {P::PointerLock}, SiteAnswer::Block));
  EXPECT_EQ(store.state("https://s1.example", P::PointerLock), PermissionState::Denied);
}

TEST(SitePermissions, TextThatIsNotTheStoresFormIsRefusedWithAReason) {
  // A well-formed entry, repeated further down to build a list that is too long.
  const std::string answer = R"({"origin": "https://desk.example", "permission": "camera",
                                  "answer": "allow"})";
  struct Case {
    std::string name;
    std::string text;
  };
  // The rows go from the outer form inwards: the JSON itself, then the version, the list and the
  // single entry. An entry must name either a permission or a scheme, so both together and neither
  // are refused. The last row is one character over the size limit.
  const Case cases[] = {
      {"not JSON", "{\"version\": 1, \"answers\": ["},
      {"not an object", "[]"},
      {"no version", R"({"answers": []})"},
      {"a later version", R"({"version": 2, "answers": []})"},
      {"no answers", R"({"version": 1})"},
      {"answers not a list", R"({"version": 1, "answers": {}})"},
      {"too deep", R"({"version": 1, "answers": [{"origin": ["x"]}]})"},
      {"an answer not an object", R"({"version": 1, "answers": ["allow"]})"},
      {"a path for an origin",
       R"({"version": 1, "answers": [{"origin": "https://a.example/x", "permission": "camera",
                                      "answer": "allow"}]})"},
      {"an unknown permission",
       R"({"version": 1, "answers": [{"origin": "https://a.example", "permission": "midi",
                                      "answer": "allow"}]})"},
      {"an unknown answer",
       R"({"version": 1, "answers": [{"origin": "https://a.example", "permission": "camera",
                                      "answer": "ask"}]})"},
      {"a permission and a scheme",
       R"({"version": 1, "answers": [{"origin": "https://a.example", "permission": "camera",
                                      "opens": "mailto", "answer": "allow"}]})"},
      {"neither permission nor scheme",
       R"({"version": 1, "answers": [{"origin": "https://a.example", "answer": "allow"}]})"},
      {"a scheme not in lower case",
       R"({"version": 1, "answers": [{"origin": "https://a.example", "opens": "MailTo",
                                      "answer": "allow"}]})"},
      {"a scheme that is a number", R"({"version": 1, "answers": [{"origin": "https://a.example",
                                      "opens": 7, "answer": "allow"}]})"},
      {"too large", std::string(SitePermissionStore::kMaxTextSize + 1, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = SitePermissionStore::fromText(c.text);
    ASSERT_FALSE(read.ok());
    EXPECT_FALSE(read.error().message.empty());
  }
  std::string tooMany = R"({"version": 1, "answers": [)";
  // The loop runs while i is less than or equal to the limit, which makes one entry too many. The
  // comma goes before each entry but the first, so the text stays valid JSON.
  for (std::size_t i = 0; i <= SitePermissionStore::kMaxAnswers; ++i) {
    tooMany += (i > 0 ? "," : "") + answer;
  }
  EXPECT_FALSE(SitePermissionStore::fromText(tooMany + "]}").ok());
  auto empty = SitePermissionStore::fromText("");
  ASSERT_TRUE(empty.ok()) << "a store never written is empty";
  EXPECT_EQ(empty->size(), 0u);
}

TEST(SitePermissions, NamesAndPromptWords) {
  // Name and lookup must undo each other, since the stored text holds the name and reading it back
  // needs the same permission.
  for (P p : {P::Notifications, P::Geolocation, P::Camera, P::Microphone, P::DeviceInfo,
              P::ClipboardRead, P::PointerLock}) {
    EXPECT_EQ(sitePermissionNamed(sitePermissionName(p)), p);
  }
  EXPECT_EQ(sitePermissionNamed("midi"), std::nullopt);
  EXPECT_EQ(permissionPromptText(kOther, {P::Notifications}),
            "http://127.0.0.1:8080 wants to show notifications");
  // Several permissions become one sentence, joined by "and" in the order of the request.
  EXPECT_EQ(permissionPromptText(kDesk, {P::Camera, P::Microphone}),
            "https://desk.example wants to use your camera and use your microphone");
}

}  // namespace
}  // namespace marovel
