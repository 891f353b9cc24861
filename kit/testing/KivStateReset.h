#pragma once
// Test support: puts the kit's and the toolkit's process-wide state back as a fresh process has
// it. Part of the Kiv::uikit_testing library (find_package(KivUIKit CONFIG COMPONENTS testing)),
// which a host's test suite links on purpose; an application that links Kiv::uikit does not get
// these.
//
//   void SetUp() override { kiv::testing::resetSharedState(); }
//   void TearDown() override { kiv::testing::resetSharedState(); }
//
// Main thread only, between tests (see ui/testing/StateReset.h).
#include "ui/testing/StateReset.h"

namespace kiv::testing {

// The settings store back to its initial values (colours, room mode, role, chat history, the
// host's button lists and the default sets) and the bundle setting cleared
// (setResourceDirectory(std::nullopt)).
void resetSettings();

// The toolkit (ui::testing::resetToolkit) and the settings store: the main queue and its clock,
// the notification centre, the device, the layout engine, the on-screen keyboard, KivSetting.
void resetSharedState();

}  // namespace kiv::testing
