#pragma once
// The current device: its physical orientation and the orientation notifications. Changing the
// orientation posts UIDeviceOrientationDidChangeNotification (object: the Device*) on the
// default notification centre, but only while notifications are being generated: begin and end
// are counted, so each begin needs its own end.
#include <optional>

namespace ui {

// Raw values as the platform's UIDeviceOrientation.
enum class DeviceOrientation { unknown = 0, portrait = 1, portraitUpsideDown = 2, landscapeLeft = 3, landscapeRight = 4 };
std::optional<DeviceOrientation> deviceOrientationFromRaw(int raw);
bool isLandscape(DeviceOrientation orientation);

namespace testing {
class StateReset;  // ui/testing/StateReset.h
}

class Device {
 public:
  static Device& current();

  DeviceOrientation orientation() const { return orientation_; }
  // Stores the orientation; when it changed and notifications are being generated, posts
  // UIDeviceOrientationDidChangeNotification.
  void setOrientation(DeviceOrientation orientation);

  void beginGeneratingDeviceOrientationNotifications();
  // An end without a matching begin is ignored (debug line).
  void endGeneratingDeviceOrientationNotifications();
  bool isGeneratingDeviceOrientationNotifications() const { return generating_ > 0; }

 private:
  friend class testing::StateReset;
  // Back to portrait, not generating.
  void reset();

  Device() = default;
  DeviceOrientation orientation_ = DeviceOrientation::portrait;
  int generating_ = 0;
};

}  // namespace ui
