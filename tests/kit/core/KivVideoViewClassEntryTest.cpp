// Creating the call view: the loader, the deferred preview, the join with its two dictionaries,
// a missing backend, an archived view, and a view or host that goes away mid-call.
#include <gtest/gtest.h>

#include "CallTestSupport.h"
#include "kit/chrome/KivLoaderView.h"
#include "kit/core/sdk/KivPlayerView.h"
#include "kit/core/sdk/KivRtcFactory.h"
#include "ui/core/Log.h"
#include "ui/testing/Touch.h"

namespace kiv {
namespace {

using nlohmann::json;
using testing::CallViewTest;
using namespace kiv::testing;

// Covers the life of a call view from creation to release, with the SDK double recording what the
// view asks of it. showCallView creates the view, which joins with the token, and lets the preview
// appear 0.1 s later; connecting then brings in the room and the bars. Tests that need a moment
// between those steps create the view themselves and move the queue by smaller amounts. The
// release tests drop the view or the host in mid-call and then fire callbacks and deferred work,
// which must find nothing to touch.
class KivVideoViewClassEntryTest : public CallViewTest {};

TEST_F(KivVideoViewClassEntryTest, JoinsWithTheTokenAndBothFixedDictionaries) {
  showCallView();
  // Asserted because the next line reads the recorded call. Its arguments are the token, the
  // publish settings, the room settings and the advance options, in that order.
  ASSERT_EQ(sdk->count("joinRoom"), 1u);
  const json args = sdk->last("joinRoom").args;
  EXPECT_EQ(args[0], "room-token");
  // Whole objects are compared, so a key that is missing, added or changed fails the test; the
  // order of the keys does not matter.
  EXPECT_EQ(args[1], json::parse(R"({
    "video": true, "audio": true, "data": true,
    "audioMuted": false, "videoMuted": false, "audio_only": false,
    "type": "public",
    "videoSize": {"minWidth": 320, "minHeight": 180, "maxWidth": 1280, "maxHeight": 720},
    "maxVideoLayers": 1})"));
  EXPECT_EQ(args[2], json::parse(R"({
    "allow_reconnect": true, "number_of_attempts": 3, "timeout_interval": 45,
    "chat_only": false, "forceTurn": false,
    "playerConfiguration": {"avatar": true, "audiomute": true, "videomute": true,
                            "bandwidht": true, "screenshot": false, "iconColor": "#dfc0ef"},
    "activeviews": "view"})"));
  EXPECT_TRUE(args[3].is_null()) << "no advance options";
  EXPECT_EQ(args[1].size(), 9u);
  EXPECT_EQ(args[2].size(), 7u);
  EXPECT_EQ(args[2]["playerConfiguration"].size(), 6u);
}

TEST_F(KivVideoViewClassEntryTest, PublishInfoCarriesTheThreeFlagsAsGiven) {
  showCallView();
  struct Case {
    bool audioMuted, videoMuted, audioOnly;
  };
  // The first three cases set one flag each, so two swapped arguments would show. The last sets
  // all three together.
  for (const Case c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}, Case{true, true, true}}) {
    const json info = view->getLocalStreamInfo(c.audioMuted, c.videoMuted, c.audioOnly);
    EXPECT_EQ(info["audioMuted"], c.audioMuted);
    EXPECT_EQ(info["videoMuted"], c.videoMuted);
    EXPECT_EQ(info["audio_only"], c.audioOnly);
    EXPECT_EQ(info.size(), 9u);
  }
}

TEST_F(KivVideoViewClassEntryTest, JoinedStreamGetsTheViewAsDelegateAndTheViewATapRecogniser) {
  showCallView();
  EXPECT_EQ(view->localStream, sdk->stream());
  // The view inherits both delegate interfaces, and the casts give the address of each base part,
  // which is what the double holds.
  EXPECT_EQ(sdk->streamDelegate().get(), static_cast<KivStreamDelegate*>(view.get()));
  EXPECT_EQ(sdk->roomDelegate().get(), static_cast<KivRoomDelegate*>(view.get()));
  EXPECT_EQ(view->gestureRecognizers().size(), 1u);
}

TEST_F(KivVideoViewClassEntryTest, JoinWithoutStreamInstallsNoTapAndStillHandlesTheRoom) {
  // Has to precede showCallView, because the join happens there.
  sdk->setJoinReturnsStream(false);
  showCallView();
  EXPECT_FALSE(view->localStream);
  EXPECT_EQ(sdk->count("setDelegate"), 0u);
  EXPECT_TRUE(view->gestureRecognizers().empty());
  connectGroup();
  EXPECT_TRUE(view->bottomView);
  EXPECT_EQ(sdk->count("publish"), 0u);
  ui::testing::tap(window, {195, 450});
  // Longer than the 0.25 s fade, so bars that had reacted to the tap would be hidden by now.
  runFor(0.3);
  EXPECT_TRUE(view->isOptionShow) << "no tap recogniser, so the bars stay";
}

TEST_F(KivVideoViewClassEntryTest, LoaderCoversTheViewFromItsZeroFrameOn) {
  view = KivVideoViewClass::create("room-token", host);
  ASSERT_TRUE(view->loader);
  EXPECT_EQ(view->loader->superview().get(), view.get());
  EXPECT_EQ(view->loader->frame(), ui::Rect::zero());
  window->addSubview(view);
  view->setFrame(window->bounds());
  // The loader follows the view's new frame without a layout pass being asked for.
  EXPECT_EQ(view->loader->frame(), view->bounds());
  EXPECT_EQ(view->loader->messageLabel->text(), "Loading.....");
  EXPECT_EQ(view->backgroundColor(), ui::Color::clear());
}

TEST_F(KivVideoViewClassEntryTest, PreviewIsMadeATenthOfASecondAfterCreation) {
  view = KivVideoViewClass::create("room-token", host);
  window->addSubview(view);
  view->setFrame(window->bounds());
  runFor(0.09);
  EXPECT_FALSE(view->localPlayer);
  runFor(0.01);
  ASSERT_TRUE(view->localPlayer);
  // 390 - 120 = 270 leaves 10 points to the right of the 110-point preview. The top of 40 is the
  // starting value of topViewHeight, used until a connected layout works out a new one.
  EXPECT_EQ(view->localPlayer->frame(), (ui::Rect{270, 40, 110, 130}));
  EXPECT_EQ(view->subviews().back(), view->localPlayer) << "in front";
  EXPECT_EQ(sdk->last("initLocalView").args, json::parse("[[270, 40, 110, 130]]"));
}

TEST_F(KivVideoViewClassEntryTest, ConnectBeforeThePreviewExistsAttachesItWhenItIsMade) {
  view = KivVideoViewClass::create("room-token", host);
  window->addSubview(view);
  view->setFrame(window->bounds());
  // Calls the double directly, since the fixture's connect would also run the queue for 0.1 s and
  // the preview would already exist.
  sdk->connect(connectMetadata("group", {participant("me", "Me")}));
  EXPECT_EQ(sdk->count("attachRenderer"), 0u);
  runFor(0.1);
  ASSERT_TRUE(view->localPlayer);
  EXPECT_EQ(sdk->attachedRenderer(), view->localPlayer);
}

TEST_F(KivVideoViewClassEntryTest, UserRoleIsModeratorOnlyWithARoomThatSaysSo) {
  sdk->setUserRole("moderator");
  showCallView();
  EXPECT_FALSE(view->getUserRole()) << "no room yet";
  connectGroup();
  EXPECT_TRUE(view->getUserRole());
  // Changed with the room still connected, to show that the role is asked for on each call and not
  // remembered.
  sdk->setUserRole("participant");
  EXPECT_FALSE(view->getUserRole());
}

TEST_F(KivVideoViewClassEntryTest, WithoutBackendTheViewJoinsNothingAndSaysSoOnce) {
  // The double is taken out but kept alive, so its call count can still be read.
  KivSdkDouble::uninstall();
  // Starts before the view is created, because the message is logged on the way in.
  ui::log::ScopedLogCapture log(ui::log::Level::trace);
  showCallView();
  EXPECT_FALSE(view->kivrtc);
  EXPECT_EQ(sdk->count("joinRoom"), 0u);
  EXPECT_EQ(log.count("no conferencing SDK backend"), 1u);
  EXPECT_FALSE(log.contains("room-token"));
  ASSERT_TRUE(view->localPlayer) << "a plain preview still takes its place";
  EXPECT_EQ(view->localPlayer->frame(), (ui::Rect{270, 40, 110, 130}));
}

TEST_F(KivVideoViewClassEntryTest, TheTokenNeverReachesTheLog) {
  ui::log::ScopedLogCapture log(ui::log::Level::trace);
  showCallView();
  connectGroup();
  sdk->roomDelegate()->roomDidError(sdk->room(), json::array({"timeout"}));
  sdk->roomDelegate()->didRoomDisconnect(json::array());
  runFor(1);
  // Without this check an empty log would let the loop below pass without looking at a line.
  EXPECT_FALSE(log.lines().empty());
  for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("room-token"), std::string::npos) << line.text;
}

TEST_F(KivVideoViewClassEntryTest, ArchivedViewJoinsNothingAndHasNoLoader) {
  view = KivVideoViewClass::createFromArchive();
  window->addSubview(view);
  view->setFrame(window->bounds());
  // Twice the preview's delay, so a preview that had been scheduled would exist by now.
  runFor(0.2);
  EXPECT_EQ(sdk->count("joinRoom"), 0u);
  EXPECT_FALSE(view->loader);
  EXPECT_FALSE(view->localPlayer);
  EXPECT_TRUE(view->subviews().empty());
  EXPECT_FALSE(view->token);
  EXPECT_EQ(view->roomMode, "group");
  EXPECT_EQ(view->currentFloorStatus, "noRequest");
  EXPECT_EQ(view->whichCharRoom, KivChatKey::none());
  EXPECT_DOUBLE_EQ(view->topViewHeight, 40.0);
}

TEST_F(KivVideoViewClassEntryTest, AReleasedViewIsNeverTouchedByLateCallbacksOrDeferrals) {
  showCallView();
  connectGroup();
  const auto room = sdk->room();
  // Leave work in flight: own-media reactions, a device-image update, a toast, the picker.
  sdk->roomDelegate()->didAudioEvents(ownMedia("Audio Off"));
  sdk->roomDelegate()->didNotifyDeviceUpdate("Speaker");
  sdk->roomDelegate()->roomDidEventError(room, eventError("late"));
  view->openAudioMediaList();
  ui::testing::tap(window, {195, 450});
  // Shows that the notifications are on at this point, so that finding them off after the release
  // proves something.
  EXPECT_TRUE(ui::Device::current().isGeneratingDeviceOrientationNotifications());
  std::weak_ptr<KivVideoViewClass> gone = view;
  // The window holds the view as well, so it has to be taken out there before the fixture's
  // pointer is the last one.
  view->removeFromSuperview();
  view.reset();
  ASSERT_TRUE(gone.expired()) << "nothing the view scheduled keeps it alive";

  EXPECT_FALSE(sdk->roomDelegate());
  EXPECT_FALSE(sdk->streamDelegate());
  sdk->clearCalls();
  // Lets the work left in flight come due with the view gone; the rotation after it does the same
  // for the orientation observer.
  runFor(2);
  window->rotate(true);
  runFor(0.2);
  EXPECT_TRUE(sdk->commands().empty()) << "no adjustLayout or any other call from a released view";
  EXPECT_FALSE(ui::Device::current().isGeneratingDeviceOrientationNotifications())
      << "the view hands back the orientation notifications it asked for";
  EXPECT_EQ(ui::NotificationCenter::defaultCenter().observerCount(ui::UIDeviceOrientationDidChangeNotification), 0u);
}

TEST_F(KivVideoViewClassEntryTest, AReleasedHostDelegateIsSkipped) {
  showCallView();
  connectGroup();
  EXPECT_TRUE(KivSetting::shared().isConnected);
  std::weak_ptr<RecordingHost> gone = host;
  // The fixture's pointer was the last strong one.
  host.reset();
  ASSERT_TRUE(gone.expired()) << "the view holds its host weakly";
  // Both callbacks would normally reach the host. With the host gone they have to skip it and
  // still finish the view's own work, as the cleared isConnected shows.
  sdk->roomDelegate()->roomDidError(sdk->room(), json::array({"timeout"}));
  sdk->roomDelegate()->didRoomDisconnect(json::array({"bye"}));
  EXPECT_FALSE(KivSetting::shared().isConnected);
}

}  // namespace
}  // namespace kiv
