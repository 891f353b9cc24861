#pragma once
// A scripted room for the simulated conference, read from a JSON file in sim/scenarios/.
//
// A file is validated whole before anything runs: any fault throws ScenarioError whose message
// names the file, the entry (e.g. events[3]) and the field. The format is described in
// sim/README.md.
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kiv::sim {

class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Media { audio, video };

struct ScenarioParticipant {
  std::string clientId;
  std::string name;
  std::string role;  // "moderator" or "participant"
  bool audioMuted = false;
  bool videoMuted = false;
  bool present = true;  // in the room when the local user connects
};

enum class Action {
  join,
  leave,
  chat,  // "text", optional "private" (to the local user only)
  mute,  // "media"
  unmute,
  raiseHand,
  cancelHand,
  finishFloor,
  grantFloor,  // moderator; "target" (a client id, or "local")
  denyFloor,
  releaseFloor,
  startRecording,  // moderator
  stopRecording,
  muteRoom,
  unmuteRoom,
  muteUser,  // moderator; "target", "media"
  unmuteUser,
};

struct ScenarioEvent {
  double at = 0;  // seconds after the local user connected
  std::string who;
  Action action = Action::join;
  std::string text;
  bool isPrivate = false;
  Media media = Media::audio;
  std::string target;  // a client id; "local" stands for the local user
};

// A scripted answer: when a message reaches `who` and contains `match` (any message when empty),
// `who` answers `text` the same way (privately to a private message, to the room otherwise).
struct ScenarioReply {
  std::string who;
  std::string match;
  std::string text;
};

struct Scenario {
  std::string source;  // the file (or name) it came from, for messages
  std::string mode;    // "group" or a lecture mode such as "lecture"
  std::string roomName;
  std::vector<ScenarioParticipant> participants;
  std::vector<std::string> approvedHands;  // client ids
  std::vector<std::string> raisedHands;
  std::vector<ScenarioReply> replies;
  std::vector<ScenarioEvent> events;  // in the order they run (stable by time)
  // When set, a present scripted moderator grants the local user's raised hand this long after
  // it was raised.
  std::optional<double> autoGrantFloor;

  const ScenarioParticipant* participant(const std::string& clientId) const;

  // Validates `document`; `source` names it in error messages.
  static Scenario parse(const nlohmann::json& document, const std::string& source);
  // Reads and validates a file.
  static Scenario load(const std::string& path);
};

std::string toString(Action action);
std::string toString(Media media);

}  // namespace kiv::sim
