// Call behaviours over the real server, three phones in one room: what each party receives for
// each operation (the deliveries of sim/README.md's "Who receives what").
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/janus/JanusTestSupport.h"

namespace kiv::janus::testing {
namespace {

using ::testing::IsEmpty;

// Each test drives real phones against the Janus server of the fixture and checks the callbacks
// every phone records. meet() brings three people into a fresh room, a test calls an operation on
// one phone's room or stream, and got() runs the queue until the expected delivery has been
// counted on another. Deliveries pile up per phone for the whole test, so later steps wait for a
// higher count or read a later index. That something does not arrive is checked by letting time
// pass first and comparing counts afterwards. The last test goes below the room object and sends
// raw text-room requests on a participant's own connection.
class JanusCallTest : public JanusFixture {
 protected:
  // Set in the constructor, so it already holds when the first phone of a test joins.
  JanusCallTest() { media_ = false; }
  // A moderator (Ada) and two participants (Bo, Cy), all connected and seeing each other.
  void meet(const std::string& mode = "group") {
    room = freshRoom("call");
    // Only this first token carries the mode. The other two do not name one, yet in a lecture Cy's
    // connection still reports "lecture", so the mode belongs to the room and not to each person's
    // token.
    ada = connected(issue(room, "Ada", "moderator", mode));
    bo = connected(issue(room, "Bo", "participant"));
    cy = connected(issue(room, "Cy", "participant"));
    // The ASSERT macros return from the function they stand in without a value, so this helper has
    // to stay void.
    ASSERT_TRUE(ada->room && bo->room && cy->room);
    // The counts follow from the join order: Ada hears Bo and Cy arrive (2), Bo hears only Cy (1).
    // Cy came last and finds both in the user list instead, so there is no arrival to wait for on
    // that phone.
    ASSERT_TRUE(runUntil([&] { return ada->count("roomUserDidJoined") == 2 && bo->count("roomUserDidJoined") == 1; }));
  }
  // Waits until `phone` has `n` deliveries of `callback`.
  bool got(const std::shared_ptr<Phone>& phone, const std::string& callback, size_t n = 1, double seconds = 5) {
    // The count covers everything since the phone joined and is compared with "at least", so
    // waiting for a second delivery needs n = 2, and surplus deliveries pass. Tests that need an
    // exact number compare count() themselves.
    return runUntil([&] { return phone->count(callback) >= n; }, seconds);
  }
  std::string room;
  std::shared_ptr<Phone> ada, bo, cy;
};

TEST_F(JanusCallTest, TheConnectionCarriesTheRoomItsPeopleTheirRolesAndTheModeThenTheStreams) {
  meet("lecture");
  // The payload of this callback is the dictionary itself, while most others are arrays of
  // arguments whose first element is read with payload[0].
  const json meta = cy->named("roomDidConnect")[0].payload;
  EXPECT_EQ(meta["room"]["settings"]["mode"], "lecture");
  EXPECT_EQ(meta["room"]["name"], "Room " + room);
  // Fatal on purpose: back() and index 2 below rely on three entries.
  ASSERT_EQ(meta["userList"].size(), 3u);
  // Those already there in the server's order (it keeps no arrival order), the user last.
  std::vector<std::pair<std::string, std::string>> people;
  for (const auto& u : meta["userList"]) people.emplace_back(u["name"], u["role"]);
  EXPECT_EQ(people.back(), (std::pair<std::string, std::string>{"Cy", "participant"}));
  EXPECT_THAT(people, ::testing::UnorderedElementsAre(std::pair<std::string, std::string>{"Ada", "moderator"},
                                                      std::pair<std::string, std::string>{"Bo", "participant"},
                                                      std::pair<std::string, std::string>{"Cy", "participant"}));
  EXPECT_EQ(meta["userList"][2]["clientId"], cy->id());
  EXPECT_EQ(meta["raisedHands"], json::array());
  EXPECT_EQ(cy->room->userRole(), "participant");
  EXPECT_EQ(ada->room->userRole(), "moderator");
  // The streams of the two already there, then the talker view.
  EXPECT_EQ(cy->count("roomDidAddedStream"), 2u);
  // One view for the whole room, against one added stream for each of the two people already
  // there.
  EXPECT_EQ(cy->count("roomDidActiveTalkerView"), 1u);
  // The arrival reached those already there, with the newcomer's dictionary.
  const json joined = ada->named("roomUserDidJoined")[1].payload[0];
  // Index 1 is Cy, because Ada's first arrival was Bo.
  EXPECT_EQ(joined["name"], "Cy");
  EXPECT_EQ(joined["clientId"], cy->id());
  EXPECT_EQ(joined["role"], "participant");
}

TEST_F(JanusCallTest, AModeratorWhoArrivesLaterIsShownAsModeratorToThoseAlreadyThere) {
  // meet() does not fit here, since the second moderator has to join after a participant is
  // already in the room.
  room = freshRoom("late");
  ada = connected(issue(room, "Ada", "moderator"));
  bo = connected(issue(room, "Bo", "participant"));
  auto dee = connected(issue(room, "Dee", "moderator"));
  ASSERT_TRUE(got(bo, "roomUserDidJoined"));
  // Index 0 is Dee: Ada was there before Bo and so never arrived from Bo's point of view.
  EXPECT_EQ(bo->named("roomUserDidJoined")[0].payload[0]["role"], "moderator");
  const json meta = dee->named("roomDidConnect")[0].payload;
  // The list includes Dee too, so the expected roles are moderator for Ada and Dee and participant
  // for Bo alone.
  for (const auto& u : meta["userList"]) EXPECT_EQ(u["role"], u["name"] == "Bo" ? "participant" : "moderator") << u.dump();
}

// What differs between the audio and video runs of the same test: the callback that answers the
// muted user, the two that tell the others, and the key of the user dictionary that holds the
// state.
struct MuteCase {
  Call::Media media;
  std::string own;
  std::string muteCallback;
  std::string unmuteCallback;
  std::string flag;
  // GoogleTest prints the parameter through this operator when it reports a case.
  friend std::ostream& operator<<(std::ostream& out, const MuteCase& c) { return out << c.own; }
};

// Adds the parameter to the call fixture, so that meet() and got() stay usable in TEST_P bodies.
class JanusMuteTest : public JanusCallTest, public ::testing::WithParamInterface<MuteCase> {};

TEST_P(JanusMuteTest, OwnMuteIsAnsweredToTheUserAndShownToEveryoneElse) {
  const auto& c = GetParam();
  meet();
  auto toggle = [&](bool mute) {
    c.media == Call::Media::audio ? bo->stream->muteSelfAudio(mute) : bo->stream->muteSelfVideo(mute);
  };
  toggle(true);
  ASSERT_TRUE(got(bo, c.own));
  EXPECT_EQ(bo->named(c.own)[0].payload["msg"], c.media == Call::Media::audio ? "Audio Off" : "Video Off");
  for (const auto& other : {ada, cy}) {
    ASSERT_TRUE(got(other, c.muteCallback));
    const json user = other->named(c.muteCallback)[0].payload[0]["user"];
    EXPECT_EQ(user["clientId"], bo->id());
    EXPECT_EQ(user[c.flag], true);
  }
  // The muted user gets only the own-media answer, never the remote-stream callback about itself.
  EXPECT_EQ(bo->count(c.muteCallback), 0u);
  toggle(false);
  // Muting and unmuting are answered by the same callback, so the unmute is the second delivery
  // (index 1) and only its message differs. The others hear it under a separate name, where it is
  // the first.
  ASSERT_TRUE(got(bo, c.own, 2));
  EXPECT_EQ(bo->named(c.own)[1].payload["msg"], c.media == Call::Media::audio ? "Audio On" : "Video On");
  ASSERT_TRUE(got(cy, c.unmuteCallback));
  EXPECT_EQ(cy->named(c.unmuteCallback)[0].payload[0]["user"][c.flag], false);
}

// The last argument names the runs "audio" and "video" instead of 0 and 1. Such names must be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    AudioAndVideo, JanusMuteTest,
    ::testing::Values(MuteCase{Call::Media::audio, "didAudioEvents", "streamDidRemoteStreamAudioMute",
                               "streamDidRemoteStreamAudioUnMute", "audioMuted"},
                      MuteCase{Call::Media::video, "didVideoEvents", "streamDidRemoteStreamVideoMute",
                               "streamDidRemoteStreamVideoUnMute", "videoMuted"}),
    [](const auto& info) { return info.param.media == Call::Media::audio ? std::string("audio") : std::string("video"); });

TEST_F(JanusCallTest, AModeratorMutesOneUserWhoIsToldAndEveryoneSeesIt) {
  meet();
  ada->room->hardMuteUserAudio(bo->id());
  // A mute by the moderator reaches Bo through the same callback and message as a mute of Bo's
  // own.
  ASSERT_TRUE(got(bo, "didAudioEvents"));
  EXPECT_EQ(bo->named("didAudioEvents")[0].payload["msg"], "Audio Off");
  // The moderator who gave the order is told through the remote stream as well, just like the
  // uninvolved Cy.
  ASSERT_TRUE(got(ada, "streamDidRemoteStreamAudioMute"));
  ASSERT_TRUE(got(cy, "streamDidRemoteStreamAudioMute"));
  EXPECT_EQ(cy->named("streamDidRemoteStreamAudioMute")[0].payload[0]["user"]["clientId"], bo->id());

  ada->room->hardMuteUserVideo(cy->id());
  // For video the person concerned gets two callbacks, one on the stream delegate for the forced
  // mute and the usual own-media event.
  ASSERT_TRUE(got(cy, "streamDidHardVideoMute"));
  ASSERT_TRUE(got(cy, "didVideoEvents"));
  EXPECT_EQ(cy->named("didVideoEvents")[0].payload["msg"], "Video Off");
  ASSERT_TRUE(got(bo, "streamDidRemoteStreamVideoMute"));
  ada->room->hardUnmuteUserVideo(cy->id());
  ASSERT_TRUE(got(cy, "streamDidHardVideoUnMute"));
  ASSERT_TRUE(got(bo, "streamDidRemoteStreamVideoUnMute"));
}

TEST_F(JanusCallTest, ARoomMuteIsAnsweredToTheModeratorAndSilencesTheParticipantsUntilLifted) {
  meet();
  ada->room->hardMute();
  ASSERT_TRUE(got(ada, "didhardMute"));
  // Result 0 means the room mute was accepted; the refused one in the next test answers 1.
  EXPECT_EQ(ada->named("didhardMute")[0].payload[0]["result"], 0);
  for (const auto& p : {bo, cy}) {
    ASSERT_TRUE(got(p, "didHardMuteReceived"));
    ASSERT_TRUE(got(p, "didAudioEvents"));
    EXPECT_EQ(p->named("didAudioEvents")[0].payload["msg"], "Audio Off");
  }
  EXPECT_EQ(ada->count("didHardMuteReceived"), 0u);
  // Two deliveries, one for each silenced participant.
  ASSERT_TRUE(got(ada, "streamDidRemoteStreamAudioMute", 2));

  // A participant cannot unmute while the room is muted.
  bo->stream->muteSelfAudio(false);
  ASSERT_TRUE(got(bo, "roomDidEventError"));
  // Reads the latest event, so it holds whether or not the refusal sends another "Audio Off".
  EXPECT_EQ(bo->named("didAudioEvents").back().payload["msg"], "Audio Off");

  ada->room->hardUnMute();
  // Bo must have heard that the mute is lifted before trying again, or the request could still be
  // refused.
  ASSERT_TRUE(got(bo, "didHardunMuteReceived"));
  ASSERT_TRUE(got(ada, "didhardUnMute"));
  bo->stream->muteSelfAudio(false);
  // Waits for the content of the latest event, since the refused attempt leaves the number of
  // audio events open. back() has an element because the first "Audio Off" was awaited above.
  ASSERT_TRUE(runUntil([&] { return bo->named("didAudioEvents").back().payload["msg"] == "Audio On"; }));
}

TEST_F(JanusCallTest, AParticipantsRoomMuteIsRefusedAndReachesNobody) {
  meet();
  bo->room->hardMute();
  ASSERT_TRUE(got(bo, "didhardMute"));
  EXPECT_EQ(bo->named("didhardMute")[0].payload[0]["result"], 1);
  // An absence can only be seen after giving a stray delivery time to arrive.
  runFor(0.5);
  EXPECT_EQ(cy->count("didHardMuteReceived"), 0u);
  EXPECT_EQ(ada->count("didHardMuteReceived"), 0u);
}

TEST_F(JanusCallTest, ADroppedUserIsDisconnectedAndTheOthersSeeItLeave) {
  meet();
  ada->room->dropUser({bo->id()});
  ASSERT_TRUE(got(bo, "didRoomDisconnect"));
  // The cause tells a removal ("drop") from the user's own leaving ("disconnect").
  EXPECT_EQ(bo->named("didRoomDisconnect")[0].payload[0]["cause"], "drop");
  for (const auto& p : {ada, cy}) {
    ASSERT_TRUE(got(p, "roomUserDidDisconnected"));
    EXPECT_EQ(p->named("roomUserDidDisconnected")[0].payload[0]["clientId"], bo->id());
  }
  // Leaves room for a second disconnect to show up, as the user must be told exactly once.
  runFor(0.3);
  EXPECT_EQ(bo->count("didRoomDisconnect"), 1u);
}

TEST_F(JanusCallTest, ALeavingUserHearsItsDisconnectAndTheOthersItsDeparture) {
  meet();
  cy->room->disconnect();
  ASSERT_TRUE(got(cy, "didRoomDisconnect"));
  EXPECT_EQ(cy->named("didRoomDisconnect")[0].payload[0]["cause"], "disconnect");
  ASSERT_TRUE(got(ada, "roomUserDidDisconnected"));
  ASSERT_TRUE(got(bo, "roomUserDidDisconnected"));
  EXPECT_EQ(bo->named("roomUserDidDisconnected")[0].payload[0]["name"], "Cy");
  // Taken after the disconnect has arrived, so the comparison below covers any callback at all,
  // including an error answer to the late message.
  const size_t after = cy->received.size();
  cy->room->sendMessage("still here?", true, std::nullopt);
  runFor(0.3);
  EXPECT_EQ(cy->received.size(), after) << "nothing arrives after the disconnect";
  EXPECT_EQ(bo->count("roomDidMessageReceived"), 0u);
}

TEST_F(JanusCallTest, RecordingIsSwitchedOnTheServerAndAnnouncedToEveryone) {
  meet();
  ada->room->startRecord();
  for (const auto& p : {ada, bo, cy}) ASSERT_TRUE(got(p, "roomRecordOn"));
  ada->room->stopRecord();
  for (const auto& p : {ada, bo, cy}) ASSERT_TRUE(got(p, "roomRecordOff"));
  // A participant's request does nothing.
  bo->room->startRecord();
  runFor(0.5);
  // The one delivery is from the moderator's recording; a second would mean Bo's request had taken
  // effect.
  for (const auto& p : {ada, bo, cy}) EXPECT_EQ(p->count("roomRecordOn"), 1u);
}

TEST_F(JanusCallTest, GroupChatReachesEveryoneElseAndAPrivateMessageOnlyItsRecipient) {
  meet();
  ada->room->sendMessage("hello all", true, std::nullopt);
  ASSERT_TRUE(got(bo, "roomDidMessageReceived"));
  ASSERT_TRUE(got(cy, "roomDidMessageReceived"));
  // Compares the whole dictionary, so an added or missing key fails too.
  EXPECT_EQ(cy->named("roomDidMessageReceived")[0].payload[0],
            json({{"sender", "Ada"}, {"message", "hello all"}, {"senderId", ada->id()}, {"broadcast", true}}));
  bo->room->sendMessage("just you", false, std::vector<std::string>{cy->id()});
  ASSERT_TRUE(got(cy, "roomDidMessageReceived", 2));
  EXPECT_EQ(cy->named("roomDidMessageReceived")[1].payload[0]["broadcast"], false);
  EXPECT_EQ(cy->named("roomDidMessageReceived")[1].payload[0]["senderId"], bo->id());
  runFor(0.5);
  EXPECT_EQ(ada->count("roomDidMessageReceived"), 0u) << "no echo, and the private one is not Ada's";
  // Bo's single message is Ada's greeting; the private one is not echoed to its sender.
  EXPECT_EQ(bo->count("roomDidMessageReceived"), 1u);
}

TEST_F(JanusCallTest, TheFloorIsRequestedGrantedFinishedDeniedAndReleased) {
  meet("lecture");
  bo->room->requestFloor();
  ASSERT_TRUE(got(bo, "didFloorRequested"));
  EXPECT_EQ(bo->named("didFloorRequested")[0].payload[0]["msg"], "Success");
  ASSERT_TRUE(got(ada, "didFloorRequestReceived"));
  EXPECT_EQ(ada->named("didFloorRequestReceived")[0].payload[0], json({{"clientId", bo->id()}, {"name", "Bo"}}));

  ada->room->grantFloor(bo->id());
  ASSERT_TRUE(got(ada, "didProcessFloorRequested"));
  const json processed = ada->named("didProcessFloorRequested")[0].payload[0];
  EXPECT_EQ(processed["result"], 0);
  // The answer to a decision carries the request back, so the moderator's side can tell which
  // action on which person it belongs to.
  EXPECT_EQ(processed["request"]["params"], json({{"action", "grantFloor"}, {"clientId", bo->id()}}));
  ASSERT_TRUE(got(bo, "didGrantedFloorRequest"));
  runFor(0.3);
  EXPECT_EQ(cy->count("didGrantedFloorRequest"), 0u) << "only the participant concerned and other moderators";

  bo->room->finishFloor();
  ASSERT_TRUE(got(bo, "didFloorFinished"));
  EXPECT_EQ(bo->named("didFloorFinished")[0].payload[0]["msg"], "Success");
  ASSERT_TRUE(got(ada, "didFinishedFloorRequest"));

  cy->room->requestFloor();
  // The count runs on through the test: Bo's first request is 1, Cy's is 2, Bo's second is 3 and
  // Cy's second is 4. Each new request comes after the person's previous one was finished or
  // denied.
  ASSERT_TRUE(got(ada, "didFloorRequestReceived", 2));
  ada->room->denyFloor(cy->id());
  ASSERT_TRUE(got(cy, "didDeniedFloorRequest"));

  bo->room->requestFloor();
  ASSERT_TRUE(got(ada, "didFloorRequestReceived", 3));
  bo->room->cancelFloor();
  ASSERT_TRUE(got(bo, "didFloorCancelled"));
  ASSERT_TRUE(got(ada, "didCancelledFloorRequest"));

  cy->room->requestFloor();
  ASSERT_TRUE(got(ada, "didFloorRequestReceived", 4));
  ada->room->grantFloor(cy->id());
  ASSERT_TRUE(got(cy, "didGrantedFloorRequest"));
  // Here the moderator takes back a granted floor, where finishFloor() above was the speaker
  // giving it up.
  ada->room->releaseFloor(cy->id());
  ASSERT_TRUE(got(cy, "didReleasedFloorRequest"));
  // A decision with no matching request.
  ada->room->releaseFloor(cy->id());
  // (Its answer is at once; the release's comes when the server has taken the announcement.)
  ASSERT_TRUE(runUntil([&] {
    // Searches all answers instead of the last one, because the failed decision may be answered
    // before the earlier successful release.
    for (const auto& r : ada->named("didProcessFloorRequested"))
      if (r.payload[0]["result"] == 1 && r.payload[0]["msg"] == "No such floor request") return true;
    return false;
  }));
}

TEST_F(JanusCallTest, ANewcomerLearnsTheRaisedAndApprovedHandsFromTheModerator) {
  meet("lecture");
  bo->room->requestFloor();
  cy->room->requestFloor();
  ASSERT_TRUE(got(ada, "didFloorRequestReceived", 2));
  ada->room->grantFloor(cy->id());
  // The grant has to be complete before Dee joins, or the hand could still be counted as raised.
  ASSERT_TRUE(got(cy, "didGrantedFloorRequest"));
  auto dee = connected(issue(room, "Dee", "participant"));
  const json meta = dee->named("roomDidConnect")[0].payload;
  // Exact lists: the granted hand has left the raised ones, so Bo and Cy each appear in one list
  // only.
  EXPECT_EQ(meta["raisedHands"], json::array({{{"clientId", bo->id()}, {"name", "Bo"}}}));
  EXPECT_EQ(meta["approvedHands"], json::array({{{"clientId", cy->id()}, {"name", "Cy"}}}));
}

TEST_F(JanusCallTest, TheDeviceSwitchIsAnsweredWithTheNewDevice) {
  meet();
  EXPECT_EQ(bo->room->getDevices(), (std::vector<std::string>{"Earpiece", "Speaker", "Bluetooth Headset"}));
  bo->room->switchMediaDevice("Speaker");
  bo->room->switchMediaDevice("Toaster");
  ASSERT_TRUE(got(bo, "didNotifyDeviceUpdate"));
  runFor(0.2);
  // "Toaster" is not among the devices, so it brings no callback and leaves the selection on
  // "Speaker".
  EXPECT_EQ(bo->count("didNotifyDeviceUpdate"), 1u);
  EXPECT_EQ(bo->room->getSelectedDevice(), "Speaker");
}

// --- What a modified client could send -------------------------------------------------------

TEST_F(JanusCallTest, AParticipantsForgedModeratorActsChangeNothingForAnyone) {
  meet("lecture");
  // Gives the forged grant below a real raised hand to act on; without one, its having no effect
  // would prove little.
  cy->room->requestFloor();
  ASSERT_TRUE(got(ada, "didFloorRequestReceived"));
  // Requests on the connection bypass the room object, so none of its own role checks come into
  // play.
  auto connection = bo->call()->connection();
  // As room messages (the server stamps Bo as their sender), to everyone and whispered.
  for (const json& act : {json{{"kiv", "mute"}, {"clientId", cy->id()}, {"media", "audio"}, {"mute", true}, {"by", ada->id()}},
                          json{{"kiv", "roomMute"}, {"mute", true}, {"by", ada->id()}},
                          json{{"kiv", "record"}, {"on", true}, {"by", ada->id()}},
                          json{{"kiv", "floor"}, {"action", "grant"}, {"clientId", cy->id()}, {"by", ada->id()}},
                          json{{"kiv", "hello"}, {"for", "*"}, {"by", bo->id()}}}) {
    connection->dataRequest({{"textroom", "message"}, {"room", room}, {"text", act.dump()}, {"ack", true}},
                            [](const json&, const std::string&) {});
    connection->dataRequest({{"textroom", "message"}, {"room", room}, {"text", act.dump()}, {"tos", {cy->id()}}, {"ack", true}},
                            [](const json&, const std::string&) {});
  }
  // As announcements: the server refuses them without the room secret.
  std::vector<std::string> refusals;
  // Two tries, one with a wrong secret and one with none: a null value leaves the key out of the
  // request.
  for (const json& secret : {json("guess"), json()}) {
    json request = {{"textroom", "announcement"}, {"room", room}, {"text", json{{"kiv", "roomMute"}, {"mute", true}}.dump()}};
    if (!secret.is_null()) request["secret"] = secret;
    connection->dataRequest(request, [&](const json& answer, const std::string& error) {
      // Records the transport's error if there is one, otherwise the kind of answer, so an
      // accepted announcement would leave something other than "error" here.
      refusals.push_back(error.empty() ? answer.value("textroom", "") : error);
    });
  }
  // Also keeps the test from going on while a callback still has to write to the local list.
  ASSERT_TRUE(runUntil([&] { return refusals.size() == 2; }));
  EXPECT_EQ(refusals, (std::vector<std::string>{"error", "error"}));
  runFor(1.0);
  for (const auto& p : {ada, cy}) {
    EXPECT_EQ(p->count("didAudioEvents"), 0u);
    EXPECT_EQ(p->count("didHardMuteReceived"), 0u);
    EXPECT_EQ(p->count("roomRecordOn"), 0u);
    EXPECT_EQ(p->count("didGrantedFloorRequest"), 0u);
    // The forged acts must not surface as chat text either.
    EXPECT_EQ(p->count("roomDidMessageReceived"), 0u);
  }
  // Checks the state the phones keep, which could change without any of the callbacks counted
  // above.
  EXPECT_FALSE(cy->call()->isRoomMuted());
  EXPECT_FALSE(ada->call()->isModerator(bo->id()));
  EXPECT_FALSE(cy->call()->isModerator(bo->id()));
}

}  // namespace
}  // namespace kiv::janus::testing
