// Two phones in one process meet in a room of the real server: both plugins, the data channel,
// the roster and a chat message.
#include <gtest/gtest.h>

#include "tests/janus/JanusTestSupport.h"

namespace kiv::janus::testing {
namespace {

class JanusSmokeTest : public JanusFixture {
 protected:
  // connected() reads media_ at each join, so it has to be cleared before the test body runs;
  // every phone here then joins with media.enabled false.
  JanusSmokeTest() { media_ = false; }
};

TEST_F(JanusSmokeTest, AModeratorAndAParticipantMeetAndChat) {
  const std::string room = freshRoom("smoke");
  auto ada = connected(issue(room, "Ada", "moderator"));
  ASSERT_EQ(ada->count("roomDidConnect"), 1u);
  auto bo = connected(issue(room, "Bo", "participant"));
  ASSERT_EQ(bo->count("roomDidConnect"), 1u);

  // connected() returns only after the join is answered, so Ada is in the room before Bo asks to
  // enter. Bo's own connect payload therefore lists both users, Ada first.
  const json meta = bo->named("roomDidConnect")[0].payload;
  ASSERT_EQ(meta["userList"].size(), 2u);
  EXPECT_EQ(meta["userList"][0]["name"], "Ada");
  EXPECT_EQ(meta["userList"][0]["role"], "moderator");
  EXPECT_EQ(meta["userList"][1]["name"], "Bo");
  EXPECT_EQ(meta["userList"][1]["clientId"], bo->id());
  EXPECT_EQ(meta["room"]["settings"]["mode"], "group");

  // Bo's connected() waits for Bo's callbacks alone; Ada's notice of the newcomer can come later
  // and needs its own wait.
  ASSERT_TRUE(runUntil([&] { return ada->count("roomUserDidJoined") == 1; }));
  EXPECT_EQ(ada->named("roomUserDidJoined")[0].payload[0]["name"], "Bo");

  bo->room->sendMessage("hello", true, std::nullopt);
  ASSERT_TRUE(runUntil([&] { return ada->count("roomDidMessageReceived") == 1; }));
  const json m = ada->named("roomDidMessageReceived")[0].payload[0];
  EXPECT_EQ(m["message"], "hello");
  EXPECT_EQ(m["sender"], "Bo");
  EXPECT_EQ(m["senderId"], bo->id());
  EXPECT_EQ(m["broadcast"], true);
}

}  // namespace
}  // namespace kiv::janus::testing
