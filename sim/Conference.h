#pragma once
// The simulated conferencing server for one join. It keeps every party's state (the local user
// and the scenario's scripted participants), answers each operation as a real room would, and
// delivers to each party what that party's phone would receive, on the main queue after a short
// delay. Only the local party has a phone here: its deliveries are calls on the kit's delegates;
// every party's deliveries are kept in deliveries() for inspection.
//
// Operations take the acting party's client id: the kit's calls (through SimRoom/SimStream) act
// as the local user, the scenario's events act as scripted participants, and both follow the same
// rules. Which callback goes to whom is tabled in sim/README.md.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/Scenario.h"
#include "sim/SimCallback.h"
#include "sim/SimOptions.h"
#include "sim/Token.h"

namespace kiv {
class KivRoomDelegate;
}

namespace kiv::sim {

class LocalPreview;
class SimRoom;
class SimStream;
class TalkerView;

// One callback received by one party.
struct Delivery {
  double time = 0;
  std::string party;      // the receiver's client id
  std::string callback;   // the delegate method, e.g. "roomDidConnect"
  nlohmann::json payload;  // for stream and view arguments: {"streamId": ...} / {"view": ...}
  friend bool operator==(const Delivery&, const Delivery&) = default;
};

class Conference : public std::enable_shared_from_this<Conference> {
 public:
  struct Party {
    std::string clientId;
    std::string name;
    std::string role;
    bool audioMuted = false;
    bool videoMuted = false;
    bool present = false;
    bool local = false;
    std::shared_ptr<SimStream> stream;
  };
  struct Hand {
    std::string clientId;
    bool approved = false;
  };

  static std::shared_ptr<Conference> create(SimOptions options);
  ~Conference();

  // Starts joining: validates the token and its scenario now, and schedules either the
  // connection or roomDidError (a malformed scenario never half-runs). `publishStreamInfo`'s
  // "audioMuted"/"videoMuted" set the local user's starting state.
  void join(const std::string& token, std::weak_ptr<KivRoomDelegate> delegate, const nlohmann::json& publishStreamInfo);
  // Ends this conference without telling anyone (a new join replaced it).
  void close();

  // --- Inspection ---
  const std::vector<Delivery>& deliveries() const { return deliveries_; }
  std::vector<Delivery> receivedBy(const std::string& clientId) const;
  const std::string& localId() const { return options_.localClientId; }
  const Party* party(const std::string& clientId) const;
  const std::vector<Party>& parties() const { return parties_; }
  bool isConnected() const { return connected_; }
  bool isClosed() const { return closed_; }
  bool isRecording() const { return recording_; }
  bool isRoomMuted() const { return roomMuted_; }
  const std::string& selectedDevice() const { return selectedDevice_; }
  const std::vector<std::string>& devices() const { return options_.devices; }
  std::shared_ptr<SimRoom> room() const { return room_; }
  std::shared_ptr<SimStream> localStream() const { return localStream_; }
  std::shared_ptr<TalkerView> talkerView() const { return talkerView_; }
  std::shared_ptr<SimStream> streamById(const std::string& streamId) const;

  // --- Operations, by the acting party ---
  void publish(const std::string& actor, const std::shared_ptr<SimStream>& stream);
  void subscribe(const std::string& actor, const std::shared_ptr<SimStream>& stream);
  void muteSelf(const std::string& actor, Media media, bool mute);
  void switchMediaDevice(const std::string& actor, const std::string& name);
  void switchLayout(const std::string& actor, const std::string& layout);
  void adjustLayout();
  void disconnect(const std::string& actor);
  void joinRoom(const std::string& who);  // a scripted participant arrives
  void leaveRoom(const std::string& who);
  void dropUsers(const std::string& actor, const std::vector<std::string>& clientIds);
  void hardMuteRoom(const std::string& actor, bool mute);
  void hardMuteUser(const std::string& actor, const std::string& target, Media media, bool mute);
  void record(const std::string& actor, bool on);
  void requestFloor(const std::string& actor);
  void cancelFloor(const std::string& actor);
  void finishFloor(const std::string& actor);
  enum class FloorDecision { grant, deny, release };
  void decideFloor(const std::string& actor, const std::string& target, FloorDecision decision);
  void sendMessage(const std::string& actor, const std::string& text, bool broadcast,
                   const std::vector<std::string>& recipients);

 private:
  explicit Conference(SimOptions options);
  struct Pending;

  Party* find(const std::string& clientId);
  bool isModerator(const std::string& clientId) const;
  std::vector<std::string> presentIds(const std::string& except = {}) const;
  std::vector<std::string> moderatorIds(const std::string& except = {}) const;
  nlohmann::json dict(const Party& party) const;
  nlohmann::json handDict(const Party& party) const;

  void connect();
  void runEvent(const ScenarioEvent& event);
  void announceMute(const Party& party, Media media, bool fromModerator, bool changed);
  // The local user's call ends (it left, or a moderator dropped it): the others see it go.
  void endLocal(const std::string& actor, const std::string& cause, const std::string& message);
  void refreshTalkerView();
  void setActiveTalker(const std::string& clientId);

  // Schedules `callback` with `payload` for each receiver, `delay` seconds from now.
  void send(const std::vector<std::string>& to, Callback callback, nlohmann::json payload, std::string streamId = {},
            std::optional<double> delay = std::nullopt);
  void deliverNow(const std::vector<std::string>& to, Callback callback, const nlohmann::json& payload,
                  const std::string& streamId);
  void callLocal(Callback callback, const nlohmann::json& payload, const std::string& streamId);

  SimOptions options_;
  std::optional<Scenario> scenario_;
  std::optional<Token> token_;
  std::weak_ptr<KivRoomDelegate> delegate_;
  std::shared_ptr<SimRoom> room_;
  std::shared_ptr<SimStream> localStream_;
  std::shared_ptr<TalkerView> talkerView_;
  std::vector<Party> parties_;
  std::vector<Hand> hands_;
  std::vector<Delivery> deliveries_;
  std::string selectedDevice_;
  bool connected_ = false;
  bool closed_ = false;
  bool recording_ = false;
  bool roomMuted_ = false;
};

}  // namespace kiv::sim
