/*
 * Turns a JSON document into a checked Scenario or throws ScenarioError at the first fault.
 * Loading reads the file and hands the document to parse, which takes the participants first
 * because hands, replies and events are looked up against them. Events are then sorted by time and
 * replayed against a presence table, so that an action by someone outside the room is caught
 * before anything runs. The action table serves both directions, from name to enum while parsing
 * and back again for text output.
 */
#include "sim/Scenario.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace kiv::sim {

using nlohmann::json;

namespace {

// The single list of action names. An Action added to the enum also needs a row here, or parse
// rejects its name and toString gives "?".
const std::map<std::string, Action>& actionNames() {
  static const std::map<std::string, Action> names{
      {"join", Action::join},
      {"leave", Action::leave},
      {"chat", Action::chat},
      {"mute", Action::mute},
      {"unmute", Action::unmute},
      {"raiseHand", Action::raiseHand},
      {"cancelHand", Action::cancelHand},
      {"finishFloor", Action::finishFloor},
      {"grantFloor", Action::grantFloor},
      {"denyFloor", Action::denyFloor},
      {"releaseFloor", Action::releaseFloor},
      {"startRecording", Action::startRecording},
      {"stopRecording", Action::stopRecording},
      {"muteRoom", Action::muteRoom},
      {"unmuteRoom", Action::unmuteRoom},
      {"muteUser", Action::muteUser},
      {"unmuteUser", Action::unmuteUser},
  };
  return names;
}

// Actions that parse accepts only from a participant whose role is "moderator". A new action falls
// to the default and is open to everyone until it is listed.
bool needsModerator(Action a) {
  switch (a) {
    case Action::grantFloor:
    case Action::denyFloor:
    case Action::releaseFloor:
    case Action::startRecording:
    case Action::stopRecording:
    case Action::muteRoom:
    case Action::unmuteRoom:
    case Action::muteUser:
    case Action::unmuteUser:
      return true;
    default:
      return false;
  }
}

// For these parse demands a "target"; for other actions the field is not read and stays empty.
bool needsTarget(Action a) {
  return a == Action::grantFloor || a == Action::denyFloor || a == Action::releaseFloor || a == Action::muteUser ||
         a == Action::unmuteUser;
}

// For these parse demands "media"; elsewhere the event keeps its default, audio.
bool needsMedia(Action a) {
  return a == Action::mute || a == Action::unmute || a == Action::muteUser || a == Action::unmuteUser;
}

// Builds messages of the form `file: entry, field "name": problem`.
class Checker {
 public:
  explicit Checker(std::string source) : source_(std::move(source)) {}

  // Throws in every case, and [[noreturn]] tells the compiler so; the callers rely on it and use a
  // value right after its check. An empty entry means a top-level field. For example, source
  // "room.json", entry "events[3]" and field "at" give: room.json: events[3], field "at": missing.
  [[noreturn]] void fail(const std::string& entry, const std::string& field, const std::string& problem) const {
    std::ostringstream out;
    out << source_ << ": ";
    if (!entry.empty()) out << entry << ", ";
    out << "field \"" << field << "\": " << problem;
    throw ScenarioError(out.str());
  }

  // The reference points into the caller's document, so it holds only as long as that document
  // does.
  const json& require(const json& object, const std::string& entry, const std::string& field) const {
    auto it = object.find(field);
    if (it == object.end()) fail(entry, field, "missing");
    return *it;
  }
  std::string text(const json& object, const std::string& entry, const std::string& field, bool allowEmpty = false) const {
    const json& v = require(object, entry, field);
    if (!v.is_string()) fail(entry, field, "must be a text");
    auto s = v.get<std::string>();
    if (s.empty() && !allowEmpty) fail(entry, field, "must not be empty");
    return s;
  }
  // A missing field and an empty text both give an empty string, but a present value of another
  // type still fails.
  std::string optionalText(const json& object, const std::string& entry, const std::string& field) const {
    return object.contains(field) ? text(object, entry, field, true) : std::string{};
  }
  bool flag(const json& object, const std::string& entry, const std::string& field, bool fallback) const {
    if (!object.contains(field)) return fallback;
    const json& v = object.at(field);
    if (!v.is_boolean()) fail(entry, field, "must be true or false");
    return v.get<bool>();
  }
  double seconds(const json& object, const std::string& entry, const std::string& field) const {
    const json& v = require(object, entry, field);
    if (!v.is_number()) fail(entry, field, "must be a number of seconds");
    double s = v.get<double>();
    // Written as !(s >= 0) so that NaN, which compares false with everything, is refused too. Both
    // ends of the range are allowed.
    if (!(s >= 0) || s > 24 * 3600) fail(entry, field, "must be between 0 and 86400 seconds");
    return s;
  }
  const json& array(const json& object, const std::string& field, bool required) const {
    // Static because a reference is returned: a missing optional list needs an empty array that
    // outlives the call.
    static const json empty = json::array();
    if (!object.contains(field)) {
      if (required) fail("", field, "missing");
      return empty;
    }
    const json& v = object.at(field);
    if (!v.is_array()) fail("", field, "must be an array");
    return v;
  }

 private:
  std::string source_;
};

// Counts from zero, as the array does in the file: the first event is events[0].
std::string entryName(const std::string& list, size_t index) { return list + "[" + std::to_string(index) + "]"; }

}  // namespace

// Null when the id is unknown, which includes "local". The pointer goes into the participants
// vector, so adding a participant can invalidate it.
const ScenarioParticipant* Scenario::participant(const std::string& clientId) const {
  auto it = std::find_if(participants.begin(), participants.end(),
                         [&](const ScenarioParticipant& p) { return p.clientId == clientId; });
  return it == participants.end() ? nullptr : &*it;
}

Scenario Scenario::parse(const json& document, const std::string& source) {
  Checker check(source);
  if (!document.is_object()) check.fail("", "(document)", "must be a JSON object");

  Scenario s;
  s.source = source;
  s.mode = check.text(document, "", "mode");
  // The default covers only a missing name; one that is present but empty is refused.
  s.roomName = document.contains("roomName") ? check.text(document, "", "roomName") : std::string("Simulated room");
  // Zero is a real setting here, distinct from a missing field, which leaves the optional unset.
  if (document.contains("autoGrantFloor")) s.autoGrantFloor = check.seconds(document, "", "autoGrantFloor");

  const json& people = check.array(document, "participants", true);
  for (size_t i = 0; i < people.size(); ++i) {
    const std::string entry = entryName("participants", i);
    const json& p = people[i];
    if (!p.is_object()) check.fail(entry, "(entry)", "must be an object");
    ScenarioParticipant part;
    part.clientId = check.text(p, entry, "clientId");
    if (part.clientId == "local") check.fail(entry, "clientId", "\"local\" stands for the local user");
    // Looks only at the people already added, so the second of two equal ids is the one reported.
    if (s.participant(part.clientId)) check.fail(entry, "clientId", "\"" + part.clientId + "\" is used twice");
    part.name = check.text(p, entry, "name");
    part.role = check.text(p, entry, "role");
    if (part.role != "moderator" && part.role != "participant")
      check.fail(entry, "role", "must be \"moderator\" or \"participant\"");
    part.audioMuted = check.flag(p, entry, "audioMuted", false);
    part.videoMuted = check.flag(p, entry, "videoMuted", false);
    part.present = check.flag(p, entry, "present", true);
    s.participants.push_back(part);
  }

  // Any mode text other than "group" counts as a lecture; the spelling of the mode is not checked
  // further.
  const bool lecture = s.mode != "group";
  // Reads one list of hands into out, which is one of the scenario's own two lists. Both are
  // searched for each id, so a participant has at most one hand, either approved or raised. An
  // empty list passes even in a group room.
  auto hands = [&](const std::string& field, std::vector<std::string>& out) {
    const json& list = check.array(document, field, false);
    if (!list.empty() && !lecture) check.fail("", field, "hands are raised only in a lecture room");
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string entry = entryName(field, i);
      if (!list[i].is_string()) check.fail(entry, field, "must be a client id text");
      auto id = list[i].get<std::string>();
      const auto* p = s.participant(id);
      if (!p) check.fail(entry, field, "unknown participant \"" + id + "\"");
      if (!p->present) check.fail(entry, field, "\"" + id + "\" is not in the room at the start");
      if (std::count(s.approvedHands.begin(), s.approvedHands.end(), id) ||
          std::count(s.raisedHands.begin(), s.raisedHands.end(), id))
        check.fail(entry, field, "\"" + id + "\" has a hand listed twice");
      out.push_back(id);
    }
  };
  hands("approvedHands", s.approvedHands);
  // Read second, so an id found in both lists is reported against raisedHands.
  hands("raisedHands", s.raisedHands);

  const json& replies = check.array(document, "replies", false);
  for (size_t i = 0; i < replies.size(); ++i) {
    const std::string entry = entryName("replies", i);
    const json& r = replies[i];
    if (!r.is_object()) check.fail(entry, "(entry)", "must be an object");
    ScenarioReply reply;
    reply.who = check.text(r, entry, "who");
    // The participant only has to be listed; one who is absent at the start may have replies too.
    if (!s.participant(reply.who)) check.fail(entry, "who", "unknown participant \"" + reply.who + "\"");
    reply.match = check.optionalText(r, entry, "match");
    reply.text = check.text(r, entry, "text");
    s.replies.push_back(reply);
  }

  const json& events = check.array(document, "events", false);
  // Keeps each event's place in the file beside it, since sorting moves the events and later
  // messages must still name the original entry.
  std::vector<std::pair<ScenarioEvent, size_t>> parsed;
  for (size_t i = 0; i < events.size(); ++i) {
    const std::string entry = entryName("events", i);
    const json& e = events[i];
    if (!e.is_object()) check.fail(entry, "(entry)", "must be an object");
    ScenarioEvent ev;
    ev.at = check.seconds(e, entry, "at");
    ev.who = check.text(e, entry, "who");
    // The pointer stays good through the loop because participants no longer changes.
    const auto* who = s.participant(ev.who);
    if (!who) check.fail(entry, "who", "unknown participant \"" + ev.who + "\"");
    auto doName = check.text(e, entry, "do");
    auto found = actionNames().find(doName);
    if (found == actionNames().end()) check.fail(entry, "do", "unknown action \"" + doName + "\"");
    ev.action = found->second;
    if (needsModerator(ev.action) && who->role != "moderator")
      check.fail(entry, "who", "\"" + doName + "\" needs a moderator, \"" + ev.who + "\" is a participant");
    if (ev.action == Action::chat) {
      ev.text = check.text(e, entry, "text");
      ev.isPrivate = check.flag(e, entry, "private", false);
    }
    if (needsMedia(ev.action)) {
      auto media = check.text(e, entry, "media");
      if (media != "audio" && media != "video") check.fail(entry, "media", "must be \"audio\" or \"video\"");
      ev.media = media == "audio" ? Media::audio : Media::video;
    }
    if (needsTarget(ev.action)) {
      ev.target = check.text(e, entry, "target");
      // "local" is let through by name, because the local user can never be among the
      // participants.
      if (ev.target != "local" && !s.participant(ev.target))
        check.fail(entry, "target", "unknown participant \"" + ev.target + "\"");
    }
    if ((ev.action == Action::raiseHand || ev.action == Action::cancelHand || ev.action == Action::finishFloor ||
         ev.action == Action::grantFloor || ev.action == Action::denyFloor || ev.action == Action::releaseFloor) &&
        !lecture)
      check.fail(entry, "do", "\"" + doName + "\" needs a lecture room");
    parsed.emplace_back(ev, i);
  }

  // Events run in time order, ties in file order; a participant acts only while in the room.
  std::stable_sort(parsed.begin(), parsed.end(), [](const auto& a, const auto& b) { return a.first.at < b.first.at; });
  // Replays joins and leaves in running order. Someone absent at the start with a join at 5 and a
  // chat at 2 fails on the chat, even if the join comes first in the file.
  std::map<std::string, bool> present;
  for (const auto& p : s.participants) present[p.clientId] = p.present;
  for (const auto& [ev, index] : parsed) {
    const std::string entry = entryName("events", index);
    // A reference into the table, so join and leave below change what later events see.
    bool& here = present[ev.who];
    if (ev.action == Action::join) {
      if (here) check.fail(entry, "do", "\"" + ev.who + "\" joins while already in the room");
      here = true;
    } else if (!here) {
      // The JSON dump prints the time briefly, 2.5 rather than the 2.500000 of std::to_string.
      check.fail(entry, "who", "\"" + ev.who + "\" is not in the room at " + json(ev.at).dump() + " s");
    } else if (ev.action == Action::leave) {
      here = false;
    }
    s.events.push_back(ev);
  }
  return s;
}

// A file that cannot be opened or is not JSON becomes a ScenarioError as well, so callers have one
// type to catch for these and for the faults parse finds. The path doubles as the source name in
// messages.
Scenario Scenario::load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw ScenarioError(path + ": cannot be read");
  json document;
  try {
    document = json::parse(in);
  } catch (const json::parse_error& e) {
    throw ScenarioError(path + ": not valid JSON (" + e.what() + ")");
  }
  return parse(document, path);
}

// A linear search, as the table is keyed by name; it relies on each action having one name.
std::string toString(Action action) {
  for (const auto& [name, a] : actionNames())
    if (a == action) return name;
  return "?";
}

std::string toString(Media media) { return media == Media::audio ? "audio" : "video"; }

}  // namespace kiv::sim
