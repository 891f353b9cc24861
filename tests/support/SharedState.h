#pragma once
// The toolkit's and the kit's process-wide state, put back as a fresh process has it: the main
// queue (its timers and virtual clock), the notification centre, the device, the layout engine,
// the on-screen keyboard and the settings store. Test fixtures, the fuzz harness and the
// benchmarks call it before and after each case; header-only so that those which do not link the
// test support library can use it too.
#include "kit/settings/KivSetting.h"
#include "ui/controls/Keyboard.h"
#include "ui/core/Device.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/layout/LayoutEngine.h"

namespace kiv::testing {

inline void resetSharedState() {
  ui::MainQueue::main().reset();
  ui::NotificationCenter::defaultCenter().reset();
  ui::Device::current().reset();
  ui::LayoutEngine::shared().reset();
  ui::Keyboard::shared().reset();
  KivSetting::shared().resetForTesting();
}

}  // namespace kiv::testing
