// Room and stream events: what a connection builds, errors, streams, the talker view, the local
// user's own mute events and the disconnection, driven through the SDK double's delegates.
#include <gtest/gtest.h>

#include <any>

#include "CallTestSupport.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/chrome/KivLoaderView.h"
#include "kit/chrome/KivToastView.h"
#include "kit/chrome/KivTopOptionView.h"
#include "kit/core/sdk/KivPlayerView.h"
#include "kit/settings/KivMenuOptionObject.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "tests/support/CaseName.h"

namespace kiv {
namespace {

using nlohmann::json;
using testing::CallViewTest;
using namespace kiv::testing;

using Record = std::shared_ptr<KivParticipantModelObject>;

// Every "UserUpdate" posted while it lives, with its object.
struct UserUpdates {
  // The handler captures this, so an instance must stay where it was built for as long as it is
  // subscribed. A copied or moved instance would leave the handler pushing into the old object.
  UserUpdates() {
    subscription = ui::NotificationCenter::defaultCenter().addObserver(token, UserUpdateNotification, [this](const ui::Notification& n) {
      // The pointer form of any_cast gives null for a different stored type instead of throwing.
      // Such a post is recorded as nullptr, so it still counts in posted.size() but never equals a
      // real record.
      const auto* record = std::any_cast<Record>(&n.object);
      posted.push_back(record ? *record : nullptr);
    });
  }
  // Default member initialisers run before the constructor's body, so the token already exists
  // when addObserver receives it.
  std::shared_ptr<int> token = std::make_shared<int>(0);
  ui::Subscription subscription;
  std::vector<Record> posted;
};

// Keeps the list's order and any duplicates, so comparing the result checks the arrangement of a
// bar's buttons as well as which ones it has.
std::vector<long> tagsOf(const std::vector<std::shared_ptr<ui::Button>>& buttons) {
  std::vector<long> tags;
  for (const auto& b : buttons) tags.push_back(b->tag());
  return tags;
}

// A record without an id yields "?" and keeps its place, so a gap shows up in the failure message
// instead of shortening the list.
std::vector<std::string> clientIdsOf(const std::deque<Record>& records) {
  std::vector<std::string> ids;
  for (const auto& r : records) ids.push_back(r->clientId.value_or("?"));
  return ids;
}

class KivVideoViewClassRoomEventsTest : public CallViewTest {
 protected:
  // Tests start with the call view on screen and no room joined; each one connects for itself,
  // with the metadata it needs.
  void SetUp() override {
    CallViewTest::SetUp();
    showCallView();
  }
  // Looked up at each call, so it stays right when a test tears the fixture down and builds it
  // again. It dereferences without a check: a delegate must already be registered.
  KivRoomDelegate& room() { return *sdk->roomDelegate(); }
  // Returns a new view each time, which lets a test tell one talker from the next by pointer.
  std::shared_ptr<ui::View> talker() {
    auto v = ui::View::create();
    v->setBackgroundColor(ui::Color::black());
    return v;
  }
};

TEST_F(KivVideoViewClassRoomEventsTest, ConnectPublishesAndRendersTheLocalStreamInThePreview) {
  connectGroup();
  EXPECT_EQ(view->room, sdk->room());
  const auto names = sdk->commandNames();
  // Both searches run over the one local vector, because iterators can be compared for order only
  // within the same container.
  auto publish = std::find(names.begin(), names.end(), "publish");
  auto attach = std::find(names.begin(), names.end(), "attachRenderer");
  // A missing "attachRenderer" would give end(), and any found position is less than end(), so the
  // order check below would pass without these two assertions.
  ASSERT_NE(publish, names.end());
  ASSERT_NE(attach, names.end());
  EXPECT_LT(publish, attach) << "published first, then rendered";
  EXPECT_EQ(sdk->attachedRenderer(), view->localPlayer);
  EXPECT_EQ(view->loader->messageLabel->text(), "Preaparing.....");
}

TEST_F(KivVideoViewClassRoomEventsTest, ModeAndRoleAreRecordedBeforeTheBarsAreMade) {
  // The role has to be on the double before connect, since the bars and the settings checked below
  // are already in place when connect returns.
  sdk->setUserRole("moderator");
  connect(connectMetadata("lecture", {participant("me", "Me", "moderator")}));
  EXPECT_EQ(view->roomMode, "lecture");
  EXPECT_EQ(KivSetting::shared().roomMode, "lecture");
  EXPECT_TRUE(KivSetting::shared().isModerator);
  ASSERT_TRUE(view->bottomView);
  ASSERT_TRUE(view->topOption);
  EXPECT_EQ(view->bottomView->superview().get(), view.get());
  EXPECT_EQ(view->topOption->superview().get(), view.get());
  EXPECT_EQ(tagsOf(view->bottomView->optionList), (std::vector<long>{1, 2, 3, 4, 6, 5}));
  // Tag 4 sits between 1 and 2 here, while the group-mode call further down gets just 1 and 2. A
  // bar made from stale settings would therefore show up as a different list.
  EXPECT_EQ(tagsOf(view->topOption->optionList), (std::vector<long>{1, 4, 2}))
      << "the default top set was built for a moderator in a lecture room";
}

TEST_F(KivVideoViewClassRoomEventsTest, ConnectBuildsTheMenuEntriesAndTheRosterInOrder) {
  using Tags = std::vector<std::optional<MenuOptions>>;
  struct Case {
    std::string role;
    Tags tags;
  };
  // Both roles run through the same metadata except for the local user's role. The moderator gets
  // three entries, the participant keeps the last of them.
  for (const auto& c : {Case{"moderator", {MenuOptions::recording, MenuOptions::muteRoom, MenuOptions::switchAT}},
                        Case{"participant", {MenuOptions::switchAT}}}) {
    SCOPED_TRACE(c.role);
    // The calls are qualified to bypass this fixture's own SetUp, which would show the call view
    // at once. Here the role must be set first and the view shown afterwards.
    CallViewTest::TearDown();
    CallViewTest::SetUp();
    sdk->setUserRole(c.role);
    showCallView();
    connect(connectMetadata("group", {participant("a", "Ann"), participant("me", "Me", c.role),
                                      participant("b", "Bob", "moderator")}));
    Tags tags;
    for (const auto& entry : view->moreOptionList) tags.push_back(entry->optionTag);
    EXPECT_EQ(tags, c.tags);
    // The local user stands in the middle of the user list on purpose: the roster keeps the
    // metadata's order and does not move "me" to the front.
    EXPECT_EQ(clientIdsOf(view->participantList), (std::vector<std::string>{"a", "me", "b"}));
    EXPECT_TRUE(KivSetting::shared().isConnected);
  }
}

TEST_F(KivVideoViewClassRoomEventsTest, MetadataWithoutAUsableUserListBuildsTheScreenButNoRoster) {
  // In turn: no user list, an object in its place, a string in its place, metadata that is an
  // array, and null metadata. The last two have no room settings to read either.
  const json cases[] = {
      json::parse(R"({"room": {"settings": {"mode": "group"}}})"),
      json::parse(R"({"room": {"settings": {"mode": "group"}}, "userList": {"a": 1}})"),
      json::parse(R"({"room": {"settings": {"mode": "group"}}, "userList": "nobody"})"),
      json::array({1, 2}),
      json(),
  };
  for (const auto& metadata : cases) {
    SCOPED_TRACE(metadata.dump());
    CallViewTest::TearDown();
    CallViewTest::SetUp();
    showCallView();
    connect(metadata);
    EXPECT_TRUE(view->bottomView);
    EXPECT_TRUE(view->topOption);
    EXPECT_TRUE(view->participantList.empty());
    // Both bars exist although the call does not count as connected, so the presence of the bars
    // must not be taken as a sign of a connection.
    EXPECT_FALSE(KivSetting::shared().isConnected);
  }
}

TEST_F(KivVideoViewClassRoomEventsTest, MetadataWithoutARoomModeKeepsTheGroupMode) {
  // Written after the view was shown, so the connection below is what has to replace it. Without
  // this line the shared mode might be "group" already and the check would prove little.
  KivSetting::shared().updateRoomMode("lecture");  // left from an earlier call
  json metadata = connectMetadata("lecture", {participant("me", "Me")});
  // Takes out the mode alone; room and settings remain, so a present but incomplete settings
  // object is what gets read.
  metadata["room"]["settings"].erase("mode");
  connect(metadata);
  EXPECT_EQ(view->roomMode, "group");
  EXPECT_EQ(KivSetting::shared().roomMode, "group");
  EXPECT_EQ(tagsOf(view->topOption->optionList), (std::vector<long>{1, 2}));
  EXPECT_TRUE(KivSetting::shared().isConnected) << "the user list was fine";
}

TEST_F(KivVideoViewClassRoomEventsTest, MissingHandListsStillMarkTheCallConnected) {
  json metadata = connectMetadata("lecture", {participant("me", "Me")});
  // One hand list is absent and the other has the wrong type. Both count as no hands, and unlike
  // an unusable user list neither keeps the call from being marked connected.
  metadata.erase("approvedHands");
  metadata["raisedHands"] = "none";
  connect(metadata);
  EXPECT_EQ(view->participantList.size(), 1u);
  EXPECT_TRUE(view->floorRequests().empty());
  EXPECT_TRUE(KivSetting::shared().isConnected);
}

TEST_F(KivVideoViewClassRoomEventsTest, ASecondConnectionReplacesTheBarsInsteadOfStackingThem) {
  connectGroup();
  // Holding the first bar keeps it alive, so the second cannot be allocated at the same address
  // and the pointer comparison below is meaningful.
  auto firstBottom = view->bottomView;
  connectGroup();
  size_t bottoms = 0, tops = 0;
  for (const auto& v : view->subviews()) {
    // Each comparison adds 1 for a match and 0 otherwise, so a bar left behind by the first
    // connection would raise the total to 2.
    bottoms += dynamic_cast<KivBottomOptionView*>(v.get()) != nullptr;
    tops += dynamic_cast<KivTopOptionView*>(v.get()) != nullptr;
  }
  EXPECT_EQ(bottoms, 1u);
  EXPECT_EQ(tops, 1u);
  EXPECT_NE(view->bottomView, firstBottom);
  EXPECT_FALSE(firstBottom->superview());
}

TEST_F(KivVideoViewClassRoomEventsTest, RoomErrorGoesToTheHostUnchangedAndMarksDisconnected) {
  connectGroup();
  // Asserted first because the flag would also be false after a join that never succeeded, and the
  // last check would then pass for the wrong reason.
  ASSERT_TRUE(KivSetting::shared().isConnected);
  const json reason = json::array({{{"code", 4001}, {"msg", "token expired"}}});
  room().roomDidError(sdk->room(), reason);
  ASSERT_EQ(host->errors.size(), 1u);
  EXPECT_EQ(host->errors[0], reason);
  // An error and a disconnection are separate reports to the host; a room error must not produce
  // both.
  EXPECT_TRUE(host->disconnects.empty());
  EXPECT_FALSE(KivSetting::shared().isConnected);
}

TEST_F(KivVideoViewClassRoomEventsTest, EventErrorShowsItsDescriptionAsAToastForOneSecond) {
  connectGroup();
  room().roomDidEventError(sdk->room(), eventError("Floor request failed"));
  // Walks the subviews again at each call, so the same lambda sees the toast appear and later
  // finds it gone.
  auto toasts = [&] {
    std::vector<std::shared_ptr<KivToastView>> found;
    for (const auto& v : view->subviews())
      if (auto t = std::dynamic_pointer_cast<KivToastView>(v)) found.push_back(t);
    return found;
  };
  ASSERT_EQ(toasts().size(), 1u);
  EXPECT_EQ(toasts()[0]->textLabel()->text(), "Floor request failed");
  // One second on screen, 0.4 s of fading and a hundredth to get past the end: the toast is
  // removed when the fade is over, not when it starts.
  runFor(1.0 + 0.4 + 0.01);
  EXPECT_TRUE(toasts().empty());
}

TEST_F(KivVideoViewClassRoomEventsTest, EventErrorsWithoutADescriptionShowNothing) {
  connectGroup();
  const size_t before = view->subviews().size();
  // A usable payload is an array whose first element is an object with a text "desc". Each entry
  // breaks one part of that: nothing at all, an empty array, a bare string, a number as text, no
  // "desc", and an object without its array.
  for (const KivPayload& bad : {KivPayload{}, KivPayload{json::array()}, KivPayload{json::array({"desc"})},
                                KivPayload{json::array({{{"desc", 7}}})}, KivPayload{json::array({{{"code", 1}}})},
                                KivPayload{json::object({{"desc", "not in an array"}})}}) {
    room().roomDidEventError(sdk->room(), bad);
  }
  // Counts all subviews and not just toasts, so an empty toast or any other view added for a bad
  // payload would be noticed.
  EXPECT_EQ(view->subviews().size(), before);
}

TEST_F(KivVideoViewClassRoomEventsTest, AddedStreamsAreSubscribedOnlyOnceConnected) {
  auto remote = sdk->makeRemoteStream("remote-1");
  // A stream announced before the room exists is dropped, not queued. Had it been kept for later,
  // the count after the connection would be 2 instead of 1.
  room().roomDidAddedStream(nullptr, remote);
  EXPECT_EQ(sdk->count("subscribe"), 0u);
  connectGroup();
  room().roomDidAddedStream(sdk->room(), remote);
  // A null stream is ignored even in a connected room.
  room().roomDidAddedStream(sdk->room(), nullptr);
  ASSERT_EQ(sdk->count("subscribe"), 1u);
  EXPECT_EQ(sdk->last("subscribe").args, json::array({"remote-1"}));
}

TEST_F(KivVideoViewClassRoomEventsTest, FirstTalkerViewRemovesTheLoaderRoutesToSpeakerOnceAndGoesBehind) {
  connectGroup();
  auto first = talker();
  room().roomDidActiveTalkerView(sdk->room(), first);
  EXPECT_FALSE(view->loader->superview()) << "removed";
  EXPECT_TRUE(view->loader) << "but kept";
  ASSERT_EQ(sdk->count("switchMediaDevice"), 1u);
  EXPECT_EQ(sdk->last("switchMediaDevice").args, json::array({"Speaker"}));
  EXPECT_EQ(view->isSpeaker, true);
  // The front of the subview list is drawn first, so the talker's picture lies behind the bars and
  // the local preview.
  EXPECT_EQ(view->subviews().front(), first);
  EXPECT_EQ(first->frame(), view->bounds());

  auto second = talker();
  room().roomDidActiveTalkerView(sdk->room(), second);
  EXPECT_EQ(sdk->count("switchMediaDevice"), 1u) << "audio is routed once per call view";
  EXPECT_EQ(view->subviews().front(), second);
  window->rotate(true);
  // bounds() is read after the rotation, so the frame is compared with the new size and not the
  // one the view was added at.
  EXPECT_EQ(second->frame(), view->bounds()) << "follows the call view's size";
}

TEST_F(KivVideoViewClassRoomEventsTest, TalkerViewBeforeTheRoomOnlyRemovesTheLoader) {
  auto early = talker();
  room().roomDidActiveTalkerView(nullptr, early);
  EXPECT_FALSE(view->loader->superview());
  EXPECT_FALSE(early->superview()) << "not added without a room";
  EXPECT_EQ(view->isSpeaker, false);
  EXPECT_EQ(sdk->count("switchMediaDevice"), 0u);
  connectGroup();
  // The early talker view must not use up the one-time routing. If the call were marked as routed
  // before the room was checked, this view would find the work done and the count would stay 0.
  room().roomDidActiveTalkerView(sdk->room(), talker());
  EXPECT_EQ(sdk->count("switchMediaDevice"), 1u);
}

// One media message and its expected effect. The message names a medium of its own, which need not
// match the event that carries it.
struct OwnMediaCase {
  bool audio;
  std::string msg;
  // The state expected for the event's own medium. Only its own "Off" text mutes: an audio event
  // saying "Video Off" leaves audio on, so off is false there.
  bool off;
};

class KivOwnMediaTest : public KivVideoViewClassRoomEventsTest, public ::testing::WithParamInterface<OwnMediaCase> {};

TEST_P(KivOwnMediaTest, MirrorsTheOwnStateOnTheButtonAndTheOwnRecordATenthOfASecondLater) {
  const auto& c = GetParam();
  // Both media start in the opposite of the expected state. For off = true both begin unmuted, and
  // afterwards the event's medium is muted while the other still reads !c.off, so an update of the
  // wrong one cannot go unseen.
  connect(connectMetadata("group", {participant("a", "Ann"), participant("me", "Me", "participant", !c.off, !c.off)}));
  UserUpdates updates;
  const auto& button = c.audio ? view->bottomView->muteAudioBtn : view->bottomView->muteVideoBtn;
  ASSERT_TRUE(button);
  // The button is also set to the opposite state, since it would otherwise be unclear whether the
  // event changed it.
  button->setSelected(!c.off);
  const Record own = view->participantList[1];
  if (c.audio) room().didAudioEvents(ownMedia(c.msg));
  else room().didVideoEvents(ownMedia(c.msg));
  // Stops just short of the 0.1 s delay; the next hundredth reaches it.
  runFor(0.09);
  EXPECT_EQ(button->isSelected(), !c.off) << "not yet";
  runFor(0.01);
  EXPECT_EQ(button->isSelected(), c.off);
  EXPECT_EQ(c.audio ? own->isAudioMuted : own->isVideoMuted, c.off);
  EXPECT_EQ(c.audio ? own->isVideoMuted : own->isAudioMuted, !c.off) << "the other medium is untouched";
  // The record is changed in place. Code that holds a pointer to it, such as an observer of the
  // notification, keeps seeing the current state.
  EXPECT_EQ(view->participantList[1], own) << "the same record at the same place";
  ASSERT_EQ(updates.posted.size(), 1u);
  EXPECT_EQ(updates.posted[0], own);
}

INSTANTIATE_TEST_SUITE_P(Messages, KivOwnMediaTest,
                         ::testing::Values(OwnMediaCase{true, "Audio Off", true}, OwnMediaCase{true, "Audio On", false},
                                           OwnMediaCase{true, "Video Off", false}, OwnMediaCase{false, "Video Off", true},
                                           OwnMediaCase{false, "Video On", false}, OwnMediaCase{false, "Audio Off", false}),
                         [](const auto& info) {
                           // The event's medium is part of the name because "Audio Off" and "Video
                           // Off" each occur under both events, and gtest needs unique names. It
                           // also allows no spaces in them, hence caseName.
                           return kiv::testing::caseName(std::string(info.param.audio ? "audio" : "video") + " event " + info.param.msg);
                         });

TEST_F(KivVideoViewClassRoomEventsTest, OwnMediaBeforeTheBarChangesNothingNotEvenTheRoster) {
  auto own = KivParticipantModelObject::create();
  own->clientId = "me";
  // No connection has been made, so the roster is filled by hand. The local record is there to be
  // found, and what stops the update is the missing bar.
  view->participantList.push_back(own);
  UserUpdates updates;
  room().didAudioEvents(ownMedia("Audio Off"));
  room().didVideoEvents(ownMedia("Video Off"));
  // Twice the reaction delay, so a scheduled change would have happened by now.
  runFor(0.2);
  EXPECT_FALSE(own->isAudioMuted);
  EXPECT_FALSE(own->isVideoMuted);
  EXPECT_TRUE(updates.posted.empty());
}

TEST_F(KivVideoViewClassRoomEventsTest, OwnMediaForALocalUserMissingFromTheRosterOnlyChangesTheButton) {
  connect(connectMetadata("group", {participant("a", "Ann")}));
  UserUpdates updates;
  room().didAudioEvents(ownMedia("Audio Off"));
  runFor(0.1);
  EXPECT_TRUE(view->bottomView->muteAudioBtn->isSelected());
  // Ann is the sole record. A failed search for the local user must not fall back to the first
  // entry.
  EXPECT_FALSE(view->participantList[0]->isAudioMuted);
  EXPECT_TRUE(updates.posted.empty());
}

TEST_F(KivVideoViewClassRoomEventsTest, OwnMediaWithoutAMessageIsIgnored) {
  connectGroup();
  UserUpdates updates;
  // Own media events carry a plain object with a text "msg". The last entry has a valid message
  // but wraps it in an array, the shape other room events use, and is refused as well.
  for (const KivPayload& bad : {KivPayload{}, KivPayload{json::object()}, KivPayload{json::object({{"msg", 1}})},
                                KivPayload{json::array({{{"msg", "Audio Off"}}})}}) {
    room().didAudioEvents(bad);
    room().didVideoEvents(bad);
  }
  // Selected after the bad events, so a reaction that treated a missing message as "not Off" would
  // clear the button when its delay ran out.
  view->bottomView->muteAudioBtn->setSelected(true);
  runFor(0.2);
  EXPECT_TRUE(view->bottomView->muteAudioBtn->isSelected()) << "no reaction was scheduled";
  EXPECT_TRUE(updates.posted.empty());
}

TEST_F(KivVideoViewClassRoomEventsTest, TwoOwnMediaEventsEachReactAndTheLastWins) {
  connectGroup();
  UserUpdates updates;
  room().didAudioEvents(ownMedia("Audio Off"));
  // The events come at 0 and 0.05 s and their reactions at 0.10 and 0.15 s. The second does not
  // cancel the first, so the button is selected for a moment and two updates are posted.
  runFor(0.05);
  room().didAudioEvents(ownMedia("Audio On"));
  runFor(0.05);
  EXPECT_TRUE(view->bottomView->muteAudioBtn->isSelected());
  runFor(0.05);
  EXPECT_FALSE(view->bottomView->muteAudioBtn->isSelected());
  EXPECT_EQ(updates.posted.size(), 2u);
}

TEST_F(KivVideoViewClassRoomEventsTest, DisconnectTellsTheHostStopsRotationAndEmptiesTheChatStore) {
  connectGroup();
  auto chat = KivChatModel::create();
  chat->message = "hello";
  // Puts something in the shared store first; it could otherwise be empty without the
  // disconnection having done anything.
  KivSetting::shared().saveGroupChatData(chat);
  const json response = json::array({{{"cause", "left"}}});
  room().didRoomDisconnect(response);
  ASSERT_EQ(host->disconnects.size(), 1u);
  EXPECT_EQ(host->disconnects[0], response);
  EXPECT_FALSE(KivSetting::shared().isConnected);
  EXPECT_TRUE(KivSetting::shared().allChatData().empty());
  EXPECT_FALSE(ui::Device::current().isGeneratingDeviceOrientationNotifications());
  EXPECT_TRUE(view->bottomView->superview()) << "the screen stays for the host to remove";

  // Drops the calls made while connecting, so that any "adjustLayout" counted below comes from
  // this rotation. The wait also covers a delayed reaction.
  sdk->clearCalls();
  window->rotate(true);
  runFor(0.2);
  EXPECT_EQ(sdk->count("adjustLayout"), 0u) << "rotation is no longer observed";
}

}  // namespace
}  // namespace kiv
