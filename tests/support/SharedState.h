#pragma once
// The toolkit's and the kit's process-wide state, put back as a fresh process has it: the main
// queue (its timers and virtual clock), the notification centre, the device, the layout engine,
// the on-screen keyboard and the settings store. Test fixtures, the fuzz harness and the
// benchmarks call kiv::testing::resetSharedState() before and after each case; the resets are
// in the Kiv::uikit_testing library (kit/testing/KivStateReset.h), which each of them links.
#include "kit/testing/KivStateReset.h"
