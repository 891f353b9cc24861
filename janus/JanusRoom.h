/*
 * Implements the kit's KivRoom interface as a thin handle on a Call. The handle keeps no room
 * state, so the getters ask the call each time, and it may outlive the call it points to.
 */
#pragma once
// The room object the Janus backend hands the kit with roomDidConnect. Every operation is the
// local user's and goes to the call; once the call is gone they do nothing.
#include <memory>

#include "kit/core/sdk/KivRoom.h"

namespace kiv::janus {

// A forward declaration is enough here, since a weak_ptr member does not need the complete type.
class Call;

class JanusRoom final : public KivRoom {
 public:
  explicit JanusRoom(std::weak_ptr<Call> call) : call_(std::move(call)) {}

  void publish(const std::shared_ptr<KivStream>& stream) override;
  void subscribe(const std::shared_ptr<KivStream>& stream) override;
  std::optional<std::string> userRole() const override;
  std::optional<std::string> clientId() const override;
  std::vector<std::string> getDevices() const override;
  std::string getSelectedDevice() const override;
  void switchMediaDevice(const std::string& name) override;
  void adjustLayout() override;
  void disconnect() override;
  void switchATView(const std::string& layout) override;
  void dropUser(const std::vector<std::string>& clientIds) override;
  void hardMute() override;
  void hardUnMute() override;
  void hardMuteUserAudio(const std::string& clientId) override;
  void hardUnmuteUserAudio(const std::string& clientId) override;
  void hardMuteUserVideo(const std::string& clientId) override;
  void hardUnmuteUserVideo(const std::string& clientId) override;
  void startRecord() override;
  void stopRecord() override;
  void requestFloor() override;
  void cancelFloor() override;
  void finishFloor() override;
  void grantFloor(const std::string& clientId) override;
  void denyFloor(const std::string& clientId) override;
  void releaseFloor(const std::string& clientId) override;
  void sendMessage(const std::string& text, bool isBroadCast,
                   const std::optional<std::vector<std::string>>& recipientIDs) override;

 private:
  // Defined in JanusRoom.cpp, so it can be used in that file only; a template needs its body where
  // it is instantiated.
  template <class F>
  void withCall(F fn) const;
  // Weak because the Call holds this room through a shared_ptr; a strong reference back would keep
  // both alive for good.
  std::weak_ptr<Call> call_;
};

}  // namespace kiv::janus
