/*
 * Covers the bottom button bar: delayed layout, touch-down reports chosen by button tag, the
 * message badge, the audio-device image and changes that arrive as notifications. A bar gets its
 * buttons at creation and lays them out on the main queue 0.1 s later, so frames and actions can
 * be checked only after the queue has run. Later lists go through the settings store, which leads
 * the bar to drop its old buttons at once and place the new ones after the same delay. The second
 * fixture adds a window and constraints, because resizing depends on the surrounding call view.
 */
#include "kit/chrome/KivBottomOptionView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChromeTestSupport.h"
#include "kit/settings/KivChatModel.h"
#include "ui/core/Window.h"
#include "ui/layout/Constraint.h"
#include "ui/testing/Touch.h"

namespace kiv {
namespace {

using testing::ChromeTest;
using testing::hostButton;
using testing::hostButtons;
using testing::imageName;

// Stores each call as text, with on or off for the state passed in, so one vector comparison
// checks order, number and argument together. The audio-switch and group-chat calls carry no state
// and are stored as bare names.
struct RecordingBottomDelegate : KivBottomOptionDelegate {
  std::vector<std::string> calls;
  void didTapMuteAudio(bool s) override { calls.push_back(std::string("muteAudio ") + (s ? "on" : "off")); }
  void didTapMuteVideo(bool s) override { calls.push_back(std::string("muteVideo ") + (s ? "on" : "off")); }
  void didTapSwitchCamera(bool s) override { calls.push_back(std::string("switchCamera ") + (s ? "on" : "off")); }
  void didTapSwitchAudio() override { calls.push_back("switchAudio"); }
  void didTapDisconnect(bool s) override { calls.push_back(std::string("disconnect ") + (s ? "on" : "off")); }
  void didTapGroupChat() override { calls.push_back("groupChat"); }
};

class KivBottomOptionViewTest : public ChromeTest {
 protected:
  // Sets the frame straight after creation, since the delayed layout divides the bar's width by
  // the number of buttons. The default 300 gives six buttons a step of 50.
  std::shared_ptr<KivBottomOptionView> makeBar(KivBottomOptionView::ButtonList list, double width = 300) {
    auto bar = KivBottomOptionView::create(std::move(list), ui::Color::white(), delegate);
    bar->setFrame({0, 0, width, 50});
    return bar;
  }
  std::shared_ptr<KivBottomOptionView> makeDefaultBar() { return makeBar(KivSetting::shared().getBottomOptionList()); }

  std::shared_ptr<RecordingBottomDelegate> delegate = std::make_shared<RecordingBottomDelegate>();
};

TEST_F(KivBottomOptionViewTest, DefaultButtonsAreLaidOutAtFiftyPointStepsAfterATenthOfASecond) {
  auto bar = makeDefaultBar();
  runFor(0.09);
  EXPECT_TRUE(bar->subviews().empty()) << "the buttons wait for the bar's frame";

  // Opened after the first wait, so the six counted lines come from the layout itself.
  ui::log::ScopedLogCapture log(ui::log::Level::debug);
  runFor(0.01);
  EXPECT_EQ(log.count("button Tag "), 6u);
  EXPECT_TRUE(log.contains("button Tag 6"));
  ASSERT_EQ(bar->optionList.size(), 6u);
  // Button i stands at 10 + i * step, with step = 300 / 6 = 50. The last one starts at 260 and
  // ends exactly at the bar's right edge.
  const double expectedX[] = {10, 60, 110, 160, 210, 260};
  for (size_t i = 0; i < 6; ++i) {
    const auto& button = bar->optionList[i];
    EXPECT_EQ(button->superview().get(), bar.get());
    EXPECT_EQ(button->frame(), ui::Rect(expectedX[i], 5, 40, 40)) << "button " << i << "\n" << bar->describe();
  }
  EXPECT_EQ(bar->muteAudioBtn, bar->optionList[0]);
  EXPECT_EQ(bar->muteVideoBtn, bar->optionList[1]);
  EXPECT_EQ(bar->switchAudioBtn, bar->optionList[3]);

  // The badge sits by the group-chat button (index 4), behind every button, hidden until a count.
  EXPECT_EQ(bar->nameLabel->superview().get(), bar.get());
  EXPECT_EQ(bar->subviews().front(), bar->nameLabel);
  // x is 4 * 50 + 40 - 5 = 235. The button spans 210 to 250, so the badge overlaps its last 15
  // points, which is why being first among the subviews matters.
  EXPECT_EQ(bar->nameLabel->frame(), ui::Rect(235, 2, 30, 30));
  EXPECT_EQ(bar->nameLabel->text(), "0");
  EXPECT_TRUE(bar->nameLabel->isHidden());
  // Half of the 30-point side, which with clipping makes the square label a disc.
  EXPECT_DOUBLE_EQ(bar->nameLabel->cornerRadius(), 15);
  EXPECT_TRUE(bar->nameLabel->clipsToBounds());
}

TEST_F(KivBottomOptionViewTest, BadgeSitsBesideTheGroupChatButtonWhereverItIs) {
  // Group chat last of six on a 300-point bar: step 50, button at 260, badge at 285.
  auto bar = makeBar(hostButtons({1, 2, 3, 4, 5, 6}));
  runFor(0.1);
  EXPECT_EQ(bar->optionList[5]->frame().x(), 260);
  EXPECT_EQ(bar->nameLabel->frame(), ui::Rect(285, 2, 30, 30));
}

TEST_F(KivBottomOptionViewTest, EachKnownButtonReportsOnTouchDownWithItsSelectedState) {
  struct Case {
    long tag;
    bool selected;
    const char* expected;
  };
  // The expected text depends on the selected state for tags 1, 2, 3 and 5. Tag 4 is selected here
  // and still reports a bare name.
  const Case cases[] = {{1, false, "muteAudio off"},    {1, true, "muteAudio on"},  {2, true, "muteVideo on"},
                        {3, false, "switchCamera off"}, {4, true, "switchAudio"},   {5, true, "disconnect on"},
                        {6, false, "groupChat"}};
  for (const auto& c : cases) {
    testing::resetSharedState();
    // The recorder belongs to the fixture and survives the shared reset, so its calls must be
    // cleared by hand between cases.
    delegate->calls.clear();
    auto bar = makeBar(hostButtons({c.tag}));
    runFor(0.1);
    auto& button = *bar->optionList[0];
    button.setSelected(c.selected);
    button.sendActions(ui::ControlEvent::touchUpInside);
    // Checked before the touch-down is sent; afterwards a report from the touch-up could not be
    // told apart.
    EXPECT_TRUE(delegate->calls.empty()) << "tag " << c.tag << ": touch-up must not fire";
    button.sendActions(ui::ControlEvent::touchDown);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{c.expected}) << "tag " << c.tag;
    EXPECT_EQ(button.isSelected(), c.selected) << "the bar leaves the selected state alone";
  }
}

TEST_F(KivBottomOptionViewTest, AFingerOnTheAudioButtonReachesTheDelegateOnce) {
  auto window = ui::Window::create();
  auto bar = makeDefaultBar();
  window->addSubview(bar);
  bar->setFrame({45, 700, 300, 50});
  runFor(0.1);
  // A tap contains both a touch-down and a touch-up, so the single entry shows that the pair is
  // not reported twice.
  ui::testing::tapView(bar->optionList[0]);
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"muteAudio off"});
}

TEST_F(KivBottomOptionViewTest, HostButtonWithAnUnknownTagIsShownWithoutAnActionOfTheBar) {
  auto host = hostButton(9);
  int hostTaps = 0;
  // The host action needs an owner object. A shared int is enough, and it lives until the test
  // ends.
  auto owner = std::make_shared<int>(0);
  host->addTarget(owner, "hostAction", ui::ControlEvent::touchDown, [&](ui::Control&) { ++hostTaps; });
  auto bar = makeBar({host});
  runFor(0.1);
  EXPECT_EQ(host->superview().get(), bar.get());
  EXPECT_EQ(host->frame(), ui::Rect(10, 5, 40, 40));
  EXPECT_FALSE(host->hasTarget(bar, "selfMuteAudio:"));
  // Stricter than the check by name above, as it would also catch a bar action registered under a
  // different name.
  EXPECT_EQ(host->targetCount(), 1u) << "only the host's own action";
  host->sendActions(ui::ControlEvent::touchDown);
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_EQ(hostTaps, 1);
}

TEST_F(KivBottomOptionViewTest, EndCallEmptiesTheChatHistoryEvenWithoutADelegate) {
  auto chat = KivChatModel::create();
  chat->message = "hello";
  // Puts a message in the store first, so that the empty history at the end is the work of the
  // button.
  KivSetting::shared().saveGroupChatData(chat);
  auto bar = makeBar(hostButtons({5}));
  runFor(0.1);
  // The bar does not own its delegate, so dropping the fixture's reference leaves it with nobody
  // to report to. Clearing the history must not depend on that link.
  delegate.reset();
  bar->optionList[0]->sendActions(ui::ControlEvent::touchDown);
  EXPECT_TRUE(KivSetting::shared().allChatData().empty());
}

TEST_F(KivBottomOptionViewTest, TapsWithTheDelegateGoneDoNothing) {
  // Tag 5 is left out because ending the call also clears the chat history, which has its own
  // test.
  auto bar = makeBar(hostButtons({1, 2, 3, 4, 6}));
  runFor(0.1);
  auto calls = delegate;  // keeps the record alive while the bar's link is gone
  bar->delegate.reset();
  for (const auto& button : bar->optionList) button->sendActions(ui::ControlEvent::touchDown);
  EXPECT_TRUE(calls->calls.empty());
}

TEST_F(KivBottomOptionViewTest, MessageCountShowsTheBadgeFromOne) {
  struct Case {
    int64_t count;
    bool hidden;
    const char* text;
  };
  // The text follows the count even while the badge is hidden, as with -2, and 120 is written in
  // full. Going from 1 to -2 also checks that a visible badge is hidden again.
  const Case cases[] = {{0, true, "0"}, {3, false, "3"}, {1, false, "1"}, {-2, true, "-2"}, {120, false, "120"}};
  auto bar = makeDefaultBar();
  runFor(0.1);
  for (const auto& c : cases) {
    bar->updateMessageCount(c.count);
    EXPECT_EQ(bar->nameLabel->isHidden(), c.hidden) << c.count;
    EXPECT_EQ(bar->nameLabel->text(), c.text);
  }
}

TEST_F(KivBottomOptionViewTest, AudioDeviceNamesPickTheirImageExactly) {
  struct Case {
    const char* device;
    const char* image;
  };
  // Matching is exact and case-sensitive: "Speaker" gets its own image, while "speaker" falls
  // through to blueTooth like an unknown device.
  const Case cases[] = {{"Earpiece", "earpic"},  {"Speaker", "speaker"}, {"speaker", "blueTooth"},
                        {"EARPIECE", "blueTooth"}, {"AirPods Pro", "blueTooth"}, {"", "blueTooth"}};
  auto bar = makeDefaultBar();
  runFor(0.1);
  ASSERT_TRUE(bar->switchAudioBtn);
  for (const auto& c : cases) {
    // A new capture for each case, so a line logged for an earlier device cannot satisfy the
    // check.
    ui::log::ScopedLogCapture log(ui::log::Level::debug);
    bar->updateAudioDeviceImage(c.device);
    EXPECT_EQ(imageName(bar->switchAudioBtn->image(ui::ControlState::normal)), c.image) << c.device;
    EXPECT_TRUE(log.contains(std::string("media Name ") + c.device));
  }
}

TEST_F(KivBottomOptionViewTest, AudioDeviceImageWithoutTheBundleChangesNothing) {
  auto bar = makeBar(hostButtons({4}));
  runFor(0.1);
  // Loaded while the resource directory is still valid. The button then has a known image, and the
  // test can tell "kept" from "cleared".
  auto before = loadImage("earpiece");
  ASSERT_TRUE(before);
  bar->switchAudioBtn->setImage(before);
  setResourceDirectory("/nonexistent/kiv-bundle");
  bar->updateAudioDeviceImage("Speaker");
  EXPECT_EQ(bar->switchAudioBtn->image(ui::ControlState::normal), before);
}

TEST_F(KivBottomOptionViewTest, ColourNotificationRecoloursAndOtherObjectsAreIgnored) {
  auto bar = makeDefaultBar();
  const auto blue = ui::Color::blue().withAlpha(0.5);
  auto& center = ui::NotificationCenter::defaultCenter();
  // Posted without running the queue first, so the bar has to be listening from creation and not
  // from its delayed layout.
  center.post("BottomViewColorUpdate", blue);
  EXPECT_EQ(bar->backgroundColor(), blue);
  EXPECT_EQ(bar->bgColorComponent, blue);

  // A payload that is not a colour, or no payload, must leave the last valid colour in place.
  center.post("BottomViewColorUpdate", std::string("red"));
  center.post("BottomViewColorUpdate");
  EXPECT_EQ(bar->backgroundColor(), blue);

  runFor(0.1);
  // Integers instead of buttons. The bar must reject the payload before it removes anything, and
  // the extra wait would expose a layout queued by mistake.
  center.post("BottomViewConfigurList", std::vector<int>{1, 2});
  runFor(0.1);
  EXPECT_EQ(bar->optionList.size(), 6u);
  EXPECT_EQ(bar->optionList[0]->superview().get(), bar.get());
}

TEST_F(KivBottomOptionViewTest, SettingUpAgainKeepsOneRegistrationPerName) {
  auto bar = makeDefaultBar();
  auto& center = ui::NotificationCenter::defaultCenter();
  EXPECT_EQ(center.registrationCount(bar, "BottomViewColorUpdate"), 1u);
  EXPECT_EQ(center.registrationCount(bar, "BottomViewConfigurList"), 1u);
  // Two in total means that the bar listens to nothing beyond these two names. A duplicate would
  // make it handle one post twice.
  EXPECT_EQ(center.registrationCount(bar), 2u);
}

// The bar as the call view places it: pinned 5 below the safe-area bottom, centred, sized by
// constraints, with rect = the call view's bounds.
class KivBottomOptionViewReconfigureTest : public KivBottomOptionViewTest {
 protected:
  // Order matters: the bar needs its reference rect and its place in the call view before the
  // constraints are activated. The first layout is then run off, so the tests start from a settled
  // bar.
  void SetUp() override {
    KivBottomOptionViewTest::SetUp();
    window = ui::Window::create({390, 844}, {47, 0, 34, 0});
    callView = ui::View::create();
    callView->setFrame(window->bounds());
    window->addSubview(callView);
    bar = KivBottomOptionView::create(KivSetting::shared().getBottomOptionList(), ui::Color::white(), delegate);
    bar->rect = callView->bounds();
    bar->setFrame({15, 844 - 65, 360, 50});
    callView->addSubview(bar);
    // Otherwise the frame set above would be turned into constraints that compete with the
    // explicit ones.
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::Constraint::activate({bar->bottomAnchor().constraintEqualTo(callView->safeAreaLayoutGuide().bottomAnchor(), 5),
                              bar->widthAnchor().constraintEqualToConstant(360),
                              bar->centerXAnchor().constraintEqualTo(callView->centerXAnchor()),
                              bar->heightAnchor().constraintEqualToConstant(50)});
    callView->layoutIfNeeded();
    runFor(0.1);
    KivSetting::shared().connectionEstablishSuccess(true);
  }

  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::View> callView;
  std::shared_ptr<KivBottomOptionView> bar;
};

TEST_F(KivBottomOptionViewReconfigureTest, FourButtonsReplaceTheOldAtOnceAndTheBarShrinksLater) {
  // The safe area ends at 844 - 34 = 810 and the bar's bottom lies 5 lower, at 815, so its top is
  // at 765.
  ASSERT_EQ(bar->frame(), ui::Rect(15, 844 - 34 + 5 - 50, 360, 50)) << callView->describe();
  // A copy, because the bar's own list is replaced by the reconfiguration.
  const auto old = bar->optionList;
  const auto four = hostButtons({1, 2, 5, 6});
  KivSetting::shared().configureBottomOptionList(four);

  for (const auto& button : old) EXPECT_EQ(button->superview(), nullptr);
  EXPECT_EQ(bar->optionList, four);
  EXPECT_EQ(four[0]->superview(), nullptr) << "the new buttons come 0.1 s later";
  EXPECT_EQ(bar->nameLabel->superview().get(), bar.get()) << "the badge stays until the next layout";

  runFor(0.1);
  // Four buttons at 60 points give 240, centred at (390 - 240) / 2 = 75.
  EXPECT_EQ(bar->frame(), ui::Rect(75, 844 - 34 + 5 - 50, 240, 50)) << callView->describe();
  const double expectedX[] = {10, 70, 130, 190};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(four[i]->frame(), ui::Rect(expectedX[i], 5, 40, 40)) << i;
  // Tag 6 is now at index 3 with a step of 60, so the badge starts at 215.
  EXPECT_EQ(bar->nameLabel->frame(), ui::Rect(180 + 40 - 5, 2, 30, 30));
  // The old buttons no longer report to this bar.
  old[0]->sendActions(ui::ControlEvent::touchDown);
  EXPECT_TRUE(delegate->calls.empty());
  four[0]->sendActions(ui::ControlEvent::touchDown);
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"muteAudio off"});
}

TEST_F(KivBottomOptionViewReconfigureTest, ReconfiguringTwiceWithTheSameListKeepsOneActionPerButton) {
  const auto two = hostButtons({1, 9});
  KivSetting::shared().configureBottomOptionList(two);
  runFor(0.1);
  KivSetting::shared().configureBottomOptionList(two);
  runFor(0.1);
  EXPECT_EQ(bar->frame().width(), 120);
  // The same button objects pass through the setup twice. A leftover action would report one touch
  // two times.
  EXPECT_EQ(two[0]->targetCount(ui::ControlEvent::touchDown), 1u);
  EXPECT_EQ(two[1]->frame(), ui::Rect(70, 5, 40, 40));
  // This list has no group-chat button, so the layout has no new position to give the badge.
  EXPECT_EQ(bar->nameLabel->superview().get(), bar.get()) << "the badge stays where it was placed last";
}

TEST_F(KivBottomOptionViewReconfigureTest, AReleasedBarIsNeitherKeptAliveNorCalledByItsPendingWork) {
  // Queues the delayed layout that must then outlive the bar.
  KivSetting::shared().configureBottomOptionList(hostButtons({1, 2}));
  std::weak_ptr<KivBottomOptionView> weak = bar;
  bar->removeFromSuperview();
  // The call view's reference went with the removal and this was the fixture's. Expiry now proves
  // that neither the queued work nor the notification centre owns the bar.
  bar.reset();
  EXPECT_TRUE(weak.expired());
  runFor(0.2);
  // Under the sanitizers a touched, released bar would stop the test here.
  ui::NotificationCenter::defaultCenter().post("BottomViewColorUpdate", ui::Color::red());
}

}  // namespace
}  // namespace kiv
