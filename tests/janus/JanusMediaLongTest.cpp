// A three-party call with live media held for a minute on a server of its own, which is then
// killed mid-stream: pictures keep coming the whole time, every call ends with the disconnect,
// and (under ASan) the process leaks nothing. Labelled "long" (about 70 s).
#include <gtest/gtest.h>

#include <signal.h>

#include "janus/Call.h"
#include "tests/janus/JanusTestSupport.h"

namespace kiv::janus::testing {
namespace {

class JanusMediaLongTest : public JanusFixture {};

TEST_F(JanusMediaLongTest, AThreePartyCallRunsAMinuteAndEndsCleanlyWhenTheServerDies) {
  PrivateServer server;
  ASSERT_TRUE(server.start());
  const std::string room = freshRoom("long");
  auto ada = connected(issue(room, "Ada", "moderator", "group", 600, server.url()));
  auto bo = connected(issue(room, "Bo", "participant", "group", 600, server.url()));
  auto cy = connected(issue(room, "Cy", "participant", "group", 600, server.url()));
  std::vector<std::shared_ptr<Phone>> all{ada, bo, cy};
  auto least = [&] {
    std::uint64_t n = UINT64_MAX;
    for (auto& p : all)
      for (auto& q : all)
        if (p != q) n = std::min(n, p->call()->framesFrom(q->id()));
    return n;
  };
  ASSERT_TRUE(runUntil([&] { return least() >= 15; }, 10));
  // Every ten seconds each stream has brought at least another 60 pictures (of 150 sent; the
  // bound leaves room for a loaded machine, a stalled stream brings none).
  for (int i = 0; i < 6; ++i) {
    const auto before = least();
    runFor(10);
    EXPECT_GE(least(), before + 60) << "after " << (i + 1) * 10 << " s";
  }
  server.kill(SIGKILL);
  for (auto& p : all) {
    ASSERT_TRUE(runUntil([&] { return p->count("didRoomDisconnect") == 1; }, 15));
    EXPECT_EQ(p->named("didRoomDisconnect")[0].payload[0]["cause"], "connection");
  }
  runFor(0.5);
  for (auto& p : all) EXPECT_EQ(p->call()->phase(), Call::Phase::ended);
}

}  // namespace
}  // namespace kiv::janus::testing
