#pragma once
// The callbacks the simulated server delivers, by name. A Callback is made from its name at
// compile time (a name not listed here does not compile) and stands for its place in the list;
// the conference dispatches through a table in the same order (sim/Conference.cpp), so nothing
// is looked up by text at run time. The name is what deliveries record.
#include <array>
#include <cstddef>
#include <string_view>

namespace kiv::sim {

inline constexpr auto kCallbackNames = std::to_array<std::string_view>({
    // room delegate
    "roomDidConnect", "roomDidError", "roomDidEventError", "roomDidAddedStream", "roomDidPublishStream",
    "roomDidSubscribeStream", "roomDidActiveTalkerView", "didRoomDisconnect", "didAudioEvents", "didVideoEvents",
    "didNotifyDeviceUpdate", "roomUserDidJoined", "roomUserDidDisconnected", "didFloorRequested",
    "didFloorCancelled", "didFloorFinished", "didFloorRequestReceived", "didCancelledFloorRequest",
    "didFinishedFloorRequest", "didProcessFloorRequested", "didGrantedFloorRequest", "didDeniedFloorRequest",
    "didReleasedFloorRequest", "roomRecordOn", "roomRecordOff", "didhardMute", "didhardUnMute",
    "didHardMuteReceived", "didHardunMuteReceived", "roomDidMessageReceived",
    // stream delegate
    "streamDidHardVideoMute", "streamDidHardVideoUnMute", "streamDidRemoteStreamAudioMute",
    "streamDidRemoteStreamAudioUnMute", "streamDidRemoteStreamVideoMute", "streamDidRemoteStreamVideoUnMute"});

class Callback {
 public:
  // NOLINTNEXTLINE(google-explicit-constructor): written as its name at every send
  consteval Callback(const char* name) : index_(indexOf(name)) {}

  constexpr size_t index() const { return index_; }
  constexpr std::string_view name() const { return kCallbackNames[index_]; }
  friend constexpr bool operator==(Callback, Callback) = default;

 private:
  static consteval size_t indexOf(std::string_view name) {
    for (size_t i = 0; i < kCallbackNames.size(); ++i)
      if (kCallbackNames[i] == name) return i;
    throw "not a callback of the simulated server";  // reached only at compile time: an error there
  }
  size_t index_;
};

}  // namespace kiv::sim
