/*
 * Runs the simulated conference end to end on a hand-driven main queue and checks which party is
 * told what, and when. A test joins with a "sim:" token, acts through the room or stream the join
 * produced, then advances the queue so that the answers can arrive. Results are read from two
 * places: the phone holds what the local user's delegate received, while the conference's delivery
 * log also shows what the simulated parties were sent. Both records grow from the join on, so many
 * tests note the time or clear the phone before acting. Script times count from the connection,
 * which is why absolute waits are written as 0.3 plus the script's second.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/CaseName.h"
#include "ui/core/Log.h"

#include "tests/sim/conference/SimTestSupport.h"
#include "ui/testing/StateReset.h"

namespace kiv::sim::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps order and duplicates, so a comparison with an expected list also catches a party that was
// told twice, and a failure prints the names.
std::vector<std::string> partiesOf(const std::vector<Delivery>& deliveries) {
  std::vector<std::string> out;
  for (const auto& d : deliveries) out.push_back(d.party);
  return out;
}

// --- Connection ---

struct JoinCase {
  // Used three ways: as the room in the token, as the file name before ".json", and as the first
  // half of the test name. Test names take letters, digits and underscores, so a scenario with a
  // dash would need another name generator.
  std::string scenario;
  std::string role;
};

class ConnectTest : public SimFixture, public ::testing::WithParamInterface<JoinCase> {};

// The expected values come from loading the scenario file a second time, independently of the
// join, so editing a shipped scenario does not by itself break this test.
TEST_P(ConnectTest, MetadataMatchesTheScenarioAndTheTokenSetsTheLocalUser) {
  const auto& param = GetParam();
  // The name is percent-encoded here and expected decoded below: "Ada%20King" has to arrive as
  // "Ada King".
  join("sim:" + param.scenario + "?role=" + param.role + "&name=Ada%20King");
  const auto file = Scenario::load(defaultScenarioDirectory() + "/" + param.scenario + ".json");

  // The count is asserted, not just expected, because the lines below index the first entry.
  auto connects = phone->named("roomDidConnect");
  ASSERT_EQ(connects.size(), 1u);
  // The callback's time is compared with the delay alone, so the clock has to read zero when the
  // join starts.
  EXPECT_DOUBLE_EQ(connects[0].time, SimOptions{}.connectDelay);
  const json& meta = connects[0].payload;
  EXPECT_EQ(meta["room"]["settings"]["mode"], file.mode);

  // The present participants in file order, then the local user.
  std::vector<json> expected;
  // Participants the file marks as not present are left out; they are not in the room at the
  // moment of connecting.
  for (const auto& p : file.participants)
    if (p.present)
      expected.push_back({{"clientId", p.clientId}, {"name", p.name}, {"role", p.role},
                          {"audioMuted", p.audioMuted}, {"videoMuted", p.videoMuted}});
  // The local user has the fixed id "local", takes name and role from the token, and starts with
  // both audio and video on.
  expected.push_back(
      {{"clientId", "local"}, {"name", "Ada King"}, {"role", param.role}, {"audioMuted", false}, {"videoMuted", false}});
  // JSON arrays compare element by element, so this checks the order of the user list as well as
  // its content.
  EXPECT_EQ(meta["userList"], json(expected));

  // Starts from an explicit empty array because a default json value is null, and null does not
  // equal the [] of a room without hands. Each id must belong to a participant of the file, since
  // the lookup result is dereferenced directly.
  auto handsOf = [&](const std::vector<std::string>& ids) {
    json out = json::array();
    for (const auto& id : ids) out.push_back({{"clientId", id}, {"name", file.participant(id)->name}});
    return out;
  };
  EXPECT_EQ(meta["approvedHands"], handsOf(file.approvedHands));
  EXPECT_EQ(meta["raisedHands"], handsOf(file.raisedHands));

  ASSERT_NE(phone->room, nullptr);
  EXPECT_EQ(phone->room->userRole(), param.role);
  EXPECT_EQ(phone->room->clientId(), "local");
  // Every present party but the local user hears of the arrival.
  EXPECT_EQ(partiesOf(got("local", "roomUserDidJoined")), std::vector<std::string>{});
  // The first participant in the file stands for the remote parties, so each scenario used here
  // needs at least one participant, and the first must be present from the start.
  EXPECT_EQ(got(file.participants[0].clientId, "roomUserDidJoined").size(), 1u);
  // Then the remote streams and the talker view.
  EXPECT_EQ(phone->named("roomDidAddedStream").size(), expected.size() - 1);
  ASSERT_EQ(phone->named("roomDidActiveTalkerView").size(), 1u);
  // Both sides have to be pointers to the same base type to be compared; the check is for the very
  // same view object, not an equal one.
  EXPECT_EQ(phone->talkerView, std::static_pointer_cast<ui::View>(conference().talkerView()));
}

// Each scenario is joined in both roles, giving names such as group_moderator.
INSTANTIATE_TEST_SUITE_P(Shipped, ConnectTest,
                         ::testing::Values(JoinCase{"group", "moderator"}, JoinCase{"group", "participant"},
                                           JoinCase{"lecture", "moderator"}, JoinCase{"lecture", "participant"}),
                         [](const auto& info) { return info.param.scenario + "_" + info.param.role; });

class ConferenceTest : public SimFixture {};

TEST_F(ConferenceTest, PublishAndSubscribeAreAnsweredToTheLocalUser) {
  join("sim:group");
  phone->room->publish(stream);
  ASSERT_FALSE(phone->addedStreams.empty());
  // Subscribing needs a stream the phone has already been offered, hence the assertion on the list
  // just before.
  phone->room->subscribe(phone->addedStreams[0]);
  ui::MainQueue::main().runFor(0.1);
  EXPECT_EQ(phone->named("roomDidPublishStream").size(), 1u);
  ASSERT_EQ(phone->named("roomDidSubscribeStream").size(), 1u);
  // This callback's payload is the bare stream id, not an array of arguments as in many of the
  // others.
  EXPECT_EQ(phone->named("roomDidSubscribeStream")[0].payload, phone->addedStreams[0]->streamId());
  EXPECT_EQ(got("bea", "roomDidAddedStream").size(), 1u);  // others got the local stream when it arrived, not again
}

// --- Own media ---

struct MuteCase {
  // Selects both the stream method to call and the user field, audioMuted or videoMuted, that the
  // others must see change.
  Media media;
  // The state the test switches to. For false the test first has to mute, because the stream
  // starts unmuted.
  bool mute;
  // Serves as the expected "msg" text and, passed through caseName, as the test's name.
  std::string ownMessage;
  std::string ownCallback;
  std::string remoteCallback;
};

class MuteTest : public SimFixture, public ::testing::WithParamInterface<MuteCase> {};

TEST_P(MuteTest, TheLocalUserGetsTheOwnMediaEventAndEveryoneElseTheRemoteEvent) {
  const auto& c = GetParam();
  join("sim:group");
  // One switch for both media, so the test body reads the same for audio and video.
  auto toggle = [&](bool mute) { c.media == Media::audio ? stream->muteSelfAudio(mute) : stream->muteSelfVideo(mute); };
  if (!c.mute) {  // an unmute changes something only after a mute
    // The preparing mute gets 0.2 s to be answered before the phone is cleared; otherwise its
    // answer would be counted with the one under test.
    toggle(true);
    ui::MainQueue::main().runFor(0.2);
    phone->received.clear();
  }
  // Clearing the phone leaves the conference's own log untouched, so deliveries from before this
  // moment are filtered out by time instead.
  const double t = ui::now();
  toggle(c.mute);

  // The two waits bracket the latency: nothing may have arrived after 0.05 s, and the answer must
  // be there after 0.15 s in total.
  ui::MainQueue::main().runFor(0.05);
  EXPECT_THAT(phone->named(c.ownCallback), IsEmpty()) << "answered too early";
  ui::MainQueue::main().runFor(0.1);
  auto own = phone->named(c.ownCallback);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].payload, json({{"msg", c.ownMessage}}));

  // The others present (bea, chen, eli; dara has not joined yet) see the local user's new state.
  std::vector<std::string> told;
  // The log is read in delivery order, and ElementsAre below checks that order too, so the parties
  // must be told in the sequence bea, chen, eli.
  for (const auto& d : conference().deliveries())
    if (d.callback == c.remoteCallback && d.time > t) {
      told.push_back(d.party);
      EXPECT_EQ(d.payload[0]["user"]["clientId"], "local");
      EXPECT_EQ(d.payload[0]["user"][c.media == Media::audio ? "audioMuted" : "videoMuted"], c.mute);
    }
  EXPECT_THAT(told, ElementsAre("bea", "chen", "eli"));
  // The user who made the change must not also receive the event meant for the others.
  EXPECT_THAT(phone->named(c.remoteCallback), IsEmpty());

  // The same state again is answered to the user only: the others' view of it did not change.
  toggle(c.mute);
  ui::MainQueue::main().runFor(0.2);
  // The count is cumulative: one answer to the first toggle and one to the repeat.
  EXPECT_EQ(phone->named(c.ownCallback).size(), 2u);
  size_t remote = 0;
  // Adds one for each match since t. The first toggle gave three, so a repeat that was wrongly
  // announced again would make it six.
  for (const auto& d : conference().deliveries()) remote += d.callback == c.remoteCallback && d.time > t;
  EXPECT_EQ(remote, 3u);
}

INSTANTIATE_TEST_SUITE_P(
    AudioAndVideo, MuteTest,
    ::testing::Values(MuteCase{Media::audio, true, "Audio Off", "didAudioEvents", "streamDidRemoteStreamAudioMute"},
                      MuteCase{Media::audio, false, "Audio On", "didAudioEvents", "streamDidRemoteStreamAudioUnMute"},
                      MuteCase{Media::video, true, "Video Off", "didVideoEvents", "streamDidRemoteStreamVideoMute"},
                      MuteCase{Media::video, false, "Video On", "didVideoEvents", "streamDidRemoteStreamVideoUnMute"}),
    [](const auto& info) { return kiv::testing::caseName(info.param.ownMessage); });

TEST_F(ConferenceTest, AScriptedUnmuteReachesTheLocalStreamDelegate) {
  join("sim:group");
  // Stops at 2.9 s: 0.3 s to connect, 2.5 s of script, and 0.1 s for the event to travel.
  ui::MainQueue::main().runUntil(0.3 + 2.5 + 0.1);  // eli unmutes at 2.5 s
  auto events = phone->named("streamDidRemoteStreamAudioUnMute");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload[0]["user"]["clientId"], "eli");
  EXPECT_EQ(events[0].payload[0]["user"]["audioMuted"], false);
  // The same change reaches its author under a different callback: eli gets the own-media event,
  // while the local user gets the remote one.
  ASSERT_EQ(got("eli", "didAudioEvents").size(), 1u);
  EXPECT_EQ(got("eli", "didAudioEvents")[0].payload["msg"], "Audio On");
}

// --- Hard mute ---

TEST_F(ConferenceTest, ModeratorMutingTheRoomIsAnsweredAndNoticedAndMutesParticipants) {
  join("sim:group?role=moderator");
  // Taken after the join, so the counts below leave out whatever the parties were sent while
  // connecting.
  const double t = ui::now();
  phone->room->hardMute();
  ui::MainQueue::main().runFor(0.1);

  auto answer = phone->named("didhardMute");
  ASSERT_EQ(answer.size(), 1u);
  // A result of 0 means the request was carried out; the refused request in the next test is
  // recognised by any other value.
  EXPECT_EQ(answer[0].payload[0]["result"], 0);
  // The moderator who acted gets the answer, and the notice goes to the other parties, including
  // bea, who also moderates.
  EXPECT_THAT(phone->named("didHardMuteReceived"), IsEmpty());
  for (const std::string who : {"bea", "chen", "eli"}) EXPECT_EQ(got(who, "didHardMuteReceived", t).size(), 1u) << who;
  // chen was speaking: muted, and the local moderator sees it; eli was muted already; bea moderates.
  auto remote = phone->named("streamDidRemoteStreamAudioMute");
  ASSERT_EQ(remote.size(), 1u);
  EXPECT_EQ(remote[0].payload[0]["user"]["clientId"], "chen");
  EXPECT_EQ(got("chen", "didAudioEvents", t).size(), 1u);
  EXPECT_TRUE(conference().isRoomMuted());
}

TEST_F(ConferenceTest, AParticipantCannotMuteTheRoomNorUnmuteWhileItIsMuted) {
  join("sim:group");
  // First half: the refusal is still answered, with a non-zero result, and the room's state stays
  // as it was.
  phone->room->hardMute();
  ui::MainQueue::main().runFor(0.1);
  ASSERT_EQ(phone->named("didhardMute").size(), 1u);
  EXPECT_NE(phone->named("didhardMute")[0].payload[0]["result"], 0);
  EXPECT_FALSE(conference().isRoomMuted());

  ui::MainQueue::main().runUntil(0.3 + 15.2);  // bea mutes the room at 15 s
  ASSERT_EQ(phone->named("didHardMuteReceived").size(), 1u);
  // back() on an empty vector is undefined, so the list is asserted to be non-empty first.
  ASSERT_FALSE(phone->named("didAudioEvents").empty());
  EXPECT_EQ(phone->named("didAudioEvents").back().payload["msg"], "Audio Off");
  stream->muteSelfAudio(false);
  ui::MainQueue::main().runFor(0.1);
  // The latest own-media event is still the forced mute, so the attempt produced no "Audio On";
  // the refusal shows up as a room error instead.
  EXPECT_EQ(phone->named("didAudioEvents").back().payload["msg"], "Audio Off");
  EXPECT_EQ(phone->named("roomDidEventError").size(), 1u);
  EXPECT_TRUE(conference().party("local")->audioMuted);
}

TEST_F(ConferenceTest, HardVideoMuteOfOneUserTellsThatUserAndTheOthers) {
  join("sim:group?role=moderator");
  const double t = ui::now();
  phone->room->hardMuteUserVideo("bea");
  ui::MainQueue::main().runFor(0.1);
  // The target is told twice: once that a moderator did it, and once through the own-media event
  // that a mute of their own would also give.
  EXPECT_EQ(got("bea", "streamDidHardVideoMute", t).size(), 1u);
  EXPECT_EQ(got("bea", "didVideoEvents", t).size(), 1u);
  ASSERT_EQ(phone->named("streamDidRemoteStreamVideoMute").size(), 1u);
  // chen stands for the remaining participants; the line above checks the same event for the
  // moderator who acted.
  EXPECT_EQ(got("chen", "streamDidRemoteStreamVideoMute", t).size(), 1u);
  EXPECT_TRUE(conference().party("bea")->videoMuted);
}

// --- Floor control ---

TEST_F(ConferenceTest, AFloorRequestIsAnsweredToTheRequesterAndAnnouncedToModeratorsThenGranted) {
  join("sim:lecture?name=Ada");
  const double t = ui::now();
  phone->room->requestFloor();
  ui::MainQueue::main().runFor(0.1);

  // The first answer only confirms that the request was accepted; the grant is a separate callback
  // that comes later.
  ASSERT_EQ(phone->named("didFloorRequested").size(), 1u);
  EXPECT_EQ(phone->named("didFloorRequested")[0].payload[0]["msg"], "Success");
  auto announced = got("grace", "didFloorRequestReceived", t);
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].payload[0], json({{"clientId", "local"}, {"name", "Ada"}}));
  // Participants must not learn of the request; the announcement is for moderators.
  for (const std::string who : {"hana", "ivan", "jun"}) EXPECT_THAT(got(who, "didFloorRequestReceived", t), IsEmpty());

  // The scripted moderator grants it after the scenario's three seconds.
  ui::MainQueue::main().runFor(3.0);
  auto granted = phone->named("didGrantedFloorRequest");
  ASSERT_EQ(granted.size(), 1u);
  EXPECT_EQ(granted[0].payload[0]["clientId"], "local");
  // grace made the decision in the script, so she gets the actor's answer, which repeats the
  // action and its target.
  auto processed = got("grace", "didProcessFloorRequested", t);
  ASSERT_EQ(processed.size(), 1u);
  EXPECT_EQ(processed[0].payload[0]["request"]["params"], json({{"action", "grantFloor"}, {"clientId", "local"}}));

  // Works here because the floor was granted just before; without a grant the answer is not
  // "Success", as the next test shows.
  phone->room->finishFloor();
  ui::MainQueue::main().runFor(0.1);
  EXPECT_EQ(phone->named("didFloorFinished").back().payload[0]["msg"], "Success");
  EXPECT_EQ(got("grace", "didFinishedFloorRequest", t).size(), 1u);
}

TEST_F(ConferenceTest, RequestsThatCannotBeMetAreAnsweredWithoutSuccess) {
  join("sim:group");
  phone->room->requestFloor();  // no floor control in a group room
  phone->room->finishFloor();   // nothing to finish
  phone->room->cancelFloor();   // nothing to cancel
  ui::MainQueue::main().runFor(0.1);
  // at(0) throws if no answer came, so a request that is silently dropped fails the test as well.
  EXPECT_NE(phone->named("didFloorRequested").at(0).payload[0]["msg"], "Success");
  EXPECT_NE(phone->named("didFloorFinished").at(0).payload[0]["msg"], "Success");
  EXPECT_NE(phone->named("didFloorCancelled").at(0).payload[0]["msg"], "Success");
  // A refused request must not reach the moderator either.
  EXPECT_THAT(got("bea", "didFloorRequestReceived"), IsEmpty());
}

struct DecisionCase {
  // Has to be in the right state when the scenario starts: waiting for grant or deny, holding the
  // floor for release.
  std::string target;
  Conference::FloorDecision decision;
  // The action name expected in the answer, and also the name of the test case.
  std::string action;
  std::string callback;
};

class FloorDecisionTest : public SimFixture, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(FloorDecisionTest, ModeratorDecisionReachesTheRequesterTheOtherModeratorsAndAnswersTheActor) {
  const auto& c = GetParam();
  join("sim:lecture?role=moderator");  // hana raised, ivan holds the floor
  const double t = ui::now();
  // Exactly one of the three conditions holds for a case, so a single decision is sent and a
  // single answer is expected.
  if (c.decision == Conference::FloorDecision::grant) phone->room->grantFloor(c.target);
  if (c.decision == Conference::FloorDecision::deny) phone->room->denyFloor(c.target);
  if (c.decision == Conference::FloorDecision::release) phone->room->releaseFloor(c.target);
  ui::MainQueue::main().runFor(0.1);

  auto processed = phone->named("didProcessFloorRequested");
  ASSERT_EQ(processed.size(), 1u);
  EXPECT_EQ(processed[0].payload[0]["request"]["params"], json({{"action", c.action}, {"clientId", c.target}}));
  EXPECT_THAT(phone->named(c.callback), IsEmpty()) << "the actor hears the answer, not the broadcast";
  EXPECT_EQ(got(c.target, c.callback, t).size(), 1u);
  // grace is the other moderator and hears the same broadcast as the target, while jun, who is
  // neither, hears nothing.
  EXPECT_EQ(got("grace", c.callback, t).size(), 1u);
  EXPECT_THAT(got("jun", c.callback, t), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, FloorDecisionTest,
    ::testing::Values(DecisionCase{"hana", Conference::FloorDecision::grant, "grantFloor", "didGrantedFloorRequest"},
                      DecisionCase{"hana", Conference::FloorDecision::deny, "denyFloor", "didDeniedFloorRequest"},
                      DecisionCase{"ivan", Conference::FloorDecision::release, "releaseFloor", "didReleasedFloorRequest"}),
    [](const auto& info) { return info.param.action; });

TEST_F(ConferenceTest, ADecisionOnNoRequestIsAFailureWithoutParams) {
  join("sim:lecture?role=moderator");
  phone->room->grantFloor("jun");    // jun has not raised a hand yet
  phone->room->releaseFloor("hana");  // hana is waiting, she does not hold the floor
  phone->room->grantFloor("nobody");
  ui::MainQueue::main().runFor(0.1);
  auto processed = phone->named("didProcessFloorRequested");
  // One answer per call, including the one for an id nobody has.
  ASSERT_EQ(processed.size(), 3u);
  for (const auto& p : processed) {
    EXPECT_NE(p.payload[0]["result"], 0);
    // A successful decision carries "request" with the action and target; a failed one must leave
    // the key out altogether, not send it empty.
    EXPECT_FALSE(p.payload[0].contains("request"));
  }
}

// --- Chat ---

TEST_F(ConferenceTest, AGroupMessageReachesEveryoneElseAndScriptedRepliesComeBack) {
  join("sim:group?name=Ada");
  ui::MainQueue::main().runUntil(0.3 + 2.5);  // a quiet moment: the next scripted message is at 5 s
  // Scripted chat has already arrived by now, so the new messages are counted from this index on.
  const size_t before = phone->named("roomDidMessageReceived").size();
  const double t = ui::now();
  phone->room->sendMessage("Any news?", true, std::nullopt);
  ui::MainQueue::main().runFor(0.1);

  std::vector<std::string> told;
  for (const auto& d : conference().deliveries())
    if (d.callback == "roomDidMessageReceived" && d.time > t) {
      told.push_back(d.party);
      EXPECT_EQ(d.payload[0], json({{"sender", "Ada"}, {"message", "Any news?"}, {"senderId", "local"}, {"broadcast", true}}));
    }
  EXPECT_THAT(told, ElementsAre("bea", "chen", "eli"));
  EXPECT_EQ(phone->named("roomDidMessageReceived").size(), before) << "no echo to the sender";

  // The reply leaves a reply delay after the message arrived and takes the latency to come back.
  ui::MainQueue::main().runFor(SimOptions{}.replyDelay + SimOptions{}.latency);
  // The 0.1 s already run covers the way out, so together with this wait the time is enough for
  // latency out, reply delay, and latency back.
  auto all = phone->named("roomDidMessageReceived");
  // Entries are appended in order of arrival, so everything past the earlier count is new. The
  // cast gives the iterator the signed offset it expects.
  std::vector<Received> replies(all.begin() + static_cast<long>(before), all.end());
  ASSERT_EQ(replies.size(), 2u);  // bea's rule for questions, chen's for anything
  EXPECT_EQ(replies[0].payload[0]["senderId"], "bea");
  EXPECT_EQ(replies[0].payload[0]["message"], "Good question, let's take it after the stand-up.");
  EXPECT_EQ(replies[1].payload[0]["senderId"], "chen");
  EXPECT_EQ(replies[1].payload[0]["broadcast"], true);
  // Replies to a broadcast are broadcast too, so eli gets 1 + 2 = 3 messages.
  EXPECT_EQ(got("eli", "roomDidMessageReceived", t).size(), 3u);  // the message and both replies
}

TEST_F(ConferenceTest, APrivateMessageReachesOnlyItsRecipientWhoAnswersPrivately) {
  join("sim:group");
  ui::MainQueue::main().runUntil(0.3 + 2.5);
  // Drops the scripted chat received so far, so that the only message left to find is the private
  // reply.
  phone->received.clear();
  const double t = ui::now();
  // The unknown recipient is there on purpose: it must neither stop the delivery to chen nor cause
  // a reply of its own.
  phone->room->sendMessage("psst", false, std::vector<std::string>{"chen", "nobody"});
  // One latency for the message to reach chen, the delay before the reply, and one latency for it
  // to come back.
  ui::MainQueue::main().runFor(2 * SimOptions{}.latency + SimOptions{}.replyDelay);
  EXPECT_EQ(got("chen", "roomDidMessageReceived", t).size(), 1u);
  EXPECT_EQ(got("chen", "roomDidMessageReceived", t)[0].payload[0]["broadcast"], false);
  EXPECT_THAT(got("bea", "roomDidMessageReceived", t), IsEmpty());
  auto replies = phone->named("roomDidMessageReceived");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].payload[0], json({{"sender", "Chen Wei"}, {"message", "Got it, thanks."}, {"senderId", "chen"}, {"broadcast", false}}));
  // eli seeing nothing covers both directions: neither the message nor chen's reply leaks to the
  // room.
  EXPECT_THAT(got("eli", "roomDidMessageReceived", t), IsEmpty());
}

// --- Recording, devices, leaving ---

TEST_F(ConferenceTest, RecordingIsAnnouncedToEveryoneOnceAndOnlyByAModerator) {
  join("sim:group");
  phone->room->startRecord();  // a participant: refused
  ui::MainQueue::main().runFor(0.1);
  EXPECT_THAT(phone->named("roomRecordOn"), IsEmpty());

  ui::MainQueue::main().runUntil(0.3 + 8.1);  // bea starts recording at 8 s
  // A count of one also shows that the refused attempt was not kept and announced later.
  EXPECT_EQ(phone->named("roomRecordOn").size(), 1u);
  EXPECT_EQ(got("eli", "roomRecordOn").size(), 1u);
  // Unlike chat, the announcement goes to the party that caused it as well.
  EXPECT_EQ(got("bea", "roomRecordOn").size(), 1u);
  EXPECT_TRUE(conference().isRecording());
}

TEST_F(ConferenceTest, SwitchingToAKnownDeviceIsConfirmedAndAnUnknownOneIgnored) {
  join("sim:group");
  EXPECT_EQ(phone->room->getDevices(), SimOptions{}.devices);
  EXPECT_EQ(phone->room->getSelectedDevice(), "Earpiece");
  // The unknown device is requested first; had it been accepted or answered, there would be two
  // updates below, or the wrong one in front.
  phone->room->switchMediaDevice("Car stereo");
  phone->room->switchMediaDevice("Bluetooth Headset");
  ui::MainQueue::main().runFor(0.1);
  auto updates = phone->named("didNotifyDeviceUpdate");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].payload, "Bluetooth Headset");
  EXPECT_EQ(phone->room->getSelectedDevice(), "Bluetooth Headset");
}

TEST_F(ConferenceTest, DisconnectTellsEveryoneAndStopsTheScript) {
  join("sim:group");
  phone->room->disconnect();
  ui::MainQueue::main().runFor(0.1);
  EXPECT_EQ(phone->named("didRoomDisconnect").size(), 1u);
  EXPECT_EQ(got("bea", "roomUserDidDisconnected").size(), 1u);
  const size_t seen = phone->received.size();
  // A minute reaches well past scripted events such as the room mute at 15 s, so anything still
  // scheduled would show.
  ui::MainQueue::main().runFor(60);
  EXPECT_EQ(phone->received.size(), seen) << "nothing arrives after leaving";
  phone->room->hardMute();  // a room that is gone does nothing
  ui::MainQueue::main().runFor(1);
  EXPECT_EQ(phone->received.size(), seen);
}

TEST_F(ConferenceTest, AModeratorDropsAParticipant) {
  join("sim:group?role=moderator");
  phone->room->dropUser({"eli"});
  ui::MainQueue::main().runFor(0.1);
  // A dropped user gets the same callback as one who leaves, and the others get the same departure
  // event.
  EXPECT_EQ(got("eli", "didRoomDisconnect").size(), 1u);
  auto left = phone->named("roomUserDidDisconnected");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].payload[0]["clientId"], "eli");
  // The party stays in the conference's list and is only marked as not present, so looking it up
  // still gives an entry.
  EXPECT_FALSE(conference().party("eli")->present);
}

TEST_F(ConferenceTest, DeliveriesToADelegateThatIsGoneAreLoggedButNotCalled) {
  join("sim:group");
  std::weak_ptr<RecordingPhone> weak = phone;
  phone.reset();
  // Shows that the fixture held the last strong reference: neither the stream nor the conference
  // keeps its delegate alive. This has to be settled before the queue runs on.
  EXPECT_TRUE(weak.expired());
  ui::MainQueue::main().runFor(2);  // bea's greeting at 1 s still reaches the log
  bool logged = false;
  // Looks in the conference's log, since the phone that would have recorded the message no longer
  // exists.
  for (const auto& d : conference().receivedBy("local")) logged |= d.callback == "roomDidMessageReceived";
  EXPECT_TRUE(logged);
}

// --- Replay ---

std::vector<Received> runWholeScenario(const std::string& token) {
  // Puts the clock back to zero and starts from an empty queue, so the times of two runs can be
  // compared directly.
  ui::testing::resetMainQueue();
  auto rtc = std::make_shared<SimRtc>();
  auto phone = std::make_shared<RecordingPhone>();
  auto stream = rtc->joinRoom(token, phone, json::object(), json::object(), std::nullopt);
  stream->setDelegate(phone);
  // The local user takes part too, so the answers to its own calls are part of the replay.
  ui::asyncAfter(5, [&] { phone->room->sendMessage("Question?", true, std::nullopt); });
  // The closures refer to the local phone, so they must fire before this function returns; 5 s and
  // 7 s lie within the 60 s run below. The room is looked up when they fire, by which time the
  // connection has set it.
  ui::asyncAfter(7, [&] { phone->room->requestFloor(); });
  ui::MainQueue::main().runFor(60);
  return phone->received;
}

TEST_F(ConferenceTest, AScenarioReplaysToTheSameCallbacksAtTheSameTimes) {
  for (const std::string token : {"sim:group?role=participant", "sim:lecture?role=participant", "sim:lecture?role=moderator"}) {
    auto first = runWholeScenario(token);
    auto second = runWholeScenario(token);
    // Two runs that failed to join would also be equal, so a minimum number of callbacks proves
    // that the scenario really played.
    EXPECT_GT(first.size(), 20u) << token;
    EXPECT_TRUE(first == second) << token;
  }
}

// --- Refused joins ---

TEST_F(ConferenceTest, ABadTokenIsRefusedWithAnErrorThatDoesNotRepeatIt) {
  // The marker word sits in a different part of the token from case to case: the name, the role,
  // the room, or text without the "sim:" prefix. That way each refusal path is checked for
  // repeating it.
  for (const std::string token : {"sim:no-such-room?name=SECRET", "not-a-sim-token-SECRET", "sim:group?role=SECRET",
                                  "sim:SECRET-room", "sim:SECRET?role=moderator"}) {
    // Must exist before the join so that lines logged during the refusal are captured; a fresh one
    // per token keeps the cases apart.
    ui::log::ScopedLogCapture logs;
    join(token);
    ui::MainQueue::main().runFor(60);
    // The list must hold this one callback even after a minute, so a refused join never connects
    // later. The assertion also protects the index below.
    ASSERT_EQ(phone->names(), std::vector<std::string>{"roomDidError"}) << token;
    EXPECT_EQ(phone->received[0].payload[0]["desc"].get<std::string>().find("SECRET"), std::string::npos)
        << phone->received[0].payload[0]["desc"];
    for (const auto& line : logs.lines()) EXPECT_EQ(line.text.find("SECRET"), std::string::npos) << line.text;
  }
}

TEST_F(ConferenceTest, AMalformedScenarioFileIsRefusedWholeAtJoin) {
  const std::string dir = ::testing::TempDir();
  {
    // The inner block closes the stream, and so flushes the file, before the join reads it.
    std::ofstream out(dir + "/broken.json");
    // The first event is complete, while the second is a mute without "media". The expected
    // message therefore names events[1], counting from zero.
    out << R"({"mode": "group", "participants": [{"clientId": "a", "name": "A", "role": "participant"}],
               "events": [{"at": 1, "who": "a", "do": "chat", "text": "hi"},
                          {"at": 2, "who": "a", "do": "mute"}]})";
  }
  SimOptions options;
  options.scenarioDirectory = dir;
  join("sim:broken", options);
  ASSERT_EQ(phone->names(), std::vector<std::string>{"roomDidError"});
  const std::string desc = phone->received[0].payload[0]["desc"];
  // The message must let a scenario's author find the mistake: the file, the event's position and
  // the missing key.
  EXPECT_NE(desc.find("broken.json"), std::string::npos) << desc;
  EXPECT_NE(desc.find("events[1]"), std::string::npos) << desc;
  EXPECT_NE(desc.find("\"media\""), std::string::npos) << desc;
  // Runs well past the first event's time of 1 s, so a partly loaded script would have delivered
  // its chat by now.
  ui::MainQueue::main().runFor(10);
  EXPECT_EQ(phone->names(), std::vector<std::string>{"roomDidError"}) << "the valid first event must not run either";
  EXPECT_FALSE(conference().isConnected());
}

}  // namespace
}  // namespace kiv::sim::testing
