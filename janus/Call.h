#pragma once
// One join of a Janus room, on the main thread: the room's state as this phone knows it, the
// protocol over the server's two plugins, and every callback to the kit's delegates.
//
// The room lives on the server as a VideoRoom (presence, publishers, moderation, recording) and
// a TextRoom of the same id (chat and the room's control messages, over a data channel). What each
// party receives follows sim/README.md's "Who receives what". Who may do what is checked where it
// takes effect:
//   - the sender of a chat or floor message is the TextRoom's "from", which the server sets;
//   - a private message is a TextRoom whisper, which the server gives to its recipients only;
//   - a moderator's act (mute, room mute, grant/deny/release, recording notice, who is a
//     moderator) is a TextRoom announcement, which the server takes only with the room secret
//     that only a moderator's token holds; receivers act on announcements only;
//   - kick and recording are VideoRoom requests that need the room secret too;
//   - a participant's own media state is its VideoRoom display, which only it can change.
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "janus/Connection.h"
#include "janus/JanusOptions.h"
#include "janus/Token.h"

namespace kiv {
class KivRoomDelegate;
class KivStreamDelegate;
}  // namespace kiv

namespace kiv::janus {

class AudioMeter;
class FrameSlot;
class FrameView;
class JanusRoom;
class MediaLink;
class JanusStream;
class NetLoop;
class RemoteView;
class VideoFrame;

class Call : public std::enable_shared_from_this<Call> {
 public:
  enum class Media { audio, video };
  enum class Phase { joining, connected, ended };
  struct Party {
    std::string clientId;
    std::string name;
    bool claimsModerator = false;  // what its own display says
    bool audioMuted = false;
    bool videoMuted = false;
    bool shown = false;  // the kit has been told it joined
    std::shared_ptr<JanusStream> stream;
    std::string audioMid, videoMid;  // its published tracks (empty: none)
  };
  // One remote publisher's media as received here.
  struct Feed {
    Connection::Handle handle = 0;
    std::shared_ptr<MediaLink> link;
    std::shared_ptr<FrameSlot> slot;
    std::shared_ptr<AudioMeter> audio;
    std::uint64_t frames = 0;  // pictures that reached the main thread
    std::uint64_t audioSeen = 0;  // audio buffers counted at the last talker check
  };

  static std::shared_ptr<Call> create(std::shared_ptr<NetLoop> loop, JanusOptions options);
  ~Call();

  // Starts the join; everything after it reaches `delegate` on the main queue.
  void join(const std::string& token, std::weak_ptr<KivRoomDelegate> delegate, const nlohmann::json& publishStreamInfo);
  // Leaves without telling the kit (a new join replaced this one, or the rtc is gone).
  void close();

  // --- Inspection ---
  Phase phase() const { return phase_; }
  const std::string& localId() const { return me_.clientId; }
  const std::string& role() const { return role_; }
  const Party* party(const std::string& clientId) const;
  const std::vector<Party>& parties() const { return parties_; }
  bool isModerator(const std::string& clientId) const;
  bool isRecording() const { return recording_; }
  bool isRoomMuted() const { return roomMuted_; }
  const std::vector<std::string>& devices() const { return options_.devices; }
  const std::string& selectedDevice() const { return selectedDevice_; }
  std::shared_ptr<JanusRoom> room() const { return room_; }
  std::shared_ptr<JanusStream> localStream() const { return localStream_; }
  // The socket is closed under the call, as a network failure would (fault tests).
  void dropConnection();
  // The connection itself, for tests that send what a modified client could send.
  std::shared_ptr<Connection> connection() const { return connection_; }
  const std::string& roomId() const { return token_ ? token_->room : me_.clientId; }
  // Media: pictures of a remote publisher that reached the main thread (0 for one not received),
  // its received audio, the talker view, the local preview's pictures.
  std::uint64_t framesFrom(const std::string& clientId) const;
  std::shared_ptr<AudioMeter> audioFrom(const std::string& clientId) const;
  // Pictures of that publisher replaced in their slot before the main thread took them.
  std::uint64_t framesDroppedFrom(const std::string& clientId) const;
  std::shared_ptr<RemoteView> talkerView() const { return talkerView_; }
  std::uint64_t previewFrames() const { return previewFrames_; }
  const std::vector<std::string>& activeTalkers() const { return talkers_; }

  // --- The local user's operations ---
  void publish(const std::shared_ptr<JanusStream>& stream);
  void subscribe(const std::shared_ptr<JanusStream>& stream);
  void muteSelf(Media media, bool mute);
  void switchMediaDevice(const std::string& name);
  void switchLayout(const std::string& layout);
  void adjustLayout();
  void disconnect();
  void dropUsers(const std::vector<std::string>& clientIds);
  void hardMuteRoom(bool mute);
  void hardMuteUser(const std::string& target, Media media, bool mute);
  void record(bool on);
  void requestFloor();
  void cancelFloor();
  void finishFloor();
  enum class FloorDecision { grant, deny, release };
  void decideFloor(const std::string& target, FloorDecision decision);
  void sendMessage(const std::string& text, bool broadcast, const std::vector<std::string>& recipients);
  void switchCamera();

 private:
  Call(std::shared_ptr<NetLoop> loop, JanusOptions options);
  struct Hand {
    std::string clientId;
    bool approved = false;
  };

  // Joining, step by step.
  void openRoom();
  void joinTextRoom();
  void joinVideoRoom();
  void waitForModerators();
  void connect();
  void fail(const std::string& reason);
  void end(const std::string& cause, const std::string& message);

  // What the server says.
  void onEvent(const nlohmann::json& message);
  void onVideoRoomEvent(const nlohmann::json& data);
  void onData(const nlohmann::json& message);
  void onAnnouncement(const nlohmann::json& act);
  void onWhisperOrMessage(const std::string& from, const nlohmann::json& body, bool whisper);
  void onLost(const std::string& reason);

  // Roster.
  Party* find(const std::string& clientId);
  void addParty(const std::string& clientId, const std::string& display, bool announce);
  void showParty(const std::string& clientId);
  void removeParty(const std::string& clientId);
  void applyDisplay(Party& party, const nlohmann::json& display);
  void refreshTiles();
  nlohmann::json dict(const Party& party) const;
  nlohmann::json myDict() const;
  nlohmann::json handDict(const std::string& clientId) const;
  std::string nameOf(const std::string& clientId) const;
  std::vector<std::string> moderatorIds(bool includeMe = false) const;
  std::string displayText() const;

  // Acts.
  void announce(const nlohmann::json& act, std::function<void(const std::string& error)> done = {});
  void whisper(const std::vector<std::string>& to, const nlohmann::json& body, std::function<void(const std::string& error)> done = {});
  void announceHello(const std::string& forWhom);
  void setOwnMedia(Media media, bool mute, bool byModerator);
  void publishDisplay();
  void eventError(const std::string& desc);
  std::vector<Hand>::iterator handOf(const std::string& clientId);

  // Media.
  void startPublishing();
  void onPublishers(const nlohmann::json& list);
  void subscribeTo(const std::string& clientId);
  void unsubscribe(const std::string& clientId);
  void stopMedia();
  void setSending(Media media, bool on);
  void moderate(const std::string& target, Media media, bool mute);
  void watchTalkers();
  void onFrame(const std::string& clientId, std::shared_ptr<VideoFrame> frame);
  void useAudioOutputs();
  void replayAudio();

  // Delivery to the kit.
  template <class F>
  void toRoomDelegate(F call);
  template <class F>
  void toStreamDelegate(F call);

  std::shared_ptr<NetLoop> loop_;
  JanusOptions options_;
  std::shared_ptr<Connection> connection_;
  std::optional<Token> token_;
  std::weak_ptr<KivRoomDelegate> delegate_;
  std::shared_ptr<JanusRoom> room_;
  std::shared_ptr<JanusStream> localStream_;
  std::shared_ptr<RemoteView> talkerView_;
  Connection::Handle videoRoom_ = 0;
  Connection::Handle textRoom_ = 0;
  Phase phase_ = Phase::joining;
  Party me_;
  std::string role_;
  std::string mode_ = "group";
  std::string roomName_;
  std::vector<Party> parties_;  // the others, in arrival order
  std::vector<Hand> hands_;
  std::vector<std::string> vouched_;  // moderators the room secret vouched for
  bool recording_ = false;
  bool roomMuted_ = false;
  // The display the room was last sent, whether a change is on its way, and whether another
  // waits for its answer.
  std::string displaySent_;
  bool displayBusy_ = false;
  bool displayWaiting_ = false;
  bool published_ = false;
  bool joinedVideoRoom_ = false;
  std::string selectedDevice_;
  std::map<std::string, Feed> feeds_;
  std::shared_ptr<MediaLink> publisher_;
  std::shared_ptr<FrameSlot> preview_;
  std::uint64_t previewFrames_ = 0;
  std::vector<std::string> talkers_;
  bool watchingTalkers_ = false;
  bool realOutputs_ = false;  // the devices are the machine's audio outputs
};

}  // namespace kiv::janus
