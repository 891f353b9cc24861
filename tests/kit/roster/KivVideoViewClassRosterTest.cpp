// The call view's roster: the user list read on connection, joins, departures and remote mute
// changes, and the notifications each change posts.
#include <gtest/gtest.h>

#include "RosterTestSupport.h"
#include "kit/settings/KivRequestModel.h"
#include "tests/support/CaseName.h"
#include "ui/core/Log.h"

namespace kiv::testing {
namespace {

using nlohmann::json;

struct Shown {
  std::string clientId, name, role;
  bool audioMuted, videoMuted;
  // The defaulted comparison covers the five fields, so a field added to the struct is compared
  // without further work.
  friend bool operator==(const Shown&, const Shown&) = default;
  friend void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{" << s.clientId << ", " << s.name << ", " << s.role << ", " << s.audioMuted << ", " << s.videoMuted << "}";
  }
};

std::vector<Shown> shown(const std::deque<Record>& list) {
  std::vector<Shown> out;
  for (const auto& r : list)
    out.push_back({r->clientId.value_or("<none>"), r->name.value_or("<none>"), r->role.value_or("<none>"), r->isAudioMuted,
                   r->isVideoMuted});
  return out;
}

using RosterBookkeepingTest = RosterTest;

TEST_F(RosterBookkeepingTest, UserListWithTheOwnIdNamesTheOwnRecordME) {
  // The own user stands in the middle to show that the list order is kept and that the renaming
  // picks its record by id. "Mia Ewing" becomes "M E", while the role and the mute flags are taken
  // over unchanged.
  joinAs("moderator", {participant("a", "Anna Bell"), participant("me", "Mia Ewing", "moderator", true, false),
                       participant("b", "Bob", "participant", false, true)});
  EXPECT_EQ(shown(view->participantList),
            (std::vector<Shown>{{"a", "Anna Bell", "participant", false, false},
                                {"me", "M E", "moderator", true, false},
                                {"b", "Bob", "participant", false, true}}));
}

TEST_F(RosterBookkeepingTest, UserListWithoutTheOwnIdHasNoOwnRecordAndParsingAgainAppends) {
  // Created before the join, so that a notification posted while the first list is read would be
  // caught as well.
  RosterNotifications notes;
  joinAs("participant", {participant("a", "Anna"), participant("b", "Bob")});
  // A second reading adds to the roster instead of replacing it: a and b stay in front of c and
  // "me". Calling this twice with the same list would therefore list its users twice.
  view->parseEarlyJoinParticipant(json::array({participant("c", "Cy"), participant("me", "Mia")}));
  EXPECT_EQ(shown(view->participantList), (std::vector<Shown>{{"a", "Anna", "participant", false, false},
                                                              {"b", "Bob", "participant", false, false},
                                                              {"c", "Cy", "participant", false, false},
                                                              {"me", "M E", "participant", false, false}}));
  EXPECT_TRUE(notes.posted.empty()) << "reading the list announces nothing";
}

TEST_F(RosterBookkeepingTest, MalformedUserListEntriesAreSkippedOrTakeTheDefaults) {
  joinAs("participant", {});
  // Six entries leave three records. The text, the number and the entry with a numeric id are
  // skipped, while the empty dictionary becomes a record with empty texts. For "p" the wrongly
  // typed fields fall back to their defaults, so "yes" and 1 both read as not muted.
  view->parseEarlyJoinParticipant(json::array({
      "not a dictionary",
      42,
      json::object(),                                                        // every default
      {{"clientId", 7}},                                                     // an id that is no text
      {{"clientId", "p"}, {"name", true}, {"role", json::array()}, {"audioMuted", "yes"}, {"videoMuted", 1}},
      {{"clientId", "me"}, {"role", "moderator"}, {"audioMuted", true}},     // own, no name
  }));
  // A dictionary at the top level is ignored as a whole, even though it looks like a single valid
  // entry.
  view->parseEarlyJoinParticipant(json::object({{"clientId", "x"}}));       // not an array
  EXPECT_EQ(shown(view->participantList), (std::vector<Shown>{{"", "", "", false, false},
                                                              {"p", "", "", false, false},
                                                              {"me", "M E", "moderator", true, false}}));
}

TEST_F(RosterBookkeepingTest, DuplicateJoinsAreListedTwiceAndLeaveOneAtATimeFromTheFront) {
  joinAs("moderator", {participant("me", "Me", "moderator")});
  RosterNotifications notes;
  view->roomUserDidJoined(sdk->room(), userEvent(participant("p", "Pat One")));
  view->roomUserDidJoined(sdk->room(), userEvent(participant("p", "Pat Two")));
  ASSERT_EQ(view->participantList.size(), 3u);
  // Both records have the id "p", so only the pointers can tell which of the two a later departure
  // removed.
  const Record first = view->participantList[1];
  const Record second = view->participantList[2];
  ASSERT_NE(first, second);

  view->roomUserDidDisconnected(sdk->room(), userEvent(participant("p", "")));
  ASSERT_EQ(view->participantList.size(), 2u);
  EXPECT_EQ(view->participantList[1], second);
  view->roomUserDidDisconnected(sdk->room(), userEvent(participant("p", "")));
  EXPECT_EQ(view->participantList.size(), 1u);
  // The third departure finds no match and must post nothing, which is why four notifications are
  // expected below and not five.
  view->roomUserDidDisconnected(sdk->room(), userEvent(participant("p", "")));  // nobody left to match

  ASSERT_EQ(notes.names(), (std::vector<std::string>{"userConnected", "userConnected", "userDisconnected",
                                                     "userDisconnected"}));
  EXPECT_EQ(notes.posted[0].record, first);
  EXPECT_EQ(notes.posted[1].record, second);
  EXPECT_EQ(notes.posted[2].record, first);
  EXPECT_EQ(notes.posted[3].record, second);
  EXPECT_EQ(*first->name, "Pat One") << "a joining user keeps the name the SDK gives";
}

TEST_F(RosterBookkeepingTest, AJoinOfTheOwnIdKeepsItsName) {
  joinAs("participant", {});
  // The replacement by "M E" belongs to reading the user list; a join event for the own id leaves
  // the name alone.
  view->roomUserDidJoined(sdk->room(), userEvent(participant("me", "Mia Ewing")));
  ASSERT_EQ(view->participantList.size(), 1u);
  EXPECT_EQ(view->participantList[0]->name, "Mia Ewing");
}

// Lists the ids in the order in which the call view holds the requests, so the assertions check
// the order too.
std::vector<std::string> requesters(const KivVideoViewClass& view) {
  std::vector<std::string> ids;
  for (const auto& request : view.floorRequests()) ids.push_back(request->clientID.value_or("<none>"));
  return ids;
}

TEST_F(RosterBookkeepingTest, ADepartureOutsideGroupModeDropsThatClientsFloorRequestsEvenWhenNotListed) {
  struct Case {
    std::string mode;
    std::vector<std::string> requestsAfter;
  };
  // x has raised a hand but is not in the user list, so its departure leaves the roster at two
  // records in both modes. In "lecture" its request goes and only p1's remains; in "group" both
  // requests stay.
  for (const auto& c : {Case{"lecture", {"p1"}}, Case{"group", {"x", "p1"}}}) {
    joinAs("moderator", {participant("me", "Me", "moderator"), participant("p1", "Pat One")}, c.mode,
           {hand("x", "Xena"), hand("p1", "Pat One")});
    ASSERT_EQ(requesters(*view), (std::vector<std::string>{"x", "p1"})) << c.mode << ": read on connection";
    view->roomUserDidDisconnected(sdk->room(), userEvent(participant("x", "")));
    EXPECT_EQ(view->participantList.size(), 2u) << c.mode;
    EXPECT_EQ(requesters(*view), c.requestsAfter) << c.mode;
    // The next round joins again with a new mode, so the old view is taken out of the window
    // first.
    view->removeFromSuperview();
  }
}

// Payloads that break the expected shape: ignored, or read with the defaults (a missing id is the
// empty id, which a departure without an id also names; an id that is not a text names no one).
struct BadEvent {
  const char* what;
  // An optional JSON value, so an absent payload can be told from an empty array.
  KivPayload data;
  bool joins;  // as a join it appends a record (with the empty id)
};

class RosterBadEventTest : public RosterTest, public ::testing::WithParamInterface<BadEvent> {};

TEST_P(RosterBadEventTest, JoinAndLeaveNeverCrashAndNeverLoseOtherRecords) {
  const auto& p = GetParam();
  joinAs("participant", {participant("me", "Me")});
  view->roomUserDidJoined(sdk->room(), p.data);
  ASSERT_EQ(view->participantList.size(), p.joins ? 2u : 1u) << p.what;
  if (p.joins) {
    EXPECT_EQ(view->participantList[1]->clientId, "") << p.what;
  }

  view->roomUserDidJoined(sdk->room(), userEvent(participant("", "Blank")));
  const Record blank = view->participantList.back();
  // Both kinds of payload end with the same two records. One that joined gives "me", its own
  // empty-id record and Blank, and its departure removes the first empty id, leaving Blank. One
  // that cannot be read added nothing, and its departure must remove nothing, which again leaves
  // "me" and Blank.
  view->roomUserDidDisconnected(sdk->room(), p.data);
  // A departure that can be read removes the first empty-id record; "me" always stays.
  ASSERT_EQ(view->participantList.size(), 2u) << p.what;
  EXPECT_EQ(view->participantList[0]->clientId, "me") << p.what;
  EXPECT_EQ(view->participantList[1], blank) << p.what;
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, RosterBadEventTest,
    ::testing::Values(BadEvent{"absent", std::nullopt, false}, BadEvent{"empty array", json::array(), false},
                      BadEvent{"a dictionary, not an array", json::object({{"clientId", "x"}}), false},
                      BadEvent{"first element not a dictionary", json::array({"x"}), false},
                      BadEvent{"no clientId", json::array({json::object({{"name", "Nobody"}})}), true},
                      BadEvent{"clientId a number", json::array({json::object({{"clientId", 12}})}), false},
                      BadEvent{"clientId null", json::array({json::object({{"clientId", nullptr}})}), false},
                      BadEvent{"clientId an array", json::array({json::object({{"clientId", json::array({""})}})}),
                               false}),
    [](const auto& info) { return kiv::testing::caseName(info.param.what); });

// The four remote mute callbacks, with what the payload says.
struct MuteCase {
  const char* callback;
  json user;
  // The flags expected on the record after the callback, which for malformed input differ from
  // what the dictionary literally says.
  bool audioMuted, videoMuted;
};

class RemoteMuteTest : public RosterTest, public ::testing::WithParamInterface<MuteCase> {
 protected:
  // Maps the name in the table to one of the four callbacks. An unknown name calls none of them,
  // so the test would then fail for want of a notification.
  void deliver(const std::string& callback, const KivPayload& data) {
    auto stream = sdk->makeRemoteStream("remote");
    if (callback == "audioMute") view->streamDidRemoteStreamAudioMute(stream, data);
    if (callback == "audioUnMute") view->streamDidRemoteStreamAudioUnMute(stream, data);
    if (callback == "videoMute") view->streamDidRemoteStreamVideoMute(stream, data);
    if (callback == "videoUnMute") view->streamDidRemoteStreamVideoUnMute(stream, data);
  }
};

TEST_P(RemoteMuteTest, ThePayloadDecidesNotTheCallbackName) {
  const auto& p = GetParam();
  // Pat starts with both flags set, so a callback that wrote only the flag in its name would be
  // noticed. For "audioUnMute" with audio true and video false, the record must end muted for
  // audio and unmuted for video.
  joinAs("moderator", {participant("me", "Me", "moderator"), participant("p", "Pat", "participant", true, true),
                       participant("q", "Quinn")});
  const Record pat = view->participantList[1];
  RosterNotifications notes;
  deliver(p.callback, muteEvent(p.user));
  EXPECT_EQ(pat->isAudioMuted, p.audioMuted);
  EXPECT_EQ(pat->isVideoMuted, p.videoMuted);
  EXPECT_EQ(view->participantList[1], pat) << "the record keeps its place";
  // One event gives one notification, although both flags may have changed.
  ASSERT_EQ(notes.names(), std::vector<std::string>{"UserUpdate"});
  EXPECT_EQ(notes.posted[0].record, pat);
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, RemoteMuteTest,
    ::testing::Values(MuteCase{"audioUnMute", participant("p", "Pat", "participant", true, false), true, false},
                      MuteCase{"audioMute", participant("p", "Pat", "participant", false, false), false, false},
                      MuteCase{"videoUnMute", participant("p", "Pat", "participant", true, true), true, true},
                      // A missing flag reads as false, even where the record had it set.
                      MuteCase{"videoMute", json{{"clientId", "p"}, {"audioMuted", true}}, true, false},
                      MuteCase{"audioMute", json{{"clientId", "p"}, {"audioMuted", "yes"}, {"videoMuted", 1}}, false,
                               false}),
    [](const auto& info) {
      // Test names within a suite have to be unique, and "audioMute" occurs twice. The case whose
      // audio flag is a text gets the suffix; a missing flag would read here as null, which is not
      // a text.
      const auto& flag = info.param.user.value("audioMuted", json());
      return kiv::testing::caseName(std::string(info.param.callback) + (flag.is_string() ? " flags not booleans" : ""));
    });

// A plain TEST_F on the parameterized fixture gives access to deliver without a parameter, so
// GetParam must not be called here.
TEST_F(RemoteMuteTest, EventsThatNameNoKnownRecordChangeNothing) {
  joinAs("moderator", {participant("me", "Me", "moderator"), participant("p", "Pat", "participant", true, true)});
  RosterNotifications notes;
  // The listed "p" starts with both flags set, while the last two payloads say that audio is not
  // muted. Applying one of them to the wrong record would therefore clear a flag and be seen
  // below.
  const std::vector<KivPayload> payloads = {
      std::nullopt,
      json::array(),
      json::array({"x"}),
      json::array({json::object()}),                                           // no "user"
      json::array({json{{"user", "p"}}}),                                      // "user" not a dictionary
      muteEvent(participant("stranger", "S")),                                 // not in the roster
      muteEvent(json{{"audioMuted", false}}),                                  // no clientId: no empty-id record
  };
  for (const auto& data : payloads) deliver("audioUnMute", data);
  EXPECT_TRUE(view->participantList[1]->isAudioMuted);
  EXPECT_TRUE(view->participantList[1]->isVideoMuted);
  EXPECT_TRUE(notes.posted.empty());
}

TEST_F(RemoteMuteTest, AnIdThatIsNoTextNamesNotTheEmptyId) {
  joinAs("moderator", {participant("me", "Me", "moderator"), participant("", "Blank", "participant", true, true)});
  RosterNotifications notes;
  // The roster does hold a record with the empty id. If 12, null or an array were read as an empty
  // text, the event would find Blank and clear its audio flag; an id of the wrong type has to end
  // the lookup instead.
  for (const json& id : {json(12), json(nullptr), json::array({""})})
    deliver("audioUnMute", muteEvent(json{{"clientId", id}, {"audioMuted", false}}));
  EXPECT_TRUE(view->participantList[1]->isAudioMuted);
  EXPECT_TRUE(notes.posted.empty());
}

TEST_F(RemoteMuteTest, TheConsoleLineShowsTheDictionary) {
  joinAs("moderator", {participant("me", "Me", "moderator")});
  ui::log::ScopedLogCapture log;
  // "p" is not in the roster, so the line has to be written even when the event changes no record.
  deliver("audioMute", muteEvent(participant("p", "Pat")));
  EXPECT_TRUE(log.contains("user Data {\"user\":")) << "the line names the payload";
}

}  // namespace
}  // namespace kiv::testing
