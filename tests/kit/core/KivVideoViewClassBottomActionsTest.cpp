// Bottom-bar actions: the real buttons tapped by a finger reach the SDK; the audio device picker
// opens with the SDK's devices, selects one by its row's switch and closes.
#include <gtest/gtest.h>

#include <filesystem>

#include "CallTestSupport.h"
#include "kit/chrome/KivAudioMediaListView.h"
#include "kit/chrome/KivAudioMediaTableViewCell.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/chat/KivChatViewListView.h"
#include "kit/settings/KivAudioMediaModel.h"
#include "ui/testing/Touch.h"

namespace kiv {
namespace {

using nlohmann::json;
using testing::CallViewTest;
using namespace kiv::testing;

// Taps the bottom bar's buttons and the picker's switches with simulated touches, then compares
// the commands that reached the SDK double. The answers travel the other way: a test calls the
// room delegate as the SDK would, and the bar shows the result once runFor has moved the main
// queue on. A button's selected look therefore follows the stream's reported state and not the
// tap. startCall has to come before a tap, because the bar is built when the room connects, and it
// ends by clearing the recorded calls so that tests can compare whole command lists.
std::shared_ptr<ui::Button> buttonTagged(const KivBottomOptionView& bar, BottomOptions option) {
  for (const auto& b : bar.optionList)
    if (b->tag() == rawValue(option)) return b;
  return nullptr;
}

class KivVideoViewClassBottomActionsTest : public CallViewTest {
 protected:
  // Layout is forced before returning so that a tap lands on final frames. Clearing the calls last
  // drops what joining and connecting recorded; the device list and selection set beforehand stay
  // in place.
  void startCall() {
    showCallView();
    connectGroup();
    sdk->roomDelegate()->roomDidActiveTalkerView(sdk->room(), ui::View::create());
    window->layoutIfNeeded();
    sdk->clearCalls();
  }
  // A button missing from the bar also gives false, so callers assert the result and do not go on
  // with a tap that went nowhere.
  bool tapButton(BottomOptions option) {
    auto button = buttonTagged(*view->bottomView, option);
    return button && ui::testing::tapView(button);
  }
  // Opens the picker with the audio-switch button and lets it grow and reveal its table.
  std::shared_ptr<KivAudioMediaListView> openPicker() {
    // EXPECT and not ASSERT, since ASSERT needs a function that returns void. After a failed tap
    // the view's current picker is still returned, possibly null, so callers check it.
    EXPECT_TRUE(tapButton(BottomOptions::audioSwitch));
    // The two waits add up to the 0.7 s after which the table is revealed. The layout pass sits
    // between them because the table is laid out after the first wait.
    runFor(0.1);
    window->layoutIfNeeded();
    runFor(0.6);
    return view->kivAudioMediaView;
  }
  // Only visible cells are found. A cell of another type would come back as null, not be left out,
  // so the indexes keep matching the rows on screen.
  std::vector<std::shared_ptr<KivAudioMediaTableViewCell>> rows(const KivAudioMediaListView& picker) {
    std::vector<std::shared_ptr<KivAudioMediaTableViewCell>> found;
    for (const auto& cell : picker.listView->visibleCells())
      found.push_back(std::dynamic_pointer_cast<KivAudioMediaTableViewCell>(cell));
    return found;
  }
};

TEST_F(KivVideoViewClassBottomActionsTest, MuteButtonsAskTheStreamForTheOppositeOfTheirSelection) {
  startCall();
  ASSERT_TRUE(tapButton(BottomOptions::audio));
  ASSERT_TRUE(tapButton(BottomOptions::video));
  EXPECT_EQ(sdk->commands(), (std::vector<SdkCall>{{"muteSelfAudio", json::array({true})},
                                                   {"muteSelfVideo", json::array({true})}}));
  EXPECT_FALSE(view->bottomView->muteAudioBtn->isSelected()) << "the look waits for the SDK";

  // Plays the SDK's confirmation. Both buttons become selected, and the same two taps must now ask
  // for false.
  sdk->roomDelegate()->didAudioEvents(ownMedia("Audio Off"));
  sdk->roomDelegate()->didVideoEvents(ownMedia("Video Off"));
  runFor(0.1);
  sdk->clearCalls();
  ASSERT_TRUE(tapButton(BottomOptions::audio));
  ASSERT_TRUE(tapButton(BottomOptions::video));
  EXPECT_EQ(sdk->commands(), (std::vector<SdkCall>{{"muteSelfAudio", json::array({false})},
                                                   {"muteSelfVideo", json::array({false})}}));
}

// The default buttons are kept from call to call; a call that ended muted must not leave the
// next call's buttons struck through while its stream is live.
TEST_F(KivVideoViewClassBottomActionsTest, TheNextCallsOwnMediaButtonsStartFromItsLiveStream) {
  startCall();
  sdk->roomDelegate()->didAudioEvents(ownMedia("Audio Off"));
  sdk->roomDelegate()->didVideoEvents(ownMedia("Video Off"));
  runFor(0.1);
  ASSERT_TRUE(view->bottomView->muteAudioBtn->isSelected());
  ASSERT_TRUE(view->bottomView->muteVideoBtn->isSelected());
  // Ends the call while both buttons are selected and lets go of its view. The second of queue
  // time lets deferred work of the first call finish before the next one starts.
  sdk->roomDelegate()->didRoomDisconnect(json::array());
  view->removeFromSuperview();
  view.reset();
  runFor(1.0);

  startCall();
  runFor(0.1);
  // Ties muteAudioBtn to the button in the bar's list, so the checks below look at the button that
  // is tapped.
  ASSERT_EQ(view->bottomView->muteAudioBtn, buttonTagged(*view->bottomView, BottomOptions::audio));
  EXPECT_FALSE(view->bottomView->muteAudioBtn->isSelected()) << "the same default button, shown for the new stream";
  EXPECT_FALSE(view->bottomView->muteVideoBtn->isSelected());
  ASSERT_TRUE(tapButton(BottomOptions::audio));
  ASSERT_TRUE(tapButton(BottomOptions::video));
  EXPECT_EQ(sdk->commands(), (std::vector<SdkCall>{{"muteSelfAudio", json::array({true})},
                                                   {"muteSelfVideo", json::array({true})}}))
      << "the first tap mutes";
}

// A host's new list brings new buttons in the middle of a muted call: they show the stream's state.
TEST_F(KivVideoViewClassBottomActionsTest, AHostListChangedDuringTheCallShowsTheOwnMediaState) {
  startCall();
  sdk->roomDelegate()->didAudioEvents(ownMedia("Audio Off"));
  runFor(0.1);
  auto audio = ui::Button::create(ui::ButtonType::custom);
  audio->setTag(rawValue(BottomOptions::audio));
  auto video = ui::Button::create(ui::ButtonType::custom);
  video->setTag(rawValue(BottomOptions::video));
  // The two buttons start out opposite to what they must show: audio unselected with its stream
  // off, video selected with its stream on. A bar that left either button alone would fail.
  video->setSelected(true);  // the host's button, in whatever state the host left it
  KivSetting::shared().configureBottomOptionList({audio, video});
  runFor(0.1);
  window->layoutIfNeeded();
  ASSERT_EQ(view->bottomView->muteAudioBtn, audio);
  EXPECT_TRUE(audio->isSelected()) << "the stream's audio is off";
  EXPECT_FALSE(video->isSelected()) << "the stream's video is on";
  sdk->clearCalls();
  ASSERT_TRUE(tapButton(BottomOptions::audio));
  EXPECT_EQ(sdk->commands(), (std::vector<SdkCall>{{"muteSelfAudio", json::array({false})}}));
}

TEST_F(KivVideoViewClassBottomActionsTest, CameraAndEndCallButtonsReachTheSdk) {
  startCall();
  // Saves a chat first, so that the empty store at the end shows that the disconnect tap cleared
  // it.
  auto chat = KivChatModel::create();
  KivSetting::shared().saveGroupChatData(chat);
  ASSERT_TRUE(tapButton(BottomOptions::cameraSwitch));
  ASSERT_TRUE(tapButton(BottomOptions::disconnect));
  EXPECT_EQ(sdk->commandNames(), (std::vector<std::string>{"switchCamera", "disconnect"}));
  EXPECT_TRUE(KivSetting::shared().allChatData().empty());
}

TEST_F(KivVideoViewClassBottomActionsTest, GroupChatButtonOpensTheGroupChat) {
  startCall();
  // The count lives in the view and the badge in the bar, so the test fills both and expects both
  // to be cleared.
  view->messageCount = 3;
  view->bottomView->updateMessageCount(3);
  ASSERT_TRUE(tapButton(BottomOptions::groupChat));
  ASSERT_TRUE(view->kivChatView);
  EXPECT_EQ(view->kivChatView->superview().get(), view.get());
  runFor(1.0);  // the unread count clears once the panel is open
  EXPECT_EQ(view->messageCount, 0);
  EXPECT_TRUE(view->bottomView->nameLabel->isHidden());
  EXPECT_TRUE(sdk->commands().empty());
}

TEST_F(KivVideoViewClassBottomActionsTest, ActionsWithoutStreamOrRoomDoNothing) {
  // The join gives no stream and the test does not connect, so neither stream nor room exists.
  // There is no bar to tap yet either, which is why the handlers are called directly.
  sdk->setJoinReturnsStream(false);
  showCallView();
  sdk->clearCalls();
  view->didTapMuteAudio(false);
  view->didTapMuteVideo(true);
  view->didTapSwitchCamera(false);
  view->didTapDisconnect(false);
  view->didTapSwitchAudio();
  view->didSelectAudioMedia(KivAudioMediaModel::create());
  EXPECT_TRUE(sdk->commands().empty());
  EXPECT_FALSE(view->kivAudioMediaView);
}

TEST_F(KivVideoViewClassBottomActionsTest, PickerListsTheSdkDevicesWithTheSelectedOneSwitchedOn) {
  sdk->setDevices({"Earpiece", "Speaker"});
  sdk->setSelectedDevice("Speaker");
  startCall();
  // openPicker is not used here because it moves the time on, and the checks below need the picker
  // at the very moment it opens.
  ASSERT_TRUE(tapButton(BottomOptions::audioSwitch));
  auto picker = view->kivAudioMediaView;
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->superview().get(), view.get());
  EXPECT_EQ(view->subviews().back(), picker);
  // The model frame takes its final value at once, while the presentation frame starts from zero
  // width. Reading just one of them would miss either the target or the animation.
  EXPECT_EQ(picker->frame(), view->bounds()) << "grown (model value)";
  EXPECT_NEAR(picker->presentationFrame(ui::now()).width(), 0, 1e-9) << "from a point";
  ASSERT_EQ(picker->audioMediaOptions.size(), 2u);
  EXPECT_EQ(picker->audioMediaOptions[0]->mediaName, "Earpiece");
  EXPECT_FALSE(picker->audioMediaOptions[0]->isSelected);
  EXPECT_EQ(picker->audioMediaOptions[1]->mediaName, "Speaker");
  EXPECT_TRUE(picker->audioMediaOptions[1]->isSelected);

  runFor(0.1);
  window->layoutIfNeeded();
  ASSERT_TRUE(picker->listView);
  // Two rows of 72 points make 144.
  EXPECT_EQ(picker->listView->frame().size, (ui::Size{360, 144}));
  EXPECT_DOUBLE_EQ(picker->listView->alpha(), 0);
  // With the 0.1 s above this reaches 0.69 s, just short of the reveal; the next 0.01 s crosses
  // it.
  runFor(0.59);
  EXPECT_DOUBLE_EQ(picker->listView->alpha(), 0);
  runFor(0.01);
  EXPECT_DOUBLE_EQ(picker->listView->alpha(), 1) << "revealed 0.7 s after opening";
  auto cells = rows(*picker);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0]->nameLabel->text(), "Earpiece");
  EXPECT_FALSE(cells[0]->menuSwitch->isOn());
  EXPECT_EQ(cells[1]->nameLabel->text(), "Speaker");
  EXPECT_TRUE(cells[1]->menuSwitch->isOn());
}

TEST_F(KivVideoViewClassBottomActionsTest, TableSizeFollowsTheNumberOfDevices) {
  struct Case {
    std::vector<std::string> devices;
    double height;
  };
  // Each row adds 72 points up to a limit of 350: five rows would need 360 and get 350. The row
  // count still has to be five, so the limit cuts the table's height and not its content.
  for (const auto& c : {Case{{}, 0}, Case{{"Earpiece"}, 72}, Case{{"A", "B", "C", "D", "E"}, 350}}) {
    SCOPED_TRACE(c.devices.size());
    // Rebuilds the whole fixture for each case, so no picker or call is carried over. The devices
    // are set afterwards because SetUp makes a new SDK double.
    CallViewTest::TearDown();
    CallViewTest::SetUp();
    sdk->setDevices(c.devices);
    startCall();
    auto picker = openPicker();
    ASSERT_TRUE(picker && picker->listView);
    EXPECT_EQ(picker->listView->frame().size, (ui::Size{360, c.height}));
    EXPECT_EQ(picker->listView->numberOfRows(0), static_cast<int>(c.devices.size()));
  }
}

TEST_F(KivVideoViewClassBottomActionsTest, FlippingARowSwitchSwitchesOnceAndClosesThePicker) {
  sdk->setDevices({"Earpiece", "Speaker"});
  sdk->setSelectedDevice("Speaker");
  startCall();
  auto picker = openPicker();
  ASSERT_TRUE(picker && picker->listView);
  auto cells = rows(*picker);
  ASSERT_EQ(cells.size(), 2u);
  sdk->clearCalls();
  // Earpiece is the row that is off, so this tap turns it on while Speaker is still shown as
  // selected.
  ASSERT_TRUE(ui::testing::tapView(cells[0]->menuSwitch));
  EXPECT_EQ(sdk->commands(), (std::vector<SdkCall>{{"switchMediaDevice", json::array({"Earpiece"})}}));
  EXPECT_FALSE(picker->listView->superview()) << "the table goes at once";
  EXPECT_EQ(picker->superview().get(), view.get()) << "the overlay shrinks first";
  EXPECT_EQ(picker->frame().size, ui::Size::zero());
  // Closing has two stages: the table leaves at the tap, and the overlay leaves its superview
  // after it has shrunk. The view's own pointer outlives both.
  runFor(1.0);
  EXPECT_FALSE(picker->superview());
  EXPECT_EQ(view->kivAudioMediaView, picker) << "kept until the next opening";
  EXPECT_EQ(sdk->count("switchMediaDevice"), 1u);

  // The SDK confirms; the bar shows the new device 0.1 s later.
  sdk->roomDelegate()->didNotifyDeviceUpdate("Earpiece");
  runFor(0.1);
  const auto image = view->bottomView->switchAudioBtn->image(ui::ControlState::normal);
  ASSERT_TRUE(image);
  // The stem drops folder and extension. "earpic" is the image chosen for the device; the default
  // button's own image has the stem "earpiece", so the two can be told apart.
  EXPECT_EQ(std::filesystem::path(image->path()).stem(), "earpic");
}

TEST_F(KivVideoViewClassBottomActionsTest, TurningTheSelectedDeviceOffStillSelectsIt) {
  sdk->setDevices({"Earpiece", "Speaker"});
  sdk->setSelectedDevice("Speaker");
  startCall();
  auto picker = openPicker();
  ASSERT_TRUE(picker && picker->listView);
  sdk->clearCalls();
  // Speaker's switch is on, so the tap turns it off. The command still names Speaker: a row picks
  // its device whatever value its switch ends up with.
  ASSERT_TRUE(ui::testing::tapView(rows(*picker)[1]->menuSwitch));
  EXPECT_EQ(sdk->commands(), (std::vector<SdkCall>{{"switchMediaDevice", json::array({"Speaker"})}}));
}

TEST_F(KivVideoViewClassBottomActionsTest, TappingTheDimmedBackgroundClosesWithoutSwitching) {
  startCall();
  auto picker = openPicker();
  ASSERT_TRUE(picker);
  sdk->clearCalls();
  // Halfway across the 390-point window and near its top, to hit the dimmed overlay and not the
  // table.
  ui::testing::tap(window, {195, 100});
  EXPECT_TRUE(sdk->commands().empty());
  runFor(1.0);
  EXPECT_FALSE(picker->superview());
  EXPECT_TRUE(view->bottomView->superview()) << "the call is still there";
}

TEST_F(KivVideoViewClassBottomActionsTest, ReopeningReplacesThePicker) {
  startCall();
  // Holding the first picker keeps its memory in use, so the second cannot get the same address
  // and the comparison below means something.
  auto first = openPicker();
  ui::testing::tap(window, {195, 100});
  runFor(1.0);
  auto second = openPicker();
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_EQ(view->kivAudioMediaView, second);
}

TEST_F(KivVideoViewClassBottomActionsTest, DeviceImagesFollowTheSdkName) {
  startCall();
  struct Case {
    std::string device, image;
  };
  // The match is exact and case-sensitive. "Speaker" and "Earpiece" have images of their own,
  // while "speaker" in lower case falls through to the same image as "AirPods".
  for (const auto& c : {Case{"Speaker", "speaker"}, Case{"Earpiece", "earpic"}, Case{"speaker", "blueTooth"},
                        Case{"AirPods", "blueTooth"}}) {
    sdk->roomDelegate()->didNotifyDeviceUpdate(c.device);
    runFor(0.1);
    const auto image = view->bottomView->switchAudioBtn->image(ui::ControlState::normal);
    ASSERT_TRUE(image);
    EXPECT_EQ(std::filesystem::path(image->path()).stem(), c.image) << c.device;
  }
}

TEST_F(KivVideoViewClassBottomActionsTest, DeviceUpdateBeforeTheBarChangesNothing) {
  showCallView();
  sdk->roomDelegate()->didNotifyDeviceUpdate("Speaker");
  // Longer than the 0.1 s a device image takes to appear, so the update has run its course before
  // there is a bar. Connecting afterwards must not bring it back.
  runFor(0.2);
  connectGroup();
  const auto image = view->bottomView->switchAudioBtn->image(ui::ControlState::normal);
  ASSERT_TRUE(image);
  EXPECT_EQ(std::filesystem::path(image->path()).stem(), "earpiece") << "the default button's own image";
}

}  // namespace
}  // namespace kiv
