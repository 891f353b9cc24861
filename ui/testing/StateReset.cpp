#include "ui/testing/StateReset.h"

#include "ui/controls/Keyboard.h"
#include "ui/core/Device.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/layout/LayoutEngine.h"

namespace ui::testing {

// The one friend of the toolkit's singletons: their reset members are private so that an
// application cannot call them by mistake.
class StateReset {
 public:
  static void reset(MainQueue& queue) { queue.reset(); }
  static void reset(NotificationCenter& center) { center.reset(); }
  static void reset(Device& device) { device.reset(); }
  static void reset(LayoutEngine& engine) { engine.reset(); }
  static void reset(Keyboard& keyboard) { keyboard.reset(); }
};

void resetMainQueue() { StateReset::reset(MainQueue::main()); }
void resetNotificationCenter() { StateReset::reset(NotificationCenter::defaultCenter()); }
void resetDevice() { StateReset::reset(Device::current()); }
void resetLayoutEngine() { StateReset::reset(LayoutEngine::shared()); }
void resetKeyboard() { StateReset::reset(Keyboard::shared()); }

void resetToolkit() {
  resetMainQueue();
  resetNotificationCenter();
  resetDevice();
  resetLayoutEngine();
  resetKeyboard();
}

}  // namespace ui::testing
