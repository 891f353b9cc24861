#pragma once
// Logging decorators over an SDK backend: a KivRtc, KivRoom and KivStream that forward every
// operation to the real objects and write it to an SdkLog, and delegates that do the same for
// every callback on its way to the kit. The kit sees only the decorators, so every room and
// stream it holds is a decorated one; the inner backend sees only its own objects.
//
//   auto log = std::make_shared<SdkLog>();
//   KivRtcFactory::install([log] { return LoggingRtc::wrap(std::make_shared<sim::SimRtc>(), log); });
//
// The token handed to joinRoom is never written to the log.
#include <map>
#include <memory>

#include "apps/demo/SdkLog.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/core/sdk/KivRoomDelegate.h"
#include "kit/core/sdk/KivRtc.h"
#include "kit/core/sdk/KivStream.h"
#include "kit/core/sdk/KivStreamDelegate.h"

namespace kiv::demo {

class LoggingRoom;
class LoggingRoomDelegate;
class LoggingStream;

// Keeps one decorator per inner object, so the kit always gets the same decorated room and
// stream for the same inner one, and unwraps the kit's objects for the backend.
class LoggingRegistry : public std::enable_shared_from_this<LoggingRegistry> {
 public:
  explicit LoggingRegistry(std::shared_ptr<SdkLog> log) : log_(std::move(log)) {}

  const std::shared_ptr<SdkLog>& log() const { return log_; }
  std::shared_ptr<KivRoom> wrap(const std::shared_ptr<KivRoom>& inner);
  std::shared_ptr<KivStream> wrap(const std::shared_ptr<KivStream>& inner);
  // The backend's own stream behind a decorated one (others pass through).
  static std::shared_ptr<KivStream> unwrap(const std::shared_ptr<KivStream>& stream);

 private:
  std::shared_ptr<SdkLog> log_;
  std::map<const KivRoom*, std::weak_ptr<KivRoom>> rooms_;
  std::map<const KivStream*, std::weak_ptr<KivStream>> streams_;
};

class LoggingRtc final : public KivRtc {
 public:
  static std::shared_ptr<LoggingRtc> wrap(std::shared_ptr<KivRtc> inner, std::shared_ptr<SdkLog> log);
  LoggingRtc(std::shared_ptr<KivRtc> inner, std::shared_ptr<SdkLog> log);

  std::shared_ptr<KivStream> joinRoom(const std::string& token, std::weak_ptr<KivRoomDelegate> delegate,
                                      const nlohmann::json& publishStreamInfo, const nlohmann::json& roomInfo,
                                      const KivPayload& advanceOptions) override;

 private:
  std::shared_ptr<KivRtc> inner_;
  std::shared_ptr<LoggingRegistry> registry_;
  // The backend holds the room delegate weakly: the rtc keeps the decorator alive for it.
  std::shared_ptr<LoggingRoomDelegate> roomDelegate_;
};

class LoggingRoom final : public KivRoom {
 public:
  LoggingRoom(std::shared_ptr<KivRoom> inner, std::shared_ptr<LoggingRegistry> registry)
      : inner_(std::move(inner)), registry_(std::move(registry)) {}

  void publish(const std::shared_ptr<KivStream>& stream) override;
  void subscribe(const std::shared_ptr<KivStream>& stream) override;
  std::optional<std::string> userRole() const override { return inner_->userRole(); }
  std::optional<std::string> clientId() const override { return inner_->clientId(); }
  std::vector<std::string> getDevices() const override { return inner_->getDevices(); }
  std::string getSelectedDevice() const override { return inner_->getSelectedDevice(); }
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
  void logCall(const std::string& name, const std::string& detail = {});
  std::shared_ptr<KivRoom> inner_;
  std::shared_ptr<LoggingRegistry> registry_;
};

class LoggingStream final : public KivStream {
 public:
  LoggingStream(std::shared_ptr<KivStream> inner, std::shared_ptr<LoggingRegistry> registry)
      : inner_(std::move(inner)), registry_(std::move(registry)) {}

  void setDelegate(std::weak_ptr<KivStreamDelegate> delegate) override;
  void attachRenderer(const std::shared_ptr<KivPlayerView>& view) override;
  void muteSelfAudio(bool mute) override;
  void muteSelfVideo(bool mute) override;
  void switchCamera() override;
  std::string streamId() const override { return inner_->streamId(); }

  const std::shared_ptr<KivStream>& inner() const { return inner_; }

 private:
  void logCall(const std::string& name, const std::string& detail = {});
  std::shared_ptr<KivStream> inner_;
  std::shared_ptr<LoggingRegistry> registry_;
  std::shared_ptr<KivStreamDelegate> delegate_;  // the logging delegate the inner stream holds weakly
};

}  // namespace kiv::demo
