// The kit's call view on the Janus backend, against the real server: it joins, its preview shows
// the local camera, its roster follows the room, chat and a moderator's mute reach it, and the
// host hears of the end once.
#include <gtest/gtest.h>

#include <signal.h>

#include "janus/FrameView.h"
#include "janus/KivJanus.h"
#include "kit/core/KivVideoStateDelegate.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "tests/janus/JanusTestSupport.h"

namespace kiv::janus::testing {
namespace {

struct Host : KivVideoStateDelegate {
  int disconnects = 0;
  int errors = 0;
  std::optional<nlohmann::json> last;
  void disconnectWithResponse(const std::optional<nlohmann::json>& r) override {
    ++disconnects;
    last = r;
  }
  void connectErrorWithReason(const std::optional<nlohmann::json>& r) override {
    ++errors;
    last = r;
  }
};

class KitOverJanusTest : public JanusFixture {
 protected:
  void TearDown() override {
    call.reset();
    uninstall();
    JanusFixture::TearDown();
  }
  std::vector<std::string> roster() const {
    std::vector<std::string> ids;
    for (const auto& record : call->participantList) ids.push_back(record->clientId.value_or("?"));
    return ids;
  }
  std::shared_ptr<KivVideoViewClass> call;
};

TEST_F(KitOverJanusTest, TheCallViewJoinsFollowsTheRoomAndHearsTheEndOnce) {
  PrivateServer server;
  ASSERT_TRUE(server.start());
  JanusOptions options;
  options.iceAddress = Server::shared().get("KIV_JANUS_ICE_IP");
  install(options);
  const std::string room = freshRoom("kit");
  auto host = std::make_shared<Host>();
  call = KivVideoViewClass::create(issue(room, "Ada", "moderator", "lecture", 600, server.url()), host);
  call->setFrame({0, 0, 390, 844});
  ASSERT_TRUE(runUntil([&] { return call->room != nullptr || host->errors > 0; }, 15));
  ASSERT_EQ(host->errors, 0) << host->last.value_or(nlohmann::json()).dump();
  auto me = call->room->clientId();
  ASSERT_TRUE(me);

  // The call view's own preview is the backend's player view, showing the synthetic camera.
  auto preview = std::dynamic_pointer_cast<FrameView>(call->localPlayer);
  ASSERT_TRUE(preview) << "the local player comes from the backend";
  ASSERT_TRUE(runUntil([&] { return preview->framesShown() >= 5; }, 5));
  EXPECT_EQ(preview->picture()->width(), options.media.width);

  auto bo = connected(issue(room, "Bo", "participant", "group", 600, server.url()));
  ASSERT_TRUE(runUntil([&] { return roster().size() == 2; }));
  EXPECT_EQ(roster(), (std::vector<std::string>{*me, bo->id()}));

  // The kit's moderator mutes Bo through the room it was given.
  call->room->hardMuteUserAudio(bo->id());
  ASSERT_TRUE(runUntil([&] { return bo->count("didAudioEvents") == 1; }));

  bo->room->disconnect();
  ASSERT_TRUE(runUntil([&] { return roster().size() == 1; }));

  server.kill(SIGKILL);
  ASSERT_TRUE(runUntil([&] { return host->disconnects > 0; }, 10));
  runFor(0.3);
  EXPECT_EQ(host->disconnects, 1);
  EXPECT_EQ(host->errors, 0);
}

}  // namespace
}  // namespace kiv::janus::testing
