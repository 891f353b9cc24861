#pragma once
// A test double of the conferencing SDK. It records every call the kit makes, with its arguments,
// in order; answers queries with what the test set; and lets the test play the server by
// calling the delegates the kit registered.
//
//   kiv::testing::KivSdkDouble sdk;
//   sdk.install();                         // KivRtcFactory::create() now returns sdk.rtc()
//   auto view = KivVideoViewClass::create("token", host);
//   sdk.roomDelegate()->roomDidConnect(sdk.room(), kiv::testing::connectMetadata("group", {...}));
//   EXPECT_EQ(sdk.count("publish"), 1u);
//
// Recorded arguments are a JSON array, positional, per operation:
//   joinRoom [token, publishStreamInfo, roomInfo, advanceOptions or null]
//   initLocalView [[x, y, width, height]]
//   setDelegate [] attachRenderer [] switchCamera [] muteSelfAudio [bool] muteSelfVideo [bool]
//   publish [streamId or null] subscribe [streamId or null]
//   switchMediaDevice [name] switchATView [layout] dropUser [[ids]]
//   hardMuteUserAudio / hardUnmuteUserAudio / hardMuteUserVideo / hardUnmuteUserVideo [clientId]
//   grantFloor / denyFloor / releaseFloor [clientId]
//   sendMessage [text, isBroadCast, recipientIDs or null]
//   every other operation []
// Queries (userRole, clientId, getDevices, getSelectedDevice, streamId) are recorded too, marked
// as queries; commands() leaves them out.
//
// The objects the double hands out stay valid after the double is gone (they then record into
// nothing the test can see); the double uninstalls itself from the factory when destroyed.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/sdk/KivPlayerView.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/core/sdk/KivRoomDelegate.h"
#include "kit/core/sdk/KivRtc.h"
#include "kit/core/sdk/KivStream.h"
#include "kit/core/sdk/KivStreamDelegate.h"

namespace kiv::testing {

struct SdkCall {
  std::string name;
  nlohmann::json args = nlohmann::json::array();
  bool query = false;
  friend bool operator==(const SdkCall& a, const SdkCall& b) { return a.name == b.name && a.args == b.args; }
};
void PrintTo(const SdkCall& call, std::ostream* os);

class KivSdkDouble {
 public:
  KivSdkDouble();
  ~KivSdkDouble();
  KivSdkDouble(const KivSdkDouble&) = delete;
  KivSdkDouble& operator=(const KivSdkDouble&) = delete;

  // Makes the factory hand out this double's rtc and local views (until uninstalled or destroyed).
  void install();
  static void uninstall();

  // --- What the SDK answers ---
  void setJoinReturnsStream(bool returnsStream);  // default true
  void setUserRole(std::optional<std::string> role);  // default "participant"
  void setClientId(std::optional<std::string> id);    // default "me"
  void setDevices(std::vector<std::string> devices);  // default Earpiece, Speaker
  void setSelectedDevice(std::string device);          // default "Earpiece"

  // --- What the kit called ---
  const std::vector<SdkCall>& calls() const;
  std::vector<SdkCall> commands() const;  // calls() without the queries
  std::vector<std::string> commandNames() const;
  std::vector<SdkCall> callsNamed(std::string_view name) const;
  size_t count(std::string_view name) const;
  // The last call of that name; a failed expectation and an empty call when there is none.
  SdkCall last(std::string_view name) const;
  void clearCalls();

  // --- The objects, for delivering callbacks ---
  std::shared_ptr<KivRtc> rtc() const;
  std::shared_ptr<KivRoom> room() const;
  std::shared_ptr<KivStream> stream() const;  // the local stream a join returns
  // A further stream, standing for a remote participant's (for roomDidAddedStream).
  std::shared_ptr<KivStream> makeRemoteStream(const std::string& streamId) const;
  // The delegates the kit registered, locked: null when never set or already gone.
  std::shared_ptr<KivRoomDelegate> roomDelegate() const;
  std::shared_ptr<KivStreamDelegate> streamDelegate() const;
  // The last renderer attached to the local stream, and every local view made.
  std::shared_ptr<KivPlayerView> attachedRenderer() const;
  std::vector<std::shared_ptr<KivPlayerView>> localViews() const;

  // Shorthand: roomDelegate()->roomDidConnect(room(), metadata); nothing when no delegate.
  void connect(const nlohmann::json& metadata) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<KivStream> stream_;
  std::shared_ptr<KivRoom> room_;
  std::shared_ptr<KivRtc> rtc_;
};

}  // namespace kiv::testing
