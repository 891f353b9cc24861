// The call view's moderator menu over the SDK double: the entries per role, the panel opened
// from the top bar, the switches reaching the SDK by touch, the SDK's answers moving the
// entries, the open panel, the recording indicator and the participants' notices.
#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "kit/chrome/KivToastView.h"
#include "ui/core/Log.h"

namespace kiv::testing {
namespace {

using Strings = std::vector<std::string>;
using Callback = void (KivRoomDelegate::*)(const KivPayload&);

// Looks at direct subviews only, in their order, so a toast drops out of the result once it has
// been removed from the view.
std::vector<std::shared_ptr<KivToastView>> toastsIn(const ui::View& view) {
  std::vector<std::shared_ptr<KivToastView>> out;
  for (const auto& sub : view.subviews())
    if (auto toast = std::dynamic_pointer_cast<KivToastView>(sub)) out.push_back(toast);
  return out;
}

// A non-null pointer is not enough, because an indicator can outlive its removal; it must also sit
// directly in this view.
bool shows(const KivVideoViewClass& view, const std::shared_ptr<ui::ImageView>& indicator) {
  return indicator && indicator->superview().get() == &view;
}

// --- Entries and the panel, per role ---

struct RoleCase {
  const char* role;
  // In menu order, each written as the entry's name and its state, the form that names() returns.
  Strings entries;
};

// A fixture of its own for the role parameter, so the plain tests on MenuTest are not repeated for
// each role.
class MenuRoleTest : public MenuTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(MenuRoleTest, ConnectBuildsTheRoleEntriesAllOffAndTheMenuShowsOneRowEach) {
  joinAs(GetParam().role);
  EXPECT_EQ(names(), GetParam().entries);
  auto panel = openMenu();
  ASSERT_TRUE(panel && panel->listView);
  const size_t n = GetParam().entries.size();
  // Compares pointers, not contents. The panel has to share the call view's entries, or a state
  // changed there would not be seen when a row reloads.
  EXPECT_EQ(panel->menuOption, view->moreOptionList) << "the very entry objects";
  EXPECT_EQ(panel->listView->visibleCells().size(), n);
  // The size rule applied to a view 390 wide: 390 - 30 = 360, with 3 x 70 = 210 for a moderator
  // and 70 for a participant.
  EXPECT_EQ(panel->listView->frame().size, (ui::Size{360, 70.0 * static_cast<double>(n)}));
  EXPECT_EQ(panel->listView->alpha(), 1);
  EXPECT_EQ(panel->frame(), view->bounds());
}

INSTANTIATE_TEST_SUITE_P(Roles, MenuRoleTest,
                         ::testing::Values(RoleCase{"moderator", {"Start Recording:off", "Mute Room:off", "Switch Layout:off"}},
                                           RoleCase{"participant", {"Switch Layout:off"}}),
                         [](const auto& info) { return std::string(info.param.role); });

// createMenuList adds to the existing list and drops options the role may not have: of the two
// asked for here, a participant gets only the layout entry. An update then stops at the first
// entry with its tag, leaving the duplicate off.
TEST_F(MenuTest, ASecondListIsAppendedAndUpdatesFindTheFirstEntryOfTheirTag) {
  joinAs("participant");
  view->createMenuList({MenuOptions::switchAT, MenuOptions::recording});
  EXPECT_EQ(names(), (Strings{"Switch Layout:off", "Switch Layout:off"}));
  view->updateMenuOptions(true, MenuOptions::switchAT);
  EXPECT_EQ(names(), (Strings{"Switch Layout:on", "Switch Layout:off"}));
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], view->moreOptionList[0]);
  // Recording was dropped from the list above, so there is nothing to find.
  view->updateMenuOptions(true, MenuOptions::recording);
  EXPECT_EQ(posted.size(), 1u) << "no entry of that tag: nothing posted";
}

// --- Opening and closing ---

TEST_F(MenuTest, TheMenuGrowsFromTheCentreAndShowsItsTableSevenTenthsLater) {
  joinAs("moderator");
  // Tapped directly instead of through openMenu, which returns when the table is already visible
  // and would hide the steps checked here.
  ASSERT_TRUE(ui::testing::tapView(topButton(TopOptions::menu)));
  auto panel = view->kivMenuView;
  ASSERT_TRUE(panel);
  EXPECT_EQ(view->subviews().back(), panel) << "on top of the call screen";
  EXPECT_EQ(panel->frame(), view->bounds()) << "the animation's end value";
  // By now the table has long been built, a tenth after creation, but it stays transparent. The
  // two runs add up to 0.71 and so bracket the reveal at 0.7.
  runFor(0.69);
  ASSERT_TRUE(panel->listView);
  EXPECT_EQ(panel->listView->alpha(), 0);
  runFor(0.02);
  EXPECT_EQ(panel->listView->alpha(), 1);
}

TEST_F(MenuTest, TappingTheDimmedAreaClosesTheMenuToTheCentre) {
  joinAs("moderator");
  auto panel = openMenu();
  ASSERT_TRUE(panel && panel->listView);
  // Held separately so that it can still be examined after the tap takes it out of the panel.
  auto table = panel->listView;
  // Above the centred table, clear of every row.
  EXPECT_EQ(ui::testing::tap(window, {195, 280}), panel);
  EXPECT_FALSE(table->superview());
  // This is the centre of a view of 390 by 844. The frame takes its final value at once, while the
  // panel stays in the view until the animation of one second is over.
  EXPECT_EQ(panel->frame(), (ui::Rect{195, 422, 0, 0}));
  runFor(0.99);
  EXPECT_EQ(panel->superview(), view) << "until the closing animation ends";
  runFor(0.02);
  EXPECT_FALSE(panel->superview());
  EXPECT_EQ(view->kivMenuView, panel) << "the call view keeps its last panel";
  const size_t made = table->createdCellCount();
  // The answer arrives after closing. The entry must still change, because the next panel shows
  // it, but the old panel is still held by the call view and must not reload its detached table.
  room().didhardMute(hardMuteAnswer(0));
  EXPECT_TRUE(entry(MenuOptions::muteRoom)->isSelected);
  EXPECT_EQ(table->createdCellCount(), made) << "a closed menu reloads nothing";

  auto again = openMenu();
  EXPECT_NE(again, panel) << "a new panel at each opening";
}

// --- Switches by touch ---

TEST_F(MenuTest, TheLayoutSwitchSendsLeaderThenGalleryAndChangesAtOnce) {
  joinAs("participant");
  auto panel = openMenu();
  ASSERT_TRUE(panel);
  // Only the commands caused by the switches should be counted below.
  sdk->clearCalls();
  struct Step {
    const char* layout;
    bool on;
    const char* icon;
  };
  // The switch sends the opposite of the entry's state: off asks for the leader layout and turns
  // the entry on, then on asks for the gallery and turns it off. The second step therefore depends
  // on the first.
  for (const Step s : {Step{"leader", true, "presentorview"}, Step{"gallery", false, "gridview"}}) {
    SCOPED_TRACE(s.layout);
    auto row = rowFor(*panel, MenuOptions::switchAT);
    ASSERT_TRUE(row);
    ASSERT_TRUE(ui::testing::tapView(row->menuSwitch));
    EXPECT_EQ(sdk->last("switchATView").args, nlohmann::json::array({s.layout}));
    EXPECT_EQ(entry(MenuOptions::switchAT)->isSelected, s.on) << "no answer awaited";
    // Lets the fade of the reloaded row finish; the row is then fetched again, since the cell
    // tapped before may have been replaced.
    runFor(0.31);
    window->layoutIfNeeded();
    row = rowFor(*panel, MenuOptions::switchAT);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->menuSwitch->isOn(), s.on);
    EXPECT_EQ(imageName(*row->menuImage), s.icon);
  }
  EXPECT_EQ(sdk->commandNames(), (Strings{"switchATView", "switchATView"}));
  EXPECT_EQ(posted.size(), 2u);
}

// The switch follows the finger while the entry waits for the SDK's recording notice. None is sent
// here, so the two disagree until a new panel reads the entry again.
TEST_F(MenuTest, AnUnconfirmedRecordingSwitchShowsOffAgainAtTheNextOpening) {
  joinAs("moderator");
  auto panel = openMenu();
  sdk->clearCalls();
  auto row = rowFor(*panel, MenuOptions::recording);
  ASSERT_TRUE(row);
  ASSERT_TRUE(ui::testing::tapView(row->menuSwitch));
  EXPECT_EQ(sdk->commandNames(), Strings{"startRecord"});
  EXPECT_TRUE(row->menuSwitch->isOn());
  EXPECT_FALSE(entry(MenuOptions::recording)->isSelected);
  EXPECT_EQ(imageName(*row->menuImage), "recording");
  EXPECT_TRUE(posted.empty());

  // Three rows take 210 points around the centre at 422, from 317 to 527, so a tap at 280 hits the
  // backdrop.
  ui::testing::tap(window, {195, 280});
  runFor(1.0);
  panel = openMenu();
  row = rowFor(*panel, MenuOptions::recording);
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->menuSwitch->isOn());
}

// The entry decides which command the next tap sends: off sends hardMute, on sends hardUnMute. It
// must therefore move only when an answer confirms the change, or the next tap would ask for the
// wrong one.
TEST_F(MenuTest, TheMuteSwitchWaitsForASuccessfulAnswerAndThenAsksToUnmute) {
  joinAs("moderator");
  auto panel = openMenu();
  sdk->clearCalls();
  ASSERT_TRUE(ui::testing::tapView(rowFor(*panel, MenuOptions::muteRoom)->menuSwitch));
  EXPECT_EQ(sdk->commandNames(), Strings{"hardMute"});
  // A result other than 0 is a refusal, so the entry stays off although the switch has moved.
  room().didhardMute(hardMuteAnswer(1));
  EXPECT_FALSE(entry(MenuOptions::muteRoom)->isSelected);
  EXPECT_TRUE(posted.empty()) << "a refused mute posts nothing";

  room().didhardMute(hardMuteAnswer(0));
  EXPECT_TRUE(entry(MenuOptions::muteRoom)->isSelected);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], entry(MenuOptions::muteRoom));
  // The posted entry makes the open panel reload its row, and this waits for the fade to end.
  runFor(0.31);
  window->layoutIfNeeded();
  auto row = rowFor(*panel, MenuOptions::muteRoom);
  EXPECT_TRUE(row->menuSwitch->isOn());
  EXPECT_EQ(imageName(*row->menuImage), "moderator-mute");

  ASSERT_TRUE(ui::testing::tapView(row->menuSwitch));
  EXPECT_EQ(sdk->commandNames(), (Strings{"hardMute", "hardUnMute"}));
  // Success sets the entry according to which callback came, so the same payload that turned it on
  // now turns it off.
  room().didhardUnMute(hardMuteAnswer(0));
  EXPECT_FALSE(entry(MenuOptions::muteRoom)->isSelected);
}

// Both callbacks go through the same payloads. Anything but an object in first place with the
// integer 0 under "result" must leave the entry alone and post nothing.
TEST_F(MenuTest, MuteAnswersChangeTheEntryOnlyOnAnIntegerResultOfZero) {
  joinAs("moderator");
  struct Case {
    const char* what;
    KivPayload payload;
    bool changes;
  };
  // The near misses matter most: 0.5 cut down to an integer would be 0, and the text "0" or a bare
  // 0 in the array could also be taken for success.
  const std::vector<Case> cases = {
      {"result 0", hardMuteAnswer(0), true},
      {"result 1", hardMuteAnswer(1), false},
      {"result -3", hardMuteAnswer(-3), false},
      {"result as text", first({{"result", "0"}}), false},
      {"result as a fraction", first({{"result", 0.5}}), false},
      {"no result", first({{"msg", "Success"}}), false},
      {"a text first", nlohmann::json::array({"refused"}), false},
      {"a number first", nlohmann::json::array({0}), false},
      {"empty array", nlohmann::json::array(), false},
      {"absent", std::nullopt, false},
  };
  // The second value is the state before the answer, the opposite of what the callback sets, so
  // that a success is visible as a change.
  for (const auto& [callback, from] : {std::pair<Callback, bool>{&KivRoomDelegate::didhardMute, false},
                                       std::pair<Callback, bool>{&KivRoomDelegate::didhardUnMute, true}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (from ? " to unmute" : " to mute"));
      // Successful cases change the entry and post, so both are put back before each payload.
      entry(MenuOptions::muteRoom)->isSelected = from;
      posted.clear();
      (room().*callback)(c.payload);
      EXPECT_EQ(entry(MenuOptions::muteRoom)->isSelected, c.changes ? !from : from);
      EXPECT_EQ(posted.size(), c.changes ? 1u : 0u);
    }
  }
}

TEST_F(MenuTest, SwitchesWithoutARoomSendNothingAndChangeNothing) {
  showCallView("moderator");  // not connected: no room
  // All three options are asked for, yet only layout is added, because the moderator's entries
  // depend on the room and not just on the role given to the view.
  view->createMenuList({MenuOptions::recording, MenuOptions::muteRoom, MenuOptions::switchAT});
  EXPECT_EQ(names(), Strings{"Switch Layout:off"}) << "no room, no moderator entries";
  sdk->clearCalls();
  // Called directly, as the panel would do, since without entries there are no recording or mute
  // rows to tap.
  view->toggleRecording(false);
  view->toggleRoomMute(true);
  view->switchLayout(true);
  EXPECT_TRUE(sdk->commandNames().empty());
  EXPECT_EQ(names(), Strings{"Switch Layout:off"});
  EXPECT_TRUE(posted.empty());
}

// --- Recording ---

TEST_F(MenuTest, RecordingOnTurnsAModeratorsEntryOnAndShowsTheIndicatorATenthLater) {
  // The notice is acted on after a delay of a tenth of a second, and the entry, the post and the
  // indicator all wait for it: nothing at 0.09, everything at 0.11.
  joinAs("moderator");
  room().roomRecordOn(first({{"msg", "Recording started"}}));
  runFor(0.09);
  EXPECT_FALSE(view->recordingImage);
  EXPECT_TRUE(posted.empty());
  runFor(0.02);
  EXPECT_TRUE(entry(MenuOptions::recording)->isSelected);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], entry(MenuOptions::recording));
  ASSERT_TRUE(shows(*view, view->recordingImage));

  // Kept here so the same image can be checked after its removal, whatever the view does with its
  // own pointer.
  auto indicator = view->recordingImage;
  room().roomRecordOff(first({{"msg", "Recording stopped"}}));
  // Switching off is also given time to take effect. The indicator must then be out of the view
  // and have stopped animating.
  runFor(0.11);
  EXPECT_FALSE(entry(MenuOptions::recording)->isSelected);
  EXPECT_EQ(posted.size(), 2u);
  EXPECT_FALSE(shows(*view, indicator));
  EXPECT_FALSE(indicator->isAnimating());
}

TEST_F(MenuTest, RecordingOnShowsAParticipantTheIndicatorAndTouchesNoEntry) {
  joinAs("participant");
  room().roomRecordOn(first({{"msg", "Recording started"}}));
  runFor(0.11);
  EXPECT_TRUE(shows(*view, view->recordingImage));
  EXPECT_EQ(names(), Strings{"Switch Layout:off"});
  // The update looks for an entry with the recording tag, finds none and posts nothing; the
  // indicator does not depend on that.
  EXPECT_TRUE(posted.empty()) << "a participant has no recording entry";
  room().roomRecordOff(first({{"msg", "Recording stopped"}}));
  runFor(0.11);
  EXPECT_FALSE(shows(*view, view->recordingImage));
}

// A notice that comes before the bottom bar exists is dropped and not kept for later: the
// indicator is still missing after the connection.
TEST_F(MenuTest, RecordingCallbacksNeedTheBottomBarAndAPayload) {
  showCallView("moderator");
  room().roomRecordOn(first({{"msg", "Recording started"}}));
  runFor(0.2);
  EXPECT_FALSE(view->recordingImage) << "before the connection there is no bottom bar";
  // Connects the view already on screen, so the early notice and the later ones reach the same
  // call view.
  sdk->connect(connectMetadata("group", {participant("me", "Me", "moderator")}));
  runFor(0.1);
  // An empty array and an absent payload are both ignored, even though the bottom bar is there by
  // now.
  room().roomRecordOn(nlohmann::json::array());
  room().roomRecordOn(std::nullopt);
  runFor(0.2);
  EXPECT_FALSE(view->recordingImage);
  EXPECT_FALSE(entry(MenuOptions::recording)->isSelected);
  // A stop without a start is a valid notice and must pass without an indicator to remove.
  room().roomRecordOff(first({{"msg", "Recording stopped"}}));
  runFor(0.2);  // nothing to remove
  EXPECT_FALSE(view->recordingImage);
}

TEST_F(MenuTest, AnOpenMenuFollowsRecordingStartedElsewhere) {
  joinAs("moderator");
  auto panel = openMenu();
  room().roomRecordOn(first({{"msg", "Recording started"}}));
  // A tenth until the notice takes effect, then the time for the row's fade.
  runFor(0.1 + 0.31);
  window->layoutIfNeeded();
  auto row = rowFor(*panel, MenuOptions::recording);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->menuSwitch->isOn());
  EXPECT_EQ(imageName(*row->menuImage), "recording-on");
}

// --- Notices to participants ---

TEST_F(MenuTest, RoomMuteNoticesShowAToastForOneSecond) {
  joinAs("participant");
  for (const auto& [callback, text] :
       {std::pair<Callback, const char*>{&KivRoomDelegate::didHardMuteReceived, "The host has muted all participants"},
        std::pair<Callback, const char*>{&KivRoomDelegate::didHardunMuteReceived, "The host has unmuted all participants"}}) {
    SCOPED_TRACE(text);
    (room().*callback)(first({{"msg", "The moderator changed the room"}}));
    // The toast is there as soon as the callback returns, so the queue is not run first.
    auto toasts = toastsIn(*view);
    ASSERT_EQ(toasts.size(), 1u);
    // The text is fixed by the callback; the message in the payload is not shown.
    EXPECT_EQ(toasts[0]->textLabel()->text(), text);
    (room().*callback)(nlohmann::json::array());
    (room().*callback)(std::nullopt);
    EXPECT_EQ(toastsIn(*view).size(), 1u) << "an empty notice shows nothing";
    // One second on screen, then the fade, then a small margin. The toast must be gone before the
    // next callback, which again expects exactly one.
    runFor(1.0 + KivToastView::fadeDuration + 0.01);
    EXPECT_TRUE(toastsIn(*view).empty());
  }
  // The notices only inform: a participant gains no mute entry and the layout entry keeps its
  // state.
  EXPECT_EQ(names(), Strings{"Switch Layout:off"});
}

}  // namespace
}  // namespace kiv::testing
