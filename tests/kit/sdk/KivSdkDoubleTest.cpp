/*
 * Checks the SDK double that other tests stand on, together with the factory that hands it out. A
 * double either is installed, so that the factory returns its objects, or is used directly through
 * its own accessors. Calls made on the rtc, room and stream objects end up in one shared record
 * that the double exposes, while connecting the double drives the delegate given at join. The
 * factory's backend is shared between tests, so the fixture clears it around each one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/core/sdk/KivRtcFactory.h"
#include "tests/support/KivSdkDouble.h"
#include "tests/support/Payloads.h"

namespace kiv {
namespace {

using nlohmann::json;
using testing::KivSdkDouble;
using testing::SdkCall;

// One object takes both roles, since joinRoom wants a room delegate and setDelegate a stream
// delegate. A connect without data is stored as the text "absent", so it still shows up in the
// list.
struct RecordingDelegate : KivRoomDelegate, KivStreamDelegate {
  std::vector<json> connects;
  void roomDidConnect(const std::shared_ptr<KivRoom>&, const KivPayload& data) override {
    connects.push_back(data.value_or(json("absent")));
  }
};

class KivSdkDoubleTest : public ::testing::Test {
 protected:
  void SetUp() override { KivRtcFactory::uninstall(); }
  // Runs even when an ASSERT ends the test early, so a double installed there does not leak into
  // the next test.
  void TearDown() override { KivRtcFactory::uninstall(); }
};

TEST_F(KivSdkDoubleTest, FactoryWithoutBackendMakesNoRtcButAPlainLocalView) {
  EXPECT_FALSE(KivRtcFactory::isInstalled());
  EXPECT_EQ(KivRtcFactory::create(), nullptr);
  auto view = KivPlayerView::initLocalView({10, 20, 110, 130});
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->frame(), ui::Rect(10, 20, 110, 130));
}

TEST_F(KivSdkDoubleTest, InstalledDoubleIsWhatTheFactoryMakesUntilItIsGone) {
  {
    // The inner scope ends the double's life before the last check, which shows that its
    // destruction also removes it from the factory.
    KivSdkDouble sdk;
    sdk.install();
    EXPECT_EQ(KivRtcFactory::create(), sdk.rtc());
    auto view = KivPlayerView::initLocalView({1, 2, 3, 4});
    ASSERT_EQ(sdk.localViews().size(), 1u);
    EXPECT_EQ(sdk.localViews()[0], view);
    // The frame is recorded as a single argument, a list of four numbers, hence the double
    // brackets.
    EXPECT_EQ(sdk.last("initLocalView").args, json::parse("[[1.0, 2.0, 3.0, 4.0]]"));
  }
  EXPECT_EQ(KivRtcFactory::create(), nullptr);
}

TEST_F(KivSdkDoubleTest, RecordsCommandsInOrderWithArgumentsAndMarksQueries) {
  KivSdkDouble sdk;
  sdk.setUserRole("moderator");
  sdk.setClientId(std::nullopt);
  sdk.setDevices({"Earpiece", "Speaker", "Headset"});
  sdk.setSelectedDevice("Headset");
  auto delegate = std::make_shared<RecordingDelegate>();

  auto stream = sdk.rtc()->joinRoom("secret", delegate, {{"video", true}}, {{"chat_only", false}}, std::nullopt);
  ASSERT_EQ(stream, sdk.stream());
  stream->setDelegate(delegate);
  auto room = sdk.room();
  // These four reads fall between setDelegate and publish, yet the expected command list goes
  // straight from one to the other because queries are filtered out.
  EXPECT_EQ(room->userRole(), "moderator");
  EXPECT_EQ(room->clientId(), std::nullopt);
  EXPECT_EQ(room->getDevices(), (std::vector<std::string>{"Earpiece", "Speaker", "Headset"}));
  EXPECT_EQ(room->getSelectedDevice(), "Headset");
  room->publish(stream);
  room->subscribe(sdk.makeRemoteStream("remote-1"));
  stream->muteSelfAudio(true);
  room->dropUser({"a", "b"});
  room->sendMessage("hi", true, std::nullopt);
  room->sendMessage("psst", false, std::vector<std::string>{"a"});

  // Delegates are left out of the recorded arguments, streams appear as their ids, and an absent
  // optional becomes null.
  EXPECT_THAT(sdk.commands(),
              ::testing::ElementsAre(SdkCall{"joinRoom", json::parse(R"(["secret", {"video": true}, {"chat_only": false}, null])")},
                                     SdkCall{"setDelegate", json::array()},
                                     SdkCall{"publish", json::array({"local-stream"})},
                                     SdkCall{"subscribe", json::array({"remote-1"})},
                                     SdkCall{"muteSelfAudio", json::array({true})},
                                     SdkCall{"dropUser", json::parse(R"([["a", "b"]])")},
                                     SdkCall{"sendMessage", json::parse(R"(["hi", true, null])")},
                                     SdkCall{"sendMessage", json::parse(R"(["psst", false, ["a"]])")}));
  // Eight commands plus the four queries give 12 calls in the full record.
  EXPECT_EQ(sdk.calls().size(), sdk.commands().size() + 4);
  EXPECT_EQ(sdk.count("userRole"), 1u);
}

TEST_F(KivSdkDoubleTest, JoinCanReturnNoStreamAndDelegatesAreHeldWeakly) {
  KivSdkDouble sdk;
  sdk.setJoinReturnsStream(false);
  auto delegate = std::make_shared<RecordingDelegate>();
  EXPECT_EQ(sdk.rtc()->joinRoom("t", delegate, json::object(), json::object(), std::nullopt), nullptr);

  // The delegate is reached although the join gave no stream, so its registration does not depend
  // on one.
  sdk.connect(testing::connectMetadata("lecture", {testing::participant("me", "Ada", "moderator")}));
  ASSERT_EQ(delegate->connects.size(), 1u);
  EXPECT_EQ(delegate->connects[0]["room"]["settings"]["mode"], "lecture");
  EXPECT_EQ(delegate->connects[0]["userList"][0]["role"], "moderator");

  // Drops the last strong reference; had the double kept one, roomDelegate would still return the
  // object.
  delegate.reset();
  EXPECT_EQ(sdk.roomDelegate(), nullptr);
  sdk.connect(json::object());  // no delegate: nothing to call, nothing breaks
}

TEST_F(KivSdkDoubleTest, ObjectsOutliveTheDoubleWithoutRecording) {
  std::shared_ptr<KivRoom> room;
  {
    KivSdkDouble sdk;
    room = sdk.room();
  }
  // The room is kept alive by this test's own pointer, so a command must do nothing and a query
  // must answer empty once the double is gone.
  room->hardMute();
  EXPECT_EQ(room->userRole(), std::nullopt);
}

}  // namespace
}  // namespace kiv
