#pragma once
// A small stand-in for the conferencing SDK, for the fuzz targets: it answers the kit's queries
// with fixed values, counts the operations the kit calls and hands out the delegates the kit
// registered so that a fuzz input can play the server. Nothing is recorded beyond counts, so an
// input costs little besides the kit's own work.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/sdk/KivRoom.h"
#include "kit/core/sdk/KivRoomDelegate.h"
#include "kit/core/sdk/KivRtc.h"
#include "kit/core/sdk/KivStream.h"
#include "kit/core/sdk/KivStreamDelegate.h"

namespace kiv::fuzzing {

class FuzzSdk {
 public:
  FuzzSdk();
  ~FuzzSdk();  // uninstalls itself from the factory
  FuzzSdk(const FuzzSdk&) = delete;
  FuzzSdk& operator=(const FuzzSdk&) = delete;

  // KivRtcFactory hands out this SDK's rtc from now on.
  void install();

  // What the SDK answers.
  bool joinReturnsStream = true;
  std::optional<std::string> userRole = "participant";
  std::optional<std::string> clientId = "me";
  std::vector<std::string> devices{"Earpiece", "Speaker"};
  std::string selectedDevice = "Earpiece";

  // How often the kit called each operation.
  size_t count(const std::string& operation) const;

  std::shared_ptr<KivRoom> room() const;
  std::shared_ptr<KivStream> localStream() const;
  std::shared_ptr<KivStream> remoteStream() const;
  // The room delegate the kit registered (null when never set or gone).
  std::shared_ptr<KivRoomDelegate> roomDelegate() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<KivRtc> rtc_;
  std::shared_ptr<KivRoom> room_;
  std::shared_ptr<KivStream> local_;
  std::shared_ptr<KivStream> remote_;
};

}  // namespace kiv::fuzzing
