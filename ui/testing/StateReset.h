#pragma once
// Test support: puts the toolkit's process-wide state back as a fresh process has it, so that a
// test never sees what the one before it left behind. Part of the Kiv::ui_testing library, which
// a test suite links on purpose; an application that links Kiv::ui does not get these.
//
//   void SetUp() override { ui::testing::resetToolkit(); }
//
// Main thread only, between tests: views, timers and observers that are still alive keep
// pointing into the old state.

namespace ui::testing {

// Drops every pending item of the main queue (and work posted from other threads) and sets its
// virtual clock back to 0.
void resetMainQueue();
// Drops every registration of the default notification centre.
void resetNotificationCenter();
// The device back to portrait, not generating orientation notifications.
void resetDevice();
// Drops every constraint and every view's layout state held by the layout engine.
void resetLayoutEngine();
// The on-screen keyboard hidden with a zero frame, posting nothing.
void resetKeyboard();

// All of the above.
void resetToolkit();

}  // namespace ui::testing
