// A backend that reconnects connects the call view again. The call after a second connection must
// be the call a first connection with the same metadata builds: same roster, menu, requests,
// badges, bars, panels and screen, and it must go on behaving the same. What is not the room's
// stays: the chat store, the unread counts and the local stream's own mute state.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "CallTestSupport.h"
#include "kit/chat/KivChatViewListView.h"
#include "kit/chrome/KivAudioMediaListView.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/chrome/KivTopOptionView.h"
#include "kit/core/sdk/KivPlayerView.h"
#include "kit/floor/KivrequestPopOverView.h"
#include "kit/menu/KivMenuView.h"
#include "kit/roster/KivParticipantListView.h"
#include "kit/settings/KivMenuOptionObject.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "kit/settings/KivRequestModel.h"
#include "ui/controls/ImageView.h"
#include "ui/testing/Touch.h"

namespace kiv {
namespace {

using nlohmann::json;
using testing::CallViewTest;
using namespace kiv::testing;

std::string imageName(const std::shared_ptr<ui::Button>& button) {
  auto image = button ? button->image(ui::ControlState::normal) : nullptr;
  return image ? std::filesystem::path(image->path()).stem().string() : "-";
}

// Everything a user or the host can see or reach of the call, one fact a line.
std::string describeCall(const KivVideoViewClass& view) {
  std::ostringstream out;
  out << "roster:";
  for (const auto& r : view.participantList) {
    out << " " << r->clientId.value_or("?") << "/" << r->name.value_or("?") << "/" << r->role.value_or("?")
        << (r->isAudioMuted ? "/a-off" : "") << (r->isVideoMuted ? "/v-off" : "") << "/unread " << r->chatCount;
  }
  out << "\nmenu:";
  for (const auto& e : view.moreOptionList) out << " " << e->name.value_or("?") << (e->isSelected ? " (on)" : "");
  out << "\nrequests:";
  for (const auto& r : view.floorRequests()) out << " " << r->clientID.value_or("?") << ":" << r->status.value_or("?");
  out << "\nown floor: " << view.currentFloorStatus.value_or("-");

  if (const auto& top = view.topOption) {
    out << "\ntop bar:";
    for (const auto& b : top->optionList) out << " " << b->tag() << (b->superview() == top ? "" : " (not shown)");
    out << "; badge " << (top->nameLabel->superview() == top ? top->nameLabel->text() : "none")
        << "; floor button " << imageName(top->floorRequest);
    out << "; alpha " << top->alpha() << (top->isHidden() ? " hidden" : "");
  }
  if (const auto& bottom = view.bottomView) {
    out << "\nbottom bar:";
    for (const auto& b : bottom->optionList) {
      out << " " << b->tag() << (b->isSelected() ? " (selected)" : "")
          << (b->superview() == bottom ? "" : " (not shown)");
    }
    out << "; badge " << (bottom->nameLabel->isHidden() ? "hidden" : bottom->nameLabel->text());
    out << "; alpha " << bottom->alpha() << (bottom->isHidden() ? " hidden" : "");
  }
  out << "\nbars shown: " << view.isOptionShow;

  out << "\nscreen, back to front:";
  for (const auto& sub : view.subviews()) {
    out << "\n  " << sub->className() << " " << sub->frame().x() << "," << sub->frame().y() << " "
        << sub->frame().width() << "x" << sub->frame().height() << (sub->isHidden() ? " hidden" : "");
  }
  out << "\npanels held: participants " << (view.kivparticipantView != nullptr) << ", menu "
      << (view.kivMenuView != nullptr) << ", requests " << (view.kivReqPopOver != nullptr);
  out << "\nrecording indicator: " << (view.recordingImage != nullptr);

  out << "\nchat: showing " << view.whichCharRoom << ", group unread " << view.messageCount << "; stored:";
  for (const auto& [key, records] : KivSetting::shared().allChatData()) {
    out << " " << key << "=";
    for (const auto& r : records) out << r->message.value_or("?") << ";";
  }
  const auto& settings = KivSetting::shared();
  out << "\nsettings: connected " << settings.isConnected << ", mode " << settings.roomMode << ", moderator "
      << settings.isModerator;
  return out.str();
}

class KivVideoViewClassReconnectTest : public CallViewTest, public ::testing::WithParamInterface<const char*> {
 protected:
  const std::string role = GetParam();
  bool moderator() const { return role == "moderator"; }

  // The metadata of the connection both calls end with.
  json lastMetadata() const {
    return connectMetadata("lecture", {participant("me", "Me", role), participant("a", "Ada"), participant("c", "Cy")},
                           {}, {hand("c", "Cy")});
  }

  void showTalker() { room().roomDidActiveTalkerView(sdk->room(), ui::View::create()); }

  // What both calls receive after their last connection: a group and a private message.
  void chatArrives() {
    room().roomDidMessageReceived(sdk->room(), message("Ada", "to all", "a", true));
    room().roomDidMessageReceived(sdk->room(), message("Ada", "to me", "a", false));
  }

  // The same actions on either call, and what they lead to.
  std::string afterwards() {
    std::ostringstream out;
    // The answer to a grant that no panel of this connection asked for.
    room().didProcessFloorRequested(processedFloor("grantFloor", "c"));
    out << "requests after a stray answer:";
    for (const auto& r : view->floorRequests()) {
      out << " " << r->clientID.value_or("?") << ":" << r->status.value_or("?");
    }
    sdk->clearCalls();
    for (const auto& b : view->bottomView->optionList) {
      if (b->tag() == rawValue(BottomOptions::audio)) ui::testing::tapView(b);
    }
    for (const auto& call : sdk->commands()) out << "\nsdk: " << call.name << " " << call.args.dump();
    view->didTapUserList();
    runFor(1.5);
    window->layoutIfNeeded();
    out << "\nparticipant panel rows: " << view->kivparticipantView->listView->numberOfRows(0) << " + "
        << view->kivparticipantView->listView->numberOfRows(1);
    view->closeParticipantList();
    runFor(1.0);
    view->didTapMenu();
    runFor(1.0);
    out << "\nmenu panel rows: " << view->kivMenuView->listView->numberOfRows(0);
    view->hideMenuView();
    runFor(1.0);
    room().roomUserDidDisconnected(sdk->room(), userEvent(participant("c", "Cy")));
    out << "\nafter c left: " << view->participantList.size() << " listed, " << view->floorRequests().size()
        << " requests, badge "
        << (view->topOption->nameLabel->superview() ? view->topOption->nameLabel->text() : "none");
    return out.str();
  }

  struct Call {
    std::string afterConnecting;
    std::vector<std::string> connectionCommands;
    std::string later;
  };

  // A call that lives through a first connection, with everything a call builds up, and then
  // connects again.
  Call twoConnections() {
    showCallView(role);
    const std::vector<json> users = {participant("me", "Me", role), participant("a", "Ada"),
                                     participant("b", "Bob", "moderator")};
    connect(connectMetadata("lecture", users, {hand("a", "Ada")}, {hand("b", "Bob")}));
    showTalker();
    runFor(0.6);
    window->layoutIfNeeded();

    room().didFloorRequestReceived(floorEvent("a", "Ada"));
    if (!moderator()) room().didFloorRequested(floorAnswer("Success"));  // the own hand is up
    room().roomRecordOn(json::array({json::object()}));
    room().didhardMute(hardMuteAnswer(0));
    view->switchLayout(true);
    room().didAudioEvents(ownMedia("Audio Off"));
    runFor(0.1);
    chatArrives();
    // The user hides the bars, then opens panels.
    ui::testing::tap(window, {200, 400});
    runFor(0.3);
    EXPECT_FALSE(view->isOptionShow);
    if (moderator()) {
      view->didTapRequestList(nullptr);
      runFor(1.0);
    }
    view->didTapMenu();
    runFor(1.0);
    view->didTapUserList();
    runFor(1.5);
    window->layoutIfNeeded();
    EXPECT_TRUE(view->kivparticipantView && view->kivparticipantView->superview());

    sdk->clearCalls();
    connect(lastMetadata());
    Call call;
    call.connectionCommands = sdk->commandNames();
    showTalker();
    runFor(1.0);
    window->layoutIfNeeded();
    call.afterConnecting = describeCall(*view);
    call.later = afterwards();
    return call;
  }

  // A call connected once with the last metadata, whose stream and chat are in the same state.
  Call oneConnection() {
    showCallView(role);
    room().didAudioEvents(ownMedia("Audio Off"));  // no bar yet: only the stream's state
    runFor(0.1);
    sdk->clearCalls();
    connect(lastMetadata());
    Call call;
    call.connectionCommands = sdk->commandNames();
    showTalker();
    chatArrives();
    runFor(1.0);
    window->layoutIfNeeded();
    call.afterConnecting = describeCall(*view);
    call.later = afterwards();
    return call;
  }
};

TEST_P(KivVideoViewClassReconnectTest, ASecondConnectionLeavesTheCallAsAFirstOneWould) {
  const Call again = twoConnections();
  TearDown();
  SetUp();
  const Call once = oneConnection();
  EXPECT_EQ(again.afterConnecting, once.afterConnecting);
  EXPECT_EQ(again.connectionCommands, once.connectionCommands);
  EXPECT_EQ(again.later, once.later);
}

INSTANTIATE_TEST_SUITE_P(Roles, KivVideoViewClassReconnectTest, ::testing::Values("moderator", "participant"));

class KivVideoViewClassReconnectKeepsTest : public CallViewTest {
 protected:
  void SetUp() override {
    CallViewTest::SetUp();
    showCallView();
    connectGroup({participant("me", "Me"), participant("a", "Ada")});
  }
  bool shows(const std::shared_ptr<ui::View>& v) const { return v && v->superview() == view; }
};

// The chat is the call's, not the room's: an open chat stays open and goes on receiving.
TEST_F(KivVideoViewClassReconnectKeepsTest, AnOpenChatStaysOpenAndFollowsTheNewConnection) {
  view->openGroupChat();
  runFor(1.0);
  room().roomDidMessageReceived(sdk->room(), message("Ada", "before", "a", true));
  connectGroup({participant("me", "Me"), participant("a", "Ada")});
  runFor(0.1);
  ASSERT_TRUE(shows(view->kivChatView));
  EXPECT_EQ(view->whichCharRoom, kiv::KivChatKey::group());
  room().roomDidMessageReceived(sdk->room(), message("Ada", "after", "a", true));
  ASSERT_EQ(view->kivChatView->chatList.size(), 2u);
  EXPECT_EQ(view->kivChatView->chatList[1]->message, "after");
  EXPECT_EQ(view->messageCount, 0);
  EXPECT_TRUE(view->bottomView->nameLabel->isHidden());
}

// The earlier room's talker view stays until the new room shows one; the same view shown again
// stays; later views of one connection are stacked as ever.
TEST_F(KivVideoViewClassReconnectKeepsTest, TheNewRoomsFirstTalkerViewReplacesTheEarlierRooms) {
  auto first = ui::View::create();
  room().roomDidActiveTalkerView(sdk->room(), first);
  connectGroup();
  EXPECT_TRUE(shows(first)) << "nothing to show instead yet";
  auto second = ui::View::create();
  room().roomDidActiveTalkerView(sdk->room(), second);
  EXPECT_FALSE(shows(first));
  EXPECT_TRUE(shows(second));
  EXPECT_EQ(view->subviews().front(), second);

  connectGroup();
  room().roomDidActiveTalkerView(sdk->room(), second);  // the backend hands the same view again
  EXPECT_TRUE(shows(second));
  auto third = ui::View::create();
  room().roomDidActiveTalkerView(sdk->room(), third);
  EXPECT_TRUE(shows(second)) << "a later view of the same connection goes behind, as ever";
  EXPECT_EQ(view->subviews().front(), third);
  EXPECT_EQ(sdk->count("switchMediaDevice"), 1u) << "the audio route is set once per call view";
}

// Bars hidden by a tap, or fading out when the connection comes again: the new bars are shown.
TEST_F(KivVideoViewClassReconnectKeepsTest, BarsFadingOutAtTheNewConnectionAreShown) {
  room().roomDidActiveTalkerView(sdk->room(), ui::View::create());
  window->layoutIfNeeded();
  ui::testing::tap(window, {200, 400});
  runFor(0.1);  // the fade takes 0.25 s
  connectGroup();
  runFor(0.5);
  EXPECT_TRUE(view->isOptionShow);
  EXPECT_FALSE(view->bottomView->isHidden());
  EXPECT_FALSE(view->topOption->isHidden());
  EXPECT_EQ(view->bottomView->alpha(), 1.0);
  ui::testing::tap(window, {200, 400});
  runFor(0.3);
  EXPECT_FALSE(view->isOptionShow) << "one tap hides the new bars";
}

// The stream stays muted across a reconnection, and its buttons say so.
TEST_F(KivVideoViewClassReconnectKeepsTest, TheOwnMediaStateOutlivesTheConnection) {
  room().didVideoEvents(ownMedia("Video Off"));
  runFor(0.1);
  connectGroup();
  EXPECT_FALSE(view->bottomView->muteAudioBtn->isSelected());
  EXPECT_TRUE(view->bottomView->muteVideoBtn->isSelected());
}

}  // namespace
}  // namespace kiv
