/*
 * Keeps one process-wide orientation and a count of open begin calls; a change is posted only
 * while that count is above zero.
 */
#include "ui/core/Device.h"

#include "ui/core/Log.h"
#include "ui/core/NotificationCenter.h"

namespace ui {

std::optional<DeviceOrientation> deviceOrientationFromRaw(int raw) {
  // The check comes before the cast, so 4 gives landscapeRight while 5 or -1 gives nullopt.
  if (raw < 0 || raw > 4) return std::nullopt;
  return static_cast<DeviceOrientation>(raw);
}

bool isLandscape(DeviceOrientation o) {
  return o == DeviceOrientation::landscapeLeft || o == DeviceOrientation::landscapeRight;
}

Device& Device::current() {
  static Device device;
  return device;
}

void Device::setOrientation(DeviceOrientation orientation) {
  if (orientation == orientation_) return;
  // Stored before posting, so an observer that reads orientation() gets the new value.
  orientation_ = orientation;
  if (generating_ > 0) NotificationCenter::defaultCenter().post(UIDeviceOrientationDidChangeNotification, this);
}

void Device::beginGeneratingDeviceOrientationNotifications() { ++generating_; }

void Device::endGeneratingDeviceOrientationNotifications() {
  if (generating_ == 0) {
    log::debug("Device: endGeneratingDeviceOrientationNotifications without a matching begin");
    return;
  }
  --generating_;
}

void Device::reset() {
  orientation_ = DeviceOrientation::portrait;
  generating_ = 0;
}

}  // namespace ui
