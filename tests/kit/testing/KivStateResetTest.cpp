// The resets of the process-wide state: reachable only through the testing library, and each one
// puts its piece back as a fresh process has it.
#include "kit/testing/KivStateReset.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "kit/settings/KivResources.h"
#include "kit/settings/KivSetting.h"
#include "ui/controls/Keyboard.h"
#include "ui/core/Device.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/View.h"
#include "ui/layout/Constraint.h"
#include "ui/layout/LayoutAnchor.h"
#include "ui/layout/LayoutEngine.h"

namespace kiv {
namespace {

// An application links Kiv::uikit, whose headers must not offer a way to wipe the kit's state.
template <class T>
concept ResettableByAnyone = requires(T& t) { t.reset(); } || requires(T& t) { t.resetForTesting(); };
// The concept holds if either call compiles on an object from here. A private member does not
// satisfy it, so a class may keep a reset for its testing library, but making one public stops the
// build.
static_assert(!ResettableByAnyone<ui::MainQueue>);
static_assert(!ResettableByAnyone<ui::NotificationCenter>);
static_assert(!ResettableByAnyone<ui::Device>);
static_assert(!ResettableByAnyone<ui::LayoutEngine>);
static_assert(!ResettableByAnyone<ui::Keyboard>);
static_assert(!ResettableByAnyone<KivSetting>);

class KivStateResetTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends the test early, so state left half changed does not reach the
  // next test.
  void TearDown() override { testing::resetSharedState(); }
};

TEST_F(KivStateResetTest, ResetSharedStatePutsEveryPieceBack) {
  auto& queue = ui::MainQueue::main();
  bool ran = false;
  queue.asyncAfter(1, [&] { ran = true; });
  // Stops halfway to the task's due time of 1, so there is both a moved clock and a pending task
  // to reset.
  queue.runFor(0.5);

  auto& center = ui::NotificationCenter::defaultCenter();
  auto observer = std::make_shared<int>(0);
  auto subscription = center.addObserver(observer, "KivStateResetTest", [](const ui::Notification&) {});

  auto& device = ui::Device::current();
  device.beginGeneratingDeviceOrientationNotifications();
  device.setOrientation(ui::DeviceOrientation::landscapeLeft);

  auto parent = ui::View::create();
  auto child = ui::View::create();
  parent->addSubview(child);
  child->setTranslatesAutoresizingMaskIntoConstraints(false);
  child->widthAnchor().constraintEqualToConstant(10)->setActive(true);
  // The views stay alive to the end of the test, so a later count of zero comes from the reset and
  // not from their destruction.
  ASSERT_GT(ui::LayoutEngine::shared().activeConstraintCount(), 0u);

  ui::Keyboard::shared().show({390, 844});

  auto& settings = KivSetting::shared();
  settings.updateRoomMode("lecture");
  settings.updateUserRole(true);
  settings.connectionEstablishSuccess(true);
  setResourceDirectory("/nonexistent");
  // Shows that the directory setting took effect; otherwise finding the bundle after the reset
  // would prove nothing.
  ASSERT_FALSE(resolvedBundlePath());

  testing::resetSharedState();

  EXPECT_EQ(queue.now(), 0);
  EXPECT_EQ(queue.pendingCount(), 0u);
  // Runs past the old due time of 1, where a surviving task would fire. The clock is checked
  // before this, since running moves it.
  queue.runFor(2);
  EXPECT_FALSE(ran);
  // The observer is still held here, so only the reset can have removed its registration.
  EXPECT_EQ(center.registrationCount(observer), 0u);
  EXPECT_EQ(device.orientation(), ui::DeviceOrientation::portrait);
  EXPECT_FALSE(device.isGeneratingDeviceOrientationNotifications());
  EXPECT_EQ(ui::LayoutEngine::shared().activeConstraintCount(), 0u);
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
  EXPECT_EQ(settings.roomMode, "group");
  EXPECT_FALSE(settings.isModerator);
  EXPECT_FALSE(settings.isConnected);
  EXPECT_TRUE(resolvedBundlePath()) << "the bundle setting is cleared";
}

}  // namespace
}  // namespace kiv
