// The call screen as a user sees it, rendered at scale 2: loading, connected in portrait, bars
// hidden, landscape, the audio device picker, recording, and two toasts. The simulated
// conference's talker view and local preview stand in for the camera pictures.
#include <gtest/gtest.h>

#include "CallTestSupport.h"
#include "SimPreviewTestSupport.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "sim/TalkerView.h"
#include "tests/support/Snapshot.h"
#include "ui/testing/Touch.h"

namespace kiv {
namespace {

using testing::CallViewTest;
using namespace kiv::testing;

class KivVideoViewClassSnapshotTest : public WithSimPreview<CallViewTest> {
 protected:
  // Connects a three-person group call first and then hands the talker view to the room delegate,
  // in that order because the delegate call passes the room. The closing run of 0.2 s and the
  // layout pass settle the screen, so each test changes it from the same state.
  void startCall() {
    showCallView();
    sdk->setDevices({"Earpiece", "Speaker", "AirPods Pro"});
    sdk->setSelectedDevice("Speaker");
    connect(connectMetadata("group", {participant("me", "Me"), participant("a", "Ada Lovelace"),
                                      participant("b", "Brian Kernighan", "moderator")}));
    auto talker = sim::TalkerView::create();
    talker->setTiles({{"a", "Ada Lovelace", false, false}, {"b", "Brian Kernighan", true, false}});
    sdk->roomDelegate()->roomDidActiveTalkerView(sdk->room(), talker);
    sdk->roomDelegate()->didNotifyDeviceUpdate("Speaker");
    runFor(0.2);
    window->layoutIfNeeded();
  }

  void expectScreen(const std::string& name) {
    window->layoutIfNeeded();
    // Two pixels per point, so a 390-point-wide window gives an image 780 pixels wide.
    EXPECT_SNAPSHOT(*window, "kit/core", name, {.scale = 2});
  }
};

TEST_F(KivVideoViewClassSnapshotTest, Loading) {
  // startCall() is left out on purpose: without a connection the screen stays in its loading
  // state.
  showCallView();
  runFor(0.3);
  expectScreen("call-loading");
}

TEST_F(KivVideoViewClassSnapshotTest, ConnectedPortrait) {
  startCall();
  view->bottomView->updateMessageCount(2);
  expectScreen("call-connected-portrait");
}

TEST_F(KivVideoViewClassSnapshotTest, BarsHidden) {
  startCall();
  // Half of the 390-point width and near the middle of the height, so the touch lands on the call
  // picture and not on a bar.
  ui::testing::tap(window, {195, 450});
  runFor(0.25);
  expectScreen("call-bars-hidden");
}

TEST_F(KivVideoViewClassSnapshotTest, LandscapeAfterRotation) {
  startCall();
  window->rotate(true);
  runFor(0.2);
  expectScreen("call-landscape");
}

TEST_F(KivVideoViewClassSnapshotTest, AudioPickerOpen) {
  startCall();
  view->didTapSwitchAudio();
  // The layout pass between the two runs gives views added in the first 0.1 s their frames before
  // the remaining 0.9 s play.
  runFor(0.1);
  window->layoutIfNeeded();
  runFor(0.9);
  expectScreen("call-audio-picker");
}

TEST_F(KivVideoViewClassSnapshotTest, RecordingIndicatorOn) {
  startCall();
  view->recordingUi(true);
  runFor(0.25);
  expectScreen("call-recording");
}

TEST_F(KivVideoViewClassSnapshotTest, TwoToasts) {
  startCall();
  // Both errors arrive without the clock moving between them, so their toasts share the screen
  // when the picture is taken.
  sdk->roomDelegate()->roomDidEventError(sdk->room(), eventError("Could not switch the layout"));
  sdk->roomDelegate()->roomDidEventError(sdk->room(), eventError("The host has unmuted all participants"));
  runFor(0.5);
  expectScreen("call-two-toasts");
}

}  // namespace
}  // namespace kiv
