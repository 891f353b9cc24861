/*
 * Checks when a change of device orientation is posted, how raw numbers convert, and what rotating
 * a window does to its size, insets and content. The fixture's observer reads the orientation from
 * the sender of each notification and appends it to posted. The device and the notification centre
 * are shared by the whole process, so both are reset around each test.
 */
#include "ui/core/Device.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/core/NotificationCenter.h"
#include "ui/core/Window.h"
#include "ui/testing/StateReset.h"

namespace {

using ui::Device;
using ui::DeviceOrientation;

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the subscription below, since resetting the centre drops the
    // registrations it holds.
    ui::testing::resetNotificationCenter();
    ui::testing::resetDevice();
    subscription = ui::NotificationCenter::defaultCenter().addObserver(
        observer, ui::UIDeviceOrientationDidChangeNotification, [this](const ui::Notification& n) {
          // The pointer form of any_cast gives null for another type instead of throwing. The
          // stored Device pointer is checked as well, and unknown is recorded if either is null.
          auto* sender = std::any_cast<Device*>(&n.object);
          posted.push_back(sender && *sender ? (*sender)->orientation() : DeviceOrientation::unknown);
        });
  }
  void TearDown() override {
    ui::testing::resetDevice();
    ui::testing::resetNotificationCenter();
  }
  Device& device = Device::current();
  std::shared_ptr<int> observer = std::make_shared<int>();
  // Kept as a member because destroying a subscription ends its registration.
  ui::Subscription subscription;
  std::vector<DeviceOrientation> posted;
};

TEST_F(DeviceTest, PostsOnlyWhileGeneratingAndOnlyOnChange) {
  device.setOrientation(DeviceOrientation::landscapeLeft);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(device.orientation(), DeviceOrientation::landscapeLeft);

  // Begins nest: two begins need two ends. The change to portrait posts with two open and
  // landscapeRight with one, while portraitUpsideDown comes after the last end and posts nothing.
  device.beginGeneratingDeviceOrientationNotifications();
  device.beginGeneratingDeviceOrientationNotifications();
  device.setOrientation(DeviceOrientation::landscapeLeft);  // no change
  device.setOrientation(DeviceOrientation::portrait);
  device.endGeneratingDeviceOrientationNotifications();
  device.setOrientation(DeviceOrientation::landscapeRight);  // one begin still counts
  device.endGeneratingDeviceOrientationNotifications();
  device.endGeneratingDeviceOrientationNotifications();  // unmatched: ignored
  device.setOrientation(DeviceOrientation::portraitUpsideDown);
  EXPECT_EQ(posted, (std::vector<DeviceOrientation>{DeviceOrientation::portrait, DeviceOrientation::landscapeRight}));
  EXPECT_FALSE(device.isGeneratingDeviceOrientationNotifications());
}

TEST_F(DeviceTest, RawValues) {
  EXPECT_EQ(ui::deviceOrientationFromRaw(3), DeviceOrientation::landscapeLeft);
  EXPECT_EQ(ui::deviceOrientationFromRaw(0), DeviceOrientation::unknown);
  // A number out of range gives no value at all, which keeps it apart from unknown, itself the
  // valid result for 0.
  EXPECT_EQ(ui::deviceOrientationFromRaw(5), std::nullopt);
  EXPECT_EQ(ui::deviceOrientationFromRaw(-1), std::nullopt);
}

TEST_F(DeviceTest, RotatingTheWindowSwapsTheSizeMovesTheInsetsAndResizesContent) {
  auto window = ui::Window::create({390, 844}, {47, 0, 34, 0});
  auto content = ui::View::create();
  content->setFrame(window->bounds());
  content->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
  window->addSubview(content);
  device.beginGeneratingDeviceOrientationNotifications();

  window->rotate(true);
  EXPECT_EQ(window->frame().size, (ui::Size{844, 390}));
  // The 47 at the top moves to both sides, the top becomes 0 and the bottom goes from 34 to 21.
  EXPECT_EQ(window->windowSafeAreaInsets(), (ui::EdgeInsets{0, 47, 21, 47}));
  EXPECT_EQ(content->frame(), ui::Rect(0, 0, 844, 390));
  EXPECT_EQ(content->safeAreaInsets(), (ui::EdgeInsets{0, 47, 21, 47}));
  EXPECT_TRUE(window->isLandscape());

  window->rotate(false);
  EXPECT_EQ(window->frame().size, (ui::Size{390, 844}));
  // Turning back has to restore the 34 at the bottom, so the portrait insets must survive the
  // rotation.
  EXPECT_EQ(window->windowSafeAreaInsets(), (ui::EdgeInsets{47, 0, 34, 0}));
  EXPECT_EQ(posted, (std::vector<DeviceOrientation>{DeviceOrientation::landscapeLeft, DeviceOrientation::portrait}));
}

}  // namespace
