// Faults over the real server: bad tokens, a server that is killed, paused or unreachable, a
// closed socket, a destroyed room, a message too large. Each ends in the callback a user would
// expect, once, and nothing after it.
#include <gtest/gtest.h>

#include <signal.h>

#include "janus/Call.h"
#include "tests/janus/JanusTestSupport.h"

namespace kiv::janus::testing {
namespace {

class JanusFaultTest : public JanusFixture {
 protected:
  JanusFaultTest() { media_ = false; }
  // Waits for `phone`'s end (roomDidError or didRoomDisconnect) and checks that it came once.
  json endOf(const std::shared_ptr<Phone>& phone, const std::string& callback, double seconds = 10) {
    EXPECT_TRUE(runUntil([&] { return phone->count(callback) > 0; }, seconds)) << "no " << callback;
    runFor(0.3);
    EXPECT_EQ(phone->count(callback), 1u);
    return phone->count(callback) ? phone->named(callback)[0].payload : json();
  }
  std::shared_ptr<Phone> failing(const std::string& token, JanusOptions options = {}) {
    options.media.enabled = false;
    auto phone = Phone::join(token, std::move(options));
    phones_.push_back(phone);
    return phone;
  }
};

// --- Tokens ----------------------------------------------------------------------------------

struct TokenCase {
  std::string name;
  std::function<std::string(const std::string& room)> token;
  std::string reason;  // a part of the roomDidError description
};

class JanusTokenTest : public JanusFaultTest, public ::testing::WithParamInterface<TokenCase> {};

std::string flipLastSignatureChar(std::string token) {
  char& c = token.back() == '=' ? token[token.size() - 2] : token.back();
  c = c == 'A' ? 'B' : 'A';
  return token;
}

// The claims part re-encoded with one claim changed, the signature kept.
std::string withRole(const std::string& token, const std::string& role) {
  auto colon = token.find(':');
  auto start = token.find("kiv1.") + 5;
  std::string b64 = token.substr(start, colon - start);
  for (char& c : b64) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (b64.size() % 4) b64 += '=';
  gsize size = 0;
  guchar* raw = g_base64_decode(b64.c_str(), &size);
  json claims = json::parse(std::string(reinterpret_cast<char*>(raw), size));
  g_free(raw);
  claims["role"] = role;
  claims["secret"] = "made-up";
  claims["adminKey"] = "made-up";
  claims["mode"] = "group";
  std::string text = claims.dump();
  gchar* enc = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string out = enc;
  g_free(enc);
  for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!out.empty() && out.back() == '=') out.pop_back();
  return token.substr(0, start) + out + token.substr(colon);
}

TEST_P(JanusTokenTest, ABadTokenEndsTheJoinWithAClearReasonAndNothingElse) {
  const auto& c = GetParam();
  const std::string room = freshRoom("token");
  auto host = connected(issue(room, "Host", "moderator"));  // the room exists
  auto phone = failing(c.token(room));
  const json error = endOf(phone, "roomDidError");
  ASSERT_TRUE(error.is_array() && !error.empty());
  const std::string desc = error[0].value("desc", "");
  EXPECT_NE(desc.find(c.reason), std::string::npos) << desc;
  EXPECT_EQ(phone->count("roomDidConnect"), 0u);
  EXPECT_EQ(phone->received.size(), 1u);
  EXPECT_EQ(host->count("roomUserDidJoined"), 0u);
  // The reason never quotes the token.
  EXPECT_EQ(desc.find("kiv1."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, JanusTokenTest,
    ::testing::Values(
        TokenCase{"empty", [](const std::string&) { return std::string(); }, "empty"},
        TokenCase{"garbage", [](const std::string&) { return std::string("not a token"); }, "not signed"},
        TokenCase{"unsigned", [](const std::string& r) { auto t = issue(r, "Eve", "participant"); return t.substr(0, t.find(':')); },
                  "not signed"},
        TokenCase{"expired", [](const std::string& r) { return issue(r, "Eve", "participant", "group", -5); }, "expired"},
        TokenCase{"tamperedSignature", [](const std::string& r) { return flipLastSignatureChar(issue(r, "Eve", "participant")); },
                  "refused the token"},
        TokenCase{"selfMadeModerator", [](const std::string& r) { return withRole(issue(r, "Eve", "participant"), "moderator"); },
                  "refused the token"},
        TokenCase{"otherRoom",
                  [](const std::string& r) {
                    // A valid token of another room, with its room claim pointed here: its pin
                    // is the other room's.
                    std::string t = issue(r + "-x", "Eve", "participant");
                    return t;
                  },
                  "not open"}),
    [](const auto& info) { return info.param.name; });

TEST_F(JanusFaultTest, ATokenForAnotherRoomsPinIsRefusedByTheServer) {
  const std::string room = freshRoom("pin");
  auto host = connected(issue(room, "Host", "moderator"));
  // Signed by the right secret, but its pin is another room's: as if it had been issued for
  // another room and its room claim edited (the signature would catch that too).
  Token token;
  token.server = Server::shared().url();
  token.room = room;
  token.name = "Eve";
  token.expiry = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() + 60;
  token.deriveFrom(Server::shared().secret());
  token.pin = roomPin(Server::shared().secret(), room + "-other");
  auto phone = failing(token.sign(Server::shared().secret()));
  const json error = endOf(phone, "roomDidError");
  EXPECT_NE(error[0].value("desc", "").find("pin"), std::string::npos) << error.dump();
  EXPECT_EQ(host->count("roomUserDidJoined"), 0u);
}

TEST_F(JanusFaultTest, AParticipantCannotOpenARoomThatNoModeratorOpened) {
  auto phone = failing(issue(freshRoom("closed"), "Eve", "participant"));
  const json error = endOf(phone, "roomDidError");
  EXPECT_NE(error[0].value("desc", "").find("not open yet"), std::string::npos) << error.dump();
}

// --- The server and the connection -----------------------------------------------------------

TEST_F(JanusFaultTest, AServerThatIsNotThereEndsTheJoin) {
  PrivateServer server;  // never started
  auto phone = failing(issue(freshRoom("absent"), "Ada", "moderator", "group", 600, server.url()));
  const json error = endOf(phone, "roomDidError");
  EXPECT_NE(error[0].value("desc", "").find("cannot reach the server"), std::string::npos) << error.dump();
}

TEST_F(JanusFaultTest, AServerKilledMidCallEndsEveryCallOnceWithTheDisconnect) {
  PrivateServer server;
  ASSERT_TRUE(server.start());
  const std::string room = freshRoom("killed");
  auto ada = connected(issue(room, "Ada", "moderator", "group", 600, server.url()));
  auto bo = connected(issue(room, "Bo", "participant", "group", 600, server.url()));
  ASSERT_TRUE(runUntil([&] { return ada->count("roomUserDidJoined") == 1; }));
  server.kill(SIGKILL);
  for (const auto& p : {ada, bo}) {
    const json end = endOf(p, "didRoomDisconnect");
    EXPECT_EQ(end[0].value("cause", ""), "connection") << end.dump();
  }
  // Operations after the end do nothing.
  const size_t before = ada->received.size();
  ada->room->sendMessage("anyone?", true, std::nullopt);
  ada->room->startRecord();
  runFor(0.3);
  EXPECT_EQ(ada->received.size(), before);
}

TEST_F(JanusFaultTest, AServerThatStopsAnsweringEndsTheCallAfterTheKeepaliveTimesOut) {
  PrivateServer server;
  ASSERT_TRUE(server.start());
  JanusOptions quick;
  quick.requestTimeout = 1.0;
  quick.keepaliveInterval = 1.0;
  const std::string room = freshRoom("paused");
  auto ada = connected(issue(room, "Ada", "moderator", "group", 600, server.url()), quick);
  server.kill(SIGSTOP);
  ada->room->startRecord();  // unanswered as well
  const json end = endOf(ada, "didRoomDisconnect", 6);
  EXPECT_EQ(end[0].value("cause", ""), "connection") << end.dump();
  EXPECT_NE(end[0].value("msg", "").find("did not answer in time"), std::string::npos) << end.dump();
  EXPECT_EQ(ada->count("roomRecordOn"), 0u);
  server.kill(SIGCONT);
}

TEST_F(JanusFaultTest, AJoinThatIsNeverAnsweredEndsWithATimeout) {
  PrivateServer server;
  ASSERT_TRUE(server.start());
  server.kill(SIGSTOP);
  JanusOptions quick;
  quick.requestTimeout = 1.0;
  auto phone = failing(issue(freshRoom("mute-server"), "Ada", "moderator", "group", 600, server.url()), quick);
  const json error = endOf(phone, "roomDidError", 8);
  EXPECT_NE(error[0].value("desc", "").find("did not answer in time"), std::string::npos) << error.dump();
  server.kill(SIGCONT);
}

TEST_F(JanusFaultTest, AClosedSocketEndsTheCallAndTheOthersSeeTheUserLeave) {
  const std::string room = freshRoom("socket");
  auto ada = connected(issue(room, "Ada", "moderator"));
  auto bo = connected(issue(room, "Bo", "participant"));
  ASSERT_TRUE(runUntil([&] { return ada->count("roomUserDidJoined") == 1; }));
  bo->call()->dropConnection();
  const json end = endOf(bo, "didRoomDisconnect");
  EXPECT_EQ(end[0].value("cause", ""), "connection");
  // The server ends the session with its transport: Ada sees Bo leave at once.
  ASSERT_TRUE(runUntil([&] { return ada->count("roomUserDidDisconnected") == 1; }, 5));
}

TEST_F(JanusFaultTest, ADestroyedRoomEndsEveryCall) {
  const std::string room = freshRoom("destroyed");
  auto ada = connected(issue(room, "Ada", "moderator"));
  auto bo = connected(issue(room, "Bo", "participant"));
  // The room's owner destroys it on the server (with the room secret), from a handle of its own.
  auto connection = ada->call()->connection();
  // (Its answer never comes back: the call ends on the room's "destroyed" event first.)
  connection->attach("janus.plugin.videoroom", [&](Connection::Handle handle, const std::string& error) {
    ASSERT_TRUE(error.empty()) << error;
    connection->message(handle,
                        {{"request", "destroy"}, {"room", room}, {"secret", roomSecret(Server::shared().secret(), room)}},
                        [](const json&, const std::string&) {});
  });
  for (const auto& p : {ada, bo}) {
    const json end = endOf(p, "didRoomDisconnect");
    EXPECT_EQ(end[0].value("cause", ""), "destroyed") << end.dump();
  }
}

TEST_F(JanusFaultTest, AMessageLargerThanTheServerTakesIsRefusedAndTheCallGoesOn) {
  const std::string room = freshRoom("large");
  JanusOptions unlimited;
  unlimited.maxMessageBytes = 1 << 22;  // past the client's own limit: what does the server do?
  auto ada = connected(issue(room, "Ada", "moderator"), unlimited);
  auto bo = connected(issue(room, "Bo", "participant"));
  ASSERT_TRUE(runUntil([&] { return ada->count("roomUserDidJoined") == 1; }));
  ada->room->sendMessage(std::string(512 * 1024, 'x'), true, std::nullopt);
  ASSERT_TRUE(runUntil([&] { return ada->count("roomDidEventError") == 1; }, 8));
  // With the default limit the kit is told at once, without sending.
  bo->room->sendMessage(std::string(JanusOptions{}.maxMessageBytes + 1, 'y'), true, std::nullopt);
  ASSERT_TRUE(runUntil([&] { return bo->count("roomDidEventError") == 1; }, 2));
  // Both calls go on.
  bo->room->sendMessage("small", true, std::nullopt);
  ASSERT_TRUE(runUntil([&] { return ada->count("roomDidMessageReceived") == 1; }));
  EXPECT_EQ(ada->named("roomDidMessageReceived")[0].payload[0]["message"], "small");
  EXPECT_EQ(ada->count("didRoomDisconnect"), 0u);
}

}  // namespace
}  // namespace kiv::janus::testing
