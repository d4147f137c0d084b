/*
 * Checks the one-line text that a second start of the program sends to the running one, the reply
 * it gets back, and where the lock and socket lie. presentRequestText writes what
 * parsePresentRequest reads, so the cases go both ways: text written here must parse, and text
 * that parses must be exactly what the writer would have made. The writer is lenient and drops an
 * id it cannot carry, while the reader is strict and refuses the whole request.
 */
#include "app/instance_protocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace marovel {
namespace {

using ::testing::HasSubstr;

TEST(InstanceProtocol, ARequestCarriesTheStartupIdOrNone) {
  struct Case {
    std::string startupId;
    std::string sent;
    std::string received;  // the id the running program reads back
  };
  // A lone dash in the line means no id. An id that is itself "-" could not be told from that, so
  // it reads back as empty, like the ids that do not fit. The last two cases stand on either side
  // of the limit: kStartupIdLimit bytes are sent whole, one more drops the id.
  const Case cases[] = {
      {"openbox-1234-desk-marovel-pelto_TIME98765",
       "MAROVEL-DESK/1 PRESENT openbox-1234-desk-marovel-pelto_TIME98765\n",
       "openbox-1234-desk-marovel-pelto_TIME98765"},
      {"", "MAROVEL-DESK/1 PRESENT -\n", ""},
      // Ids that do not fit the line are left out rather than sent broken.
      {"with space_TIME1", "MAROVEL-DESK/1 PRESENT -\n", ""},
      {"line\nbreak", "MAROVEL-DESK/1 PRESENT -\n", ""},
      {"caf\xC3\xA9", "MAROVEL-DESK/1 PRESENT -\n", ""},
      {"-", "MAROVEL-DESK/1 PRESENT -\n", ""},
      {std::string(kStartupIdLimit + 1, 'x'), "MAROVEL-DESK/1 PRESENT -\n", ""},
      {std::string(kStartupIdLimit, 'x'),
       "MAROVEL-DESK/1 PRESENT " + std::string(kStartupIdLimit, 'x') + "\n",
       std::string(kStartupIdLimit, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startupId);
    const std::string sent = presentRequestText(c.startupId);
    EXPECT_EQ(sent, c.sent);
    // The writer must stay within the length the reader accepts, or the running program would
    // refuse a genuine request as too long.
    EXPECT_LE(sent.size(), kInstanceMessageLimit);
    auto request = parsePresentRequest(sent);
    ASSERT_TRUE(request.ok()) << request.error().message;
    EXPECT_EQ(request->startupId, c.received);
  }
}

TEST(InstanceProtocol, RefusesAnythingButOneWellFormedRequestLine) {
  struct Case {
    std::string received;
    const char* why;
  };
  // Only the final newline is taken off before the id is checked, so "-\r" and "-\n" count as bad
  // ids. The length 27 keeps the zero byte in the string; without it the text would stop after "a"
  // and fail for its missing newline instead. The last case is one byte over the message limit and
  // has a wrong beginning too, so its reason shows that length is checked first.
  const Case cases[] = {
      {"", "newline"},
      {"MAROVEL-DESK/1 PRESENT -", "newline"},
      {"MAROVEL-DESK/1 PRESENT -\r\n", "startup id"},
      {"MAROVEL-DESK/1 PRESENT -\n\n", "startup id"},
      {"MAROVEL-DESK/1 PRESENT\n", "not a present request"},
      {"MAROVEL-DESK/1 PRESENT \n", "startup id"},
      {"MAROVEL-DESK/1 PRESENT  -\n", "startup id"},
      {"MAROVEL-DESK/1 PRESENT a b\n", "startup id"},
      {"MAROVEL-DESK/1 PRESENT a\tb\n", "startup id"},
      {std::string("MAROVEL-DESK/1 PRESENT a\0b\n", 27), "startup id"},
      {"MAROVEL-DESK/1 PRESENT caf\xC3\xA9\n", "startup id"},
      {"MAROVEL-DESK/1 PRESENT " + std::string(kStartupIdLimit + 1, 'x') + "\n", "startup id"},
      {"MAROVEL-DESK/2 PRESENT -\n", "not a present request"},
      {"marovel-desk/1 present -\n", "not a present request"},
      {"MAROVEL-DESK/1 QUIT -\n", "not a present request"},
      {std::string(kInstanceMessageLimit, 'x') + "\n", "too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.received);
    auto request = parsePresentRequest(c.received);
    ASSERT_FALSE(request.ok());
    EXPECT_THAT(request.error().message, HasSubstr(c.why));
  }
}

// Every cut and every changed byte of a good request is either refused or reads back as a
// request that writes out to exactly the bytes received.
TEST(InstanceProtocol, DamagedRequestsAreRefusedOrReadExactly) {
  const std::string good = presentRequestText("launcher-7_TIME4242");
  for (std::size_t cut = 0; cut <= good.size(); ++cut) {
    auto request = parsePresentRequest(good.substr(0, cut));
    if (request.ok()) {
      EXPECT_EQ(presentRequestText(request->startupId), good.substr(0, cut));
    }
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    // All 256 values are tried, the byte's own included. Changing the "l" of "launcher" to "m"
    // gives another valid id, which may be accepted but has to come back unaltered.
    for (int byte = 0; byte < 256; ++byte) {
      std::string damaged = good;
      damaged[at] = static_cast<char>(byte);
      auto request = parsePresentRequest(damaged);
      if (request.ok()) {
        EXPECT_EQ(presentRequestText(request->startupId), damaged)
            << "byte " << byte << " at " << at;
      }
    }
  }
}

TEST(InstanceProtocol, OnlyTheExactReplyMeansPresented) {
  EXPECT_TRUE(isPresentedReply(presentedReplyText()));
  EXPECT_FALSE(isPresentedReply(""));
  EXPECT_FALSE(isPresentedReply("MAROVEL-DESK/1 PRESENTED"));
  EXPECT_FALSE(isPresentedReply("MAROVEL-DESK/1 PRESENTED\nMORE"));
}

TEST(InstanceProtocol, PlacesTheLockAndSocketInAFolderOfTheirOwn) {
  auto paths = instancePaths("/run/user/1000/", "com.marovelpelto.desktop");
  ASSERT_TRUE(paths.ok()) << paths.error().message;
  EXPECT_EQ(paths->folder, "/run/user/1000/com.marovelpelto.desktop");
  EXPECT_EQ(paths->lock, "/run/user/1000/com.marovelpelto.desktop/instance.lock");
  EXPECT_EQ(paths->socket, "/run/user/1000/com.marovelpelto.desktop/instance.socket");

  EXPECT_FALSE(instancePaths("run/user/1000", "com.marovelpelto.desktop").ok());
  EXPECT_FALSE(instancePaths("", "com.marovelpelto.desktop").ok());
  // The socket's path would be 81 + 25 + 16 = 122 characters, more than the 108 bytes Linux has
  // for a socket address, so it is refused here rather than when binding.
  auto tooLong = instancePaths("/" + std::string(80, 'r'), "com.marovelpelto.desktop");
  ASSERT_FALSE(tooLong.ok());
  EXPECT_THAT(tooLong.error().message, HasSubstr("too long"));
}

}  // namespace
}  // namespace marovel
