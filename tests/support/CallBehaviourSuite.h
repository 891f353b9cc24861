/*
 * Type-parameterised tests that stage a small room through a driver, act on it through the
 * parties' room and stream objects, and read back the callbacks each party recorded. A case first
 * calls meet(), which fills the four party pointers, then makes a request, waits with got() or
 * runUntil() until the awaited callback has been recorded, and compares its payload. Callback
 * counts add up over the whole call, so later steps wait for a higher total and read a higher
 * index. Where a case claims that something did not happen, it usually calls settle() first, so
 * that a late callback would still be counted.
 */
#pragma once
// The call behaviours every backend shows the kit, written once against the SDK interface and run
// on each backend through its driver (tests/support/CallDriver.h): joins, departures, mutes,
// moderation, the floor, chat, recording, layout and the disconnect. A backend's test instantiates
// it with its driver:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Sim, CallBehaviour, ::testing::Types<SimCallDriver>);
// which names the cases "Sim.<case><driver type>" in ctest. A driver is default-constructible,
// may skip the test (`unavailable()`), and is destroyed at the end of each test, which ends its
// calls.
//
// Names and ids are the parties' own: the suite never assumes an id's form or the order in which a
// server lists those already there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/CallDriver.h"

namespace kiv::testing {

// Holds one driver per test and the parties it hands out. Because the base depends on the template
// parameter, the cases below must reach these members through this->.
template <class Driver>
class CallBehaviour : public ::testing::Test {
 protected:
  using json = nlohmann::json;

  // The driver has to exist before it can be asked whether it is usable. An empty answer means it
  // can run; other text becomes the reason for the skip, and the test body is then not run.
  void SetUp() override {
    driver_ = std::make_unique<Driver>();
    if (const std::string why = driver_->unavailable(); !why.empty()) GTEST_SKIP() << why;
  }
  void TearDown() override { driver_.reset(); }

  // A moderator (Ada) and two participants (Bo, Cy) in the room; Dee comes later when asked.
  void meet(const std::string& mode = "group") {
    // The pointers below are taken by position, so the driver must return the parties in the order
    // of this list. Dee is returned too, although the last flag keeps her out of the room until a
    // test calls arrive().
    auto parties = driver_->meet(mode, "Physics 101",
                                 {{"Ada", "moderator"}, {"Bo", "participant"}, {"Cy", "participant"}, {"Dee", "participant", true}});
    ASSERT_EQ(parties.size(), 4u);
    ada = parties[0];
    bo = parties[1];
    cy = parties[2];
    dee = parties[3];
  }
  // Waits for a total, not for a new callback: n counts what the party has received since the call
  // began. After one "didAudioEvents" has been seen, waiting for the next takes n = 2; n = 1 would
  // return at once.
  bool got(CallParty* p, const std::string& callback, size_t n = 1) {
    return driver_->runUntil([&] { return p->count(callback) >= n; }, 8);
  }
  bool runUntil(const std::function<bool()>& done) { return driver_->runUntil(done, 8); }
  // Gives stray callbacks time to arrive. Called before checks that a count is zero or has not
  // grown, which would otherwise pass merely because they ran too early.
  void settle() { driver_->settle(); }
  // The client id of the first payload entry's participant (a dictionary, or one under "user").
  static std::string whoIn(const Callback& c) {
    // Both [{"clientId": "x"}] and [{"user": {"clientId": "x"}}] give "x", and an object without a
    // client id gives an empty string. The entry has to be an object, because value() throws on
    // other JSON types. The contains() test comes first because indexing a const object with a
    // missing key is not allowed.
    const json& first = c.payload.is_array() && !c.payload.empty() ? c.payload[0] : c.payload;
    const json& user = first.contains("user") ? first["user"] : first;
    return user.value("clientId", std::string());
  }
  // Keeps the order of arrival and any duplicates, so callers can check the sequence of ids as
  // well as how often one occurs.
  static std::vector<std::string> whoAll(const std::vector<Callback>& callbacks) {
    std::vector<std::string> out;
    for (const auto& c : callbacks) out.push_back(whoIn(c));
    return out;
  }

  // Held by pointer so that a test can end one call and start another within its body, as the
  // departure test does.
  std::unique_ptr<Driver> driver_;
  // Set by meet() and null before it. The fixture does not delete them, and they must be fetched
  // again with meet() after the driver has been replaced.
  CallParty *ada = nullptr, *bo = nullptr, *cy = nullptr, *dee = nullptr;
};

// Only declares the suite; the driver types come later, from the file that instantiates it.
TYPED_TEST_SUITE_P(CallBehaviour);

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using Json = nlohmann::json;

// The checks on Cy's own callbacks do not wait, so meet() must return only once Cy is connected
// and has been told of the people and streams already there.
TYPED_TEST_P(CallBehaviour, TheNewcomerGetsTheRoomItsPeopleAndTheirStreamsAndThoseThereHearOfIt) {
  this->meet("lecture");
  auto* cy = this->cy;
  ASSERT_EQ(cy->count("roomDidConnect"), 1u);
  const Json meta = cy->named("roomDidConnect")[0].payload;
  EXPECT_EQ(meta["room"]["name"], "Physics 101");
  EXPECT_EQ(meta["room"]["settings"]["mode"], "lecture");
  // Ada, Bo and Cy: Dee has not arrived yet, so she must not be listed.
  ASSERT_EQ(meta["userList"].size(), 3u);
  std::vector<std::pair<std::string, std::string>> people;
  for (const auto& u : meta["userList"]) {
    people.emplace_back(u["name"], u["role"]);
    EXPECT_EQ(u["audioMuted"], false);
    EXPECT_EQ(u["videoMuted"], false);
  }
  // Compared without order, since a server may list Ada and Bo either way round. Only the
  // newcomer's own place, at the end, is fixed.
  EXPECT_THAT(people, UnorderedElementsAre(std::pair<std::string, std::string>{"Ada", "moderator"},
                                           std::pair<std::string, std::string>{"Bo", "participant"},
                                           std::pair<std::string, std::string>{"Cy", "participant"}));
  EXPECT_EQ(meta["userList"][2]["clientId"], cy->id()) << "the user comes last";
  EXPECT_EQ(meta["raisedHands"], Json::array());
  EXPECT_EQ(meta["approvedHands"], Json::array());
  EXPECT_EQ(cy->room().clientId(), cy->id());
  EXPECT_EQ(cy->room().userRole(), "participant");
  EXPECT_EQ(this->ada->room().userRole(), "moderator");
  // One stream each for Ada and Bo; Cy's own stream is not announced to Cy.
  EXPECT_EQ(cy->count("roomDidAddedStream"), 2u);
  EXPECT_EQ(cy->count("roomDidActiveTalkerView"), 1u);
  // Those already there heard of the newcomer once, with its dictionary.
  for (auto* p : {this->ada, this->bo}) {
    // Ada may also have heard of Bo, so the total is not checked. The last entry must be Cy, the
    // last to join, and Cy's id must occur exactly once among them all.
    const auto joined = p->named("roomUserDidJoined");
    ASSERT_FALSE(joined.empty());
    // The whole payload is compared, so an extra or missing key fails as well as a wrong value.
    EXPECT_EQ(joined.back().payload, Json::array({{{"clientId", cy->id()}, {"name", "Cy"}, {"role", "participant"},
                                                   {"audioMuted", false}, {"videoMuted", false}}}));
    const auto ids = this->whoAll(joined);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), cy->id()), 1);
  }
  EXPECT_EQ(cy->count("roomUserDidJoined"), 0u) << "nobody came after Cy";
}

TYPED_TEST_P(CallBehaviour, ALateArrivalReachesEveryoneWithItsStream) {
  this->meet();
  this->driver_->arrive(*this->dee);
  for (auto* p : {this->ada, this->bo, this->cy}) {
    // Looks for Dee's id rather than waiting for a count, because some of these parties have
    // already recorded earlier joins, which would satisfy a wait for one callback.
    ASSERT_TRUE(this->runUntil([&] {
      auto ids = this->whoAll(p->named("roomUserDidJoined"));
      return std::find(ids.begin(), ids.end(), this->dee->id()) != ids.end();
    })) << p->id();
    EXPECT_EQ(p->named("roomUserDidJoined").back().payload[0]["name"], "Dee");
    ASSERT_TRUE(this->runUntil([&] { return !p->named("roomDidAddedStream").empty(); }));
    EXPECT_EQ(p->named("roomDidAddedStream").back().payload, "stream-" + this->dee->id());
  }
}

// One row of the departure test: who goes and by which route. The other of the two participants
// stays and watches.
struct Departure {
  int who;     // 1: Bo (there before the newcomer), 2: Cy (the newcomer)
  bool drop;   // dropped by the moderator, or leaving by itself
};

// Runs four separate calls, covering both participants and both ways out, so that neither the
// order of joining nor the route changes what is heard.
TYPED_TEST_P(CallBehaviour, ALeaverOrADroppedOneHearsItsEndOnceAndTheOthersItsDeparture) {
  for (const Departure d : {Departure{1, false}, Departure{2, false}, Departure{1, true}, Departure{2, true}}) {
    SCOPED_TRACE(std::string(d.drop ? "dropped " : "leaving ") + (d.who == 1 ? "Bo" : "Cy"));
    // The old call is ended before the next driver is built. Assigning the new driver directly
    // would construct it while the old one was still alive. The party pointers from the previous
    // round are replaced by the meet() that follows.
    this->driver_.reset();
    this->driver_ = std::make_unique<TypeParam>();
    this->meet();
    CallParty* gone = d.who == 1 ? this->bo : this->cy;
    CallParty* other = d.who == 1 ? this->cy : this->bo;
    const std::string name = d.who == 1 ? "Bo" : "Cy";
    if (d.drop) this->ada->room().dropUser({gone->id()});
    else gone->room().disconnect();
    ASSERT_TRUE(this->got(gone, "didRoomDisconnect"));
    // The cause is what tells the two routes apart: "drop" when the moderator removed the party,
    // "disconnect" when it left by itself. The accompanying text only has to be a string.
    EXPECT_EQ(gone->named("didRoomDisconnect")[0].payload[0]["cause"], d.drop ? "drop" : "disconnect");
    EXPECT_TRUE(gone->named("didRoomDisconnect")[0].payload[0]["msg"].is_string());
    for (auto* p : {this->ada, other}) {
      ASSERT_TRUE(this->got(p, "roomUserDidDisconnected"));
      const auto left = p->named("roomUserDidDisconnected");
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(this->whoIn(left[0]), gone->id());
      EXPECT_EQ(left[0].payload[0]["name"], name);
    }
    // Nothing more reaches the one who is gone, and nothing comes from it.
    const size_t before = gone->received().size();
    gone->room().sendMessage("still here?", true, std::nullopt);
    gone->stream().muteSelfAudio(true);
    this->settle();
    EXPECT_EQ(gone->received().size(), before);
    EXPECT_EQ(gone->count("didRoomDisconnect"), 1u);
    for (auto* p : {this->ada, other}) {
      // Zero over the whole call is the right figure, as nobody else sends a message or mutes in
      // this round.
      EXPECT_EQ(p->count("roomDidMessageReceived"), 0u);
      EXPECT_EQ(p->count("streamDidRemoteStreamAudioMute"), 0u);
    }
  }
}

// One row per medium, so that audio and video go through the same steps: the callback that answers
// the user, the two that tell the others, and the flag in the user's dictionary that changes.
struct OwnMedia {
  bool audio;
  const char* own;
  const char* mute;
  const char* unmute;
  const char* flag;
};

// Bo mutes, mutes again and unmutes. Bo gets three answers, while Ada and Cy get one mute and one
// unmute. Both media run in the same call, which works because their callback names differ and so
// their counts start at zero.
TYPED_TEST_P(CallBehaviour, OwnMuteIsAnsweredToTheUserAndShownToTheOthersOncePerChange) {
  this->meet();
  for (const OwnMedia m : {OwnMedia{true, "didAudioEvents", "streamDidRemoteStreamAudioMute", "streamDidRemoteStreamAudioUnMute", "audioMuted"},
                           OwnMedia{false, "didVideoEvents", "streamDidRemoteStreamVideoMute", "streamDidRemoteStreamVideoUnMute", "videoMuted"}}) {
    SCOPED_TRACE(m.own);
    const std::string word = m.audio ? "Audio" : "Video";
    auto toggle = [&](CallParty* p, bool mute) { m.audio ? p->stream().muteSelfAudio(mute) : p->stream().muteSelfVideo(mute); };
    toggle(this->bo, true);
    ASSERT_TRUE(this->got(this->bo, m.own));
    EXPECT_EQ(this->bo->named(m.own)[0].payload["msg"], word + " Off");
    for (auto* p : {this->ada, this->cy}) {
      ASSERT_TRUE(this->got(p, m.mute));
      const Json user = p->named(m.mute)[0].payload[0]["user"];
      EXPECT_EQ(user["clientId"], this->bo->id());
      EXPECT_EQ(user["name"], "Bo");
      EXPECT_EQ(user[m.flag], true);
    }
    // The user's own change comes back only as the answer, not also as a remote stream's mute.
    EXPECT_EQ(this->bo->count(m.mute), 0u);
    // The same state again is answered to the user, and changes nothing for the others.
    toggle(this->bo, true);
    // Waiting for the second answer also ensures that the repeated request was handled before the
    // unmute is sent.
    ASSERT_TRUE(this->got(this->bo, m.own, 2));
    EXPECT_EQ(this->bo->named(m.own)[1].payload["msg"], word + " Off");
    toggle(this->bo, false);
    ASSERT_TRUE(this->got(this->bo, m.own, 3));
    EXPECT_EQ(this->bo->named(m.own)[2].payload["msg"], word + " On");
    for (auto* p : {this->ada, this->cy}) {
      ASSERT_TRUE(this->got(p, m.unmute));
      EXPECT_EQ(p->named(m.unmute)[0].payload[0]["user"][m.flag], false);
    }
    // A callback wrongly caused by the repeated mute could still be on its way, so the exact
    // counts are taken only after settling.
    this->settle();
    for (auto* p : {this->ada, this->cy}) {
      EXPECT_EQ(p->count(m.mute), 1u);
      EXPECT_EQ(p->count(m.unmute), 1u);
    }
  }
}

// Changes made faster than the room answers them: the others end with the user's last state,
// never an earlier one, and see the changes in the order they were made.
TYPED_TEST_P(CallBehaviour, QuickOwnMuteChangesEndWithTheOthersSeeingTheLast) {
  this->meet();
  constexpr int kChanges = 9;  // muted, unmuted, ... muted
  // Even k mutes and odd k unmutes: k = 0 to 8 gives five mutes and four unmutes, ending muted.
  // The number of changes must stay odd, because the check on the last state expects a mute.
  for (int k = 0; k < kChanges; ++k) this->bo->stream().muteSelfAudio(k % 2 == 0);
  // Each of the nine requests must be answered to Bo. The others are not held to nine, since they
  // may see fewer changes as long as the sequence makes sense.
  ASSERT_TRUE(this->got(this->bo, "didAudioEvents", kChanges));
  for (auto* p : {this->ada, this->cy}) {
    ASSERT_TRUE(this->got(p, "streamDidRemoteStreamAudioMute"));
  }
  this->settle();
  for (auto* p : {this->ada, this->cy}) {
    // Built from the full list of received callbacks, because looking up mutes and unmutes by name
    // would lose their order relative to each other.
    std::vector<bool> seen;  // true: muted
    for (const auto& c : p->received()) {
      if (c.name == "streamDidRemoteStreamAudioMute") seen.push_back(true);
      if (c.name == "streamDidRemoteStreamAudioUnMute") seen.push_back(false);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back()) << "the last change the others saw is not the user's last";
    // What was seen must alternate, starting with a mute. Mute alone, or mute, unmute, mute,
    // passes; two mutes in a row fail, as does a sequence ending in an unmute, which the check
    // above catches.
    for (size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], k % 2 == 0) << "change " << k;
  }
}

TYPED_TEST_P(CallBehaviour, AModeratorMutesOneUserWhoIsToldAndEveryoneElseSeesIt) {
  this->meet();
  auto *ada = this->ada, *bo = this->bo, *cy = this->cy;
  // The target gets the same answer as if it had muted itself, and the moderator who asked is told
  // through the remote stream callback just as Cy is.
  ada->room().hardMuteUserAudio(bo->id());
  ASSERT_TRUE(this->got(bo, "didAudioEvents"));
  EXPECT_EQ(bo->named("didAudioEvents")[0].payload["msg"], "Audio Off");
  for (auto* p : {ada, cy}) {
    ASSERT_TRUE(this->got(p, "streamDidRemoteStreamAudioMute"));
    EXPECT_EQ(this->whoIn(p->named("streamDidRemoteStreamAudioMute")[0]), bo->id());
  }
  ada->room().hardUnmuteUserAudio(bo->id());
  ASSERT_TRUE(this->got(bo, "didAudioEvents", 2));
  EXPECT_EQ(bo->named("didAudioEvents")[1].payload["msg"], "Audio On");
  ASSERT_TRUE(this->got(cy, "streamDidRemoteStreamAudioUnMute"));

  ada->room().hardMuteUserVideo(cy->id());
  // For video the target gets two callbacks: this one, carrying its own dictionary, and the usual
  // "Video Off" answer.
  ASSERT_TRUE(this->got(cy, "streamDidHardVideoMute"));
  EXPECT_EQ(this->whoIn(cy->named("streamDidHardVideoMute")[0]), cy->id());
  ASSERT_TRUE(this->got(cy, "didVideoEvents"));
  EXPECT_EQ(cy->named("didVideoEvents")[0].payload["msg"], "Video Off");
  for (auto* p : {ada, bo}) {
    ASSERT_TRUE(this->got(p, "streamDidRemoteStreamVideoMute"));
    EXPECT_EQ(p->named("streamDidRemoteStreamVideoMute")[0].payload[0]["user"]["videoMuted"], true);
  }
  ada->room().hardUnmuteUserVideo(cy->id());
  ASSERT_TRUE(this->got(cy, "streamDidHardVideoUnMute"));
  ASSERT_TRUE(this->got(bo, "streamDidRemoteStreamVideoUnMute"));
  // A participant's attempt does nothing.
  bo->room().hardMuteUserAudio(cy->id());
  this->settle();
  // Cy's audio was not touched earlier in this test, so a single audio answer would mean that Bo's
  // request had taken effect.
  EXPECT_EQ(cy->count("didAudioEvents"), 0u);
  EXPECT_EQ(bo->count("streamDidHardVideoMute") + ada->count("streamDidHardVideoMute"), 0u);
}

TYPED_TEST_P(CallBehaviour, ARoomMuteSilencesTheParticipantsUntilLiftedAndIsRefusedToAParticipant) {
  this->meet();
  auto *ada = this->ada, *bo = this->bo, *cy = this->cy;
  bo->room().hardMute();
  ASSERT_TRUE(this->got(bo, "didhardMute"));
  // A result of 1 is a refusal; the moderator's accepted request below gets 0.
  EXPECT_EQ(bo->named("didhardMute")[0].payload[0]["result"], 1);
  cy->stream().muteSelfAudio(true);  // already muted: the room mute does not touch it
  // Cy's mute must have reached Ada before the room mute is sent. That fixes the order checked
  // later: Cy first, then Bo.
  ASSERT_TRUE(this->got(ada, "streamDidRemoteStreamAudioMute"));

  ada->room().hardMute();
  ASSERT_TRUE(this->got(ada, "didhardMute"));
  EXPECT_EQ(ada->named("didhardMute")[0].payload[0]["result"], 0);
  for (auto* p : {bo, cy}) ASSERT_TRUE(this->got(p, "didHardMuteReceived"));
  ASSERT_TRUE(this->got(bo, "didAudioEvents"));
  EXPECT_EQ(bo->named("didAudioEvents")[0].payload["msg"], "Audio Off");
  // The first of the two was Cy's own mute; the second is Bo, silenced by the room mute. A third,
  // for Cy, would show that the room mute had touched someone already muted.
  ASSERT_TRUE(this->got(ada, "streamDidRemoteStreamAudioMute", 2));
  ASSERT_TRUE(this->got(cy, "streamDidRemoteStreamAudioMute"));
  EXPECT_EQ(this->whoIn(cy->named("streamDidRemoteStreamAudioMute")[0]), bo->id());
  this->settle();
  EXPECT_EQ(ada->count("didHardMuteReceived"), 0u);
  EXPECT_THAT(this->whoAll(ada->named("streamDidRemoteStreamAudioMute")), ElementsAre(cy->id(), bo->id()));
  EXPECT_EQ(cy->count("didAudioEvents"), 1u) << "Cy was muted already";
  EXPECT_EQ(cy->count("didHardMuteReceived"), 1u) << "the refused one reached nobody";

  // A participant cannot take the microphone back while the room is muted.
  bo->stream().muteSelfAudio(false);
  ASSERT_TRUE(this->got(bo, "roomDidEventError"));
  // Reads the last answer, so it holds whether the refusal brings only the error or repeats "Audio
  // Off" as well.
  EXPECT_EQ(bo->named("didAudioEvents").back().payload["msg"], "Audio Off");

  ada->room().hardUnMute();
  ASSERT_TRUE(this->got(ada, "didhardUnMute"));
  EXPECT_EQ(ada->named("didhardUnMute")[0].payload[0]["result"], 0);
  ASSERT_TRUE(this->got(bo, "didHardunMuteReceived"));
  this->settle();
  EXPECT_EQ(ada->count("streamDidRemoteStreamAudioUnMute"), 0u) << "nobody is unmuted";
  bo->stream().muteSelfAudio(false);
  // Waits for the content of the last answer instead of a count, because the refused attempt may
  // or may not have added one.
  ASSERT_TRUE(this->runUntil([&] { return bo->named("didAudioEvents").back().payload["msg"] == "Audio On"; }));
  ASSERT_TRUE(this->got(ada, "streamDidRemoteStreamAudioUnMute"));
}

// Walks one lecture through the floor's whole cycle, with Ada deciding and Bo and Cy asking. The
// steps share one call, so the totals waited for grow from step to step and depend on this order.
TYPED_TEST_P(CallBehaviour, TheFloorIsRequestedGrantedFinishedDeniedCancelledAndReleased) {
  this->meet("lecture");
  auto *ada = this->ada, *bo = this->bo, *cy = this->cy;
  // The payload expected for a raised, granted or finished hand: an array with one dictionary
  // holding exactly the id and the name.
  auto hand = [](CallParty* p, const std::string& name) { return Json::array({{{"clientId", p->id()}, {"name", name}}}); };
  bo->room().requestFloor();
  ASSERT_TRUE(this->got(bo, "didFloorRequested"));
  EXPECT_EQ(bo->named("didFloorRequested")[0].payload[0]["msg"], "Success");
  ASSERT_TRUE(this->got(ada, "didFloorRequestReceived"));
  EXPECT_EQ(ada->named("didFloorRequestReceived")[0].payload, hand(bo, "Bo"));

  ada->room().grantFloor(bo->id());
  ASSERT_TRUE(this->got(ada, "didProcessFloorRequested"));
  const Json processed = ada->named("didProcessFloorRequested")[0].payload[0];
  EXPECT_EQ(processed["result"], 0);
  EXPECT_EQ(processed["request"]["params"], Json({{"action", "grantFloor"}, {"clientId", bo->id()}}));
  ASSERT_TRUE(this->got(bo, "didGrantedFloorRequest"));
  EXPECT_EQ(bo->named("didGrantedFloorRequest")[0].payload, hand(bo, "Bo"));

  bo->room().finishFloor();
  ASSERT_TRUE(this->got(bo, "didFloorFinished"));
  EXPECT_EQ(bo->named("didFloorFinished")[0].payload[0]["msg"], "Success");
  ASSERT_TRUE(this->got(ada, "didFinishedFloorRequest"));
  EXPECT_EQ(ada->named("didFinishedFloorRequest")[0].payload, hand(bo, "Bo"));

  cy->room().requestFloor();
  ASSERT_TRUE(this->got(ada, "didFloorRequestReceived", 2));
  ada->room().denyFloor(cy->id());
  ASSERT_TRUE(this->got(cy, "didDeniedFloorRequest"));

  bo->room().requestFloor();
  // Ada must have seen the hand before it is withdrawn, so that the cancel has a request to act
  // on.
  ASSERT_TRUE(this->got(ada, "didFloorRequestReceived", 3));
  bo->room().cancelFloor();
  ASSERT_TRUE(this->got(bo, "didFloorCancelled"));
  EXPECT_EQ(bo->named("didFloorCancelled")[0].payload[0]["msg"], "Success");
  ASSERT_TRUE(this->got(ada, "didCancelledFloorRequest"));

  cy->room().requestFloor();
  ASSERT_TRUE(this->got(ada, "didFloorRequestReceived", 4));
  ada->room().grantFloor(cy->id());
  ASSERT_TRUE(this->got(cy, "didGrantedFloorRequest"));
  ada->room().releaseFloor(cy->id());
  ASSERT_TRUE(this->got(cy, "didReleasedFloorRequest"));
  // Ada's decisions so far are grant Bo, deny Cy, grant Cy and release Cy, so the release is the
  // fourth answer, at index 3.
  ASSERT_TRUE(this->got(ada, "didProcessFloorRequested", 4));
  EXPECT_EQ(ada->named("didProcessFloorRequested")[3].payload[0]["request"]["params"]["action"], "releaseFloor");
  // A decision with no matching request, a cancel without a hand, a finish without the floor.
  ada->room().releaseFloor(cy->id());
  ASSERT_TRUE(this->got(ada, "didProcessFloorRequested", 5));
  // Cy's floor was already released, so this decision matches nothing: the result is 1 and the
  // answer carries no request.
  EXPECT_EQ(ada->named("didProcessFloorRequested")[4].payload[0]["result"], 1);
  EXPECT_FALSE(ada->named("didProcessFloorRequested")[4].payload[0].contains("request"));
  // Cy has neither a raised hand nor the floor by now. These are Cy's first cancel and finish, so
  // index 0 below holds the refusals.
  cy->room().cancelFloor();
  cy->room().finishFloor();
  ASSERT_TRUE(this->got(cy, "didFloorCancelled"));
  ASSERT_TRUE(this->got(cy, "didFloorFinished"));
  EXPECT_NE(cy->named("didFloorCancelled")[0].payload[0]["msg"], "Success");
  EXPECT_NE(cy->named("didFloorFinished")[0].payload[0]["msg"], "Success");
  this->settle();
  // Only the participant concerned and the moderators hear of decisions and hands.
  EXPECT_EQ(cy->count("didGrantedFloorRequest"), 1u);
  EXPECT_EQ(bo->count("didDeniedFloorRequest") + bo->count("didReleasedFloorRequest"), 0u);
  EXPECT_EQ(cy->count("didFloorRequestReceived") + bo->count("didFloorRequestReceived"), 0u);
  EXPECT_EQ(ada->count("didCancelledFloorRequest"), 1u);
  EXPECT_EQ(ada->count("didFinishedFloorRequest"), 1u);
}

TYPED_TEST_P(CallBehaviour, NoFloorInAGroupRoomNorForAModerator) {
  this->meet("group");
  this->bo->room().requestFloor();
  this->ada->room().requestFloor();
  ASSERT_TRUE(this->got(this->bo, "didFloorRequested"));
  ASSERT_TRUE(this->got(this->ada, "didFloorRequested"));
  // Only the absence of "Success" is required, which leaves each backend free to word its refusal.
  EXPECT_NE(this->bo->named("didFloorRequested")[0].payload[0]["msg"], "Success");
  EXPECT_NE(this->ada->named("didFloorRequested")[0].payload[0]["msg"], "Success");
  this->settle();
  EXPECT_EQ(this->ada->count("didFloorRequestReceived"), 0u);
}

TYPED_TEST_P(CallBehaviour, GroupChatReachesEveryoneElseAndAPrivateMessageOnlyItsRecipients) {
  this->meet();
  auto *ada = this->ada, *bo = this->bo, *cy = this->cy;
  ada->room().sendMessage("hello all", true, std::nullopt);
  for (auto* p : {bo, cy}) {
    ASSERT_TRUE(this->got(p, "roomDidMessageReceived"));
    EXPECT_EQ(p->named("roomDidMessageReceived")[0].payload,
              Json::array({{{"sender", "Ada"}, {"message", "hello all"}, {"senderId", ada->id()}, {"broadcast", true}}}));
  }
  bo->room().sendMessage("just you", false, std::vector<std::string>{cy->id()});
  // The group message was Cy's first, so the private one is the second, at index 1, and is marked
  // as not broadcast.
  ASSERT_TRUE(this->got(cy, "roomDidMessageReceived", 2));
  EXPECT_EQ(cy->named("roomDidMessageReceived")[1].payload,
            Json::array({{{"sender", "Bo"}, {"message", "just you"}, {"senderId", bo->id()}, {"broadcast", false}}}));
  // A private message to nobody in the room goes nowhere.
  cy->room().sendMessage("to nobody", false, std::vector<std::string>{"nobody-here"});
  this->settle();
  EXPECT_EQ(ada->count("roomDidMessageReceived"), 0u) << "no echo, and the private one is not Ada's";
  EXPECT_EQ(bo->count("roomDidMessageReceived"), 1u);
  EXPECT_EQ(cy->count("roomDidMessageReceived"), 2u);
}

TYPED_TEST_P(CallBehaviour, AMessageLongerThanTheRoomTakesIsRefusedToItsSenderAndReachesNobody) {
  this->meet();
  auto *ada = this->ada, *bo = this->bo, *cy = this->cy;
  // 600 * 1024 is 614,400 characters. One message goes to the room and one to Cy alone, so both
  // routes must refuse it, and each refusal must give Bo an error.
  bo->room().sendMessage(std::string(600 * 1024, 'x'), true, std::nullopt);
  bo->room().sendMessage(std::string(600 * 1024, 'y'), false, std::vector<std::string>{cy->id()});
  ASSERT_TRUE(this->got(bo, "roomDidEventError", 2));
  EXPECT_TRUE(bo->named("roomDidEventError")[0].payload[0]["desc"].is_string());
  // The call goes on: a small one still arrives, and it is the only one.
  bo->room().sendMessage("small", true, std::nullopt);
  ASSERT_TRUE(this->got(ada, "roomDidMessageReceived"));
  ASSERT_TRUE(this->got(cy, "roomDidMessageReceived"));
  this->settle();
  for (auto* p : {ada, cy}) {
    EXPECT_EQ(p->count("roomDidMessageReceived"), 1u);
    // With a count of one and this text, neither long message got through, not even cut short.
    EXPECT_EQ(p->named("roomDidMessageReceived")[0].payload[0]["message"], "small");
  }
  EXPECT_EQ(bo->count("didRoomDisconnect"), 0u);
}

TYPED_TEST_P(CallBehaviour, RecordingIsAnnouncedToEveryoneAndAParticipantCannotSwitchIt) {
  this->meet();
  auto *ada = this->ada, *bo = this->bo, *cy = this->cy;
  bo->room().startRecord();
  // There is no callback to wait for after the refused request, so the test settles before
  // checking that nobody was told of a recording.
  this->settle();
  for (auto* p : {ada, bo, cy}) EXPECT_EQ(p->count("roomRecordOn"), 0u);
  ada->room().startRecord();
  for (auto* p : {ada, bo, cy}) ASSERT_TRUE(this->got(p, "roomRecordOn"));
  // Already on: only the asker hears it again.
  ada->room().startRecord();
  ASSERT_TRUE(this->got(ada, "roomRecordOn", 2));
  ada->room().stopRecord();
  for (auto* p : {ada, bo, cy}) ASSERT_TRUE(this->got(p, "roomRecordOff"));
  this->settle();
  // Ada's second request raised only her own count to two; the others must still have one.
  for (auto* p : {bo, cy}) EXPECT_EQ(p->count("roomRecordOn"), 1u);
  for (auto* p : {ada, bo, cy}) EXPECT_EQ(p->count("roomRecordOff"), 1u);
}

TYPED_TEST_P(CallBehaviour, LayoutAndDeviceChangesStayWithTheUser) {
  this->meet();
  auto* cy = this->cy;
  // Totals taken after meeting serve as the baseline, so any callback caused by the changes below
  // shows up, whatever its name.
  const size_t others = this->ada->received().size() + this->bo->received().size();
  const size_t mine = cy->received().size();
  cy->room().switchATView("leader");
  cy->room().adjustLayout();
  cy->room().switchATView("gallery");
  // A view name and, further down, a device name that are not recognised must be ignored without
  // an answer.
  cy->room().switchATView("sideways");
  EXPECT_EQ(cy->room().getDevices(), (std::vector<std::string>{"Earpiece", "Speaker", "Bluetooth Headset"}));
  cy->room().switchMediaDevice("Toaster");
  cy->room().switchMediaDevice("Speaker");
  ASSERT_TRUE(this->got(cy, "didNotifyDeviceUpdate"));
  this->settle();
  EXPECT_EQ(cy->named("didNotifyDeviceUpdate")[0].payload, "Speaker");
  // Six requests, one callback: the four layout calls and the unknown device add nothing to Cy's
  // total.
  EXPECT_EQ(cy->received().size(), mine + 1) << "only the device's answer";
  EXPECT_EQ(cy->room().getSelectedDevice(), "Speaker");
  EXPECT_EQ(this->ada->received().size() + this->bo->received().size(), others);
}

// A case runs only if it is named here, so a new TYPED_TEST_P must be added to this list as well.
REGISTER_TYPED_TEST_SUITE_P(CallBehaviour, TheNewcomerGetsTheRoomItsPeopleAndTheirStreamsAndThoseThereHearOfIt,
                            ALateArrivalReachesEveryoneWithItsStream,
                            ALeaverOrADroppedOneHearsItsEndOnceAndTheOthersItsDeparture,
                            OwnMuteIsAnsweredToTheUserAndShownToTheOthersOncePerChange,
                            QuickOwnMuteChangesEndWithTheOthersSeeingTheLast,
                            AModeratorMutesOneUserWhoIsToldAndEveryoneElseSeesIt,
                            ARoomMuteSilencesTheParticipantsUntilLiftedAndIsRefusedToAParticipant,
                            TheFloorIsRequestedGrantedFinishedDeniedCancelledAndReleased,
                            NoFloorInAGroupRoomNorForAModerator,
                            GroupChatReachesEveryoneElseAndAPrivateMessageOnlyItsRecipients,
                            AMessageLongerThanTheRoomTakesIsRefusedToItsSenderAndReachesNobody,
                            RecordingIsAnnouncedToEveryoneAndAParticipantCannotSwitchIt,
                            LayoutAndDeviceChangesStayWithTheUser);

}  // namespace kiv::testing
