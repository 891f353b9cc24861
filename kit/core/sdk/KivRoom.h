#pragma once
// A joined conference room of the conferencing SDK, received with roomDidConnect. Implemented by
// the SDK backend. Every operation is a main-thread call that returns at once; the room answers
// through the room delegate given to the join, later, on the main thread. Operations that need
// moderator rights do nothing when called by a participant (the server refuses them). Unknown
// client ids are ignored.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kiv {

class KivStream;

class KivRoom {
 public:
  virtual ~KivRoom() = default;

  // --- Streams ---
  virtual void publish(const std::shared_ptr<KivStream>& stream) = 0;
  virtual void subscribe(const std::shared_ptr<KivStream>& stream) = 0;

  // --- Who am I ---
  // "moderator" for a moderator, another text (usually "participant") otherwise.
  virtual std::optional<std::string> userRole() const = 0;
  virtual std::optional<std::string> clientId() const = 0;

  // --- Audio devices ---
  // Names in the device order, e.g. "Earpiece", "Speaker", a headset's name.
  virtual std::vector<std::string> getDevices() const = 0;
  virtual std::string getSelectedDevice() const = 0;
  // Answered by didNotifyDeviceUpdate with the name when it is a known device.
  virtual void switchMediaDevice(const std::string& name) = 0;

  // --- Layout and leaving ---
  virtual void adjustLayout() = 0;
  virtual void disconnect() = 0;
  virtual void switchATView(const std::string& layout) = 0;  // "leader" or "gallery"

  // --- Moderation ---
  virtual void dropUser(const std::vector<std::string>& clientIds) = 0;
  virtual void hardMute() = 0;
  virtual void hardUnMute() = 0;
  virtual void hardMuteUserAudio(const std::string& clientId) = 0;
  virtual void hardUnmuteUserAudio(const std::string& clientId) = 0;
  virtual void hardMuteUserVideo(const std::string& clientId) = 0;
  virtual void hardUnmuteUserVideo(const std::string& clientId) = 0;
  virtual void startRecord() = 0;
  virtual void stopRecord() = 0;

  // --- Floor control (lecture rooms) ---
  virtual void requestFloor() = 0;
  virtual void cancelFloor() = 0;
  virtual void finishFloor() = 0;
  virtual void grantFloor(const std::string& clientId) = 0;
  virtual void denyFloor(const std::string& clientId) = 0;
  virtual void releaseFloor(const std::string& clientId) = 0;

  // --- Chat ---
  // Broadcast: isBroadCast true and no recipients. Private: false and the recipients' ids.
  virtual void sendMessage(const std::string& text, bool isBroadCast,
                           const std::optional<std::vector<std::string>>& recipientIDs) = 0;
};

}  // namespace kiv
