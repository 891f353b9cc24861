#include "kit/testing/KivStateReset.h"

#include "kit/settings/KivSetting.h"

namespace kiv::testing {

// KivSetting's one friend: its reset is private so that an application cannot call it by mistake.
class StateReset {
 public:
  static void reset(KivSetting& settings) { settings.reset(); }
};

void resetSettings() { StateReset::reset(KivSetting::shared()); }

void resetSharedState() {
  ui::testing::resetToolkit();
  resetSettings();
}

}  // namespace kiv::testing
