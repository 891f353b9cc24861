/*
 * Checks a Switch's state, the valueChanged events it sends and the position of its thumb over
 * time. Each test gets a new switch whose action counts the events and records the state it saw.
 * Touches go straight to touchBegan and touchEnded, with no window or hit testing in between.
 */
#include "ui/controls/Switch.h"

#include <gtest/gtest.h>

#include "ui/core/MainQueue.h"
#include "ui/testing/StateReset.h"

namespace ui {
namespace {

class SwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::resetMainQueue();
    sw = Switch::create();
    sw->addTarget(owner, "switchAction", ControlEvent::valueChanged, [this](Control&) {
      ++changes;
      lastValue = sw->isOn();
    });
  }
  // Stands for the action's target. Control skips actions whose target is gone, so the fixture
  // must hold it for the events to be counted.
  std::shared_ptr<int> owner = std::make_shared<int>(0);
  std::shared_ptr<Switch> sw;
  int changes = 0;
  bool lastValue = false;
};

TEST_F(SwitchTest, TouchTogglesAndSendsValueChanged) {
  sw->touchBegan({10, 10});
  sw->touchEnded({10, 10});
  EXPECT_TRUE(sw->isOn());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(lastValue);  // the action sees the new value
  sw->touchBegan({10, 10});
  sw->touchEnded({10, 10});
  EXPECT_FALSE(sw->isOn());
  EXPECT_EQ(changes, 2);
}

TEST_F(SwitchTest, SettingFromCodeSendsNothing) {
  sw->setOn(true);
  sw->setOn(false, true);
  sw->setOn(true, true);
  EXPECT_TRUE(sw->isOn());
  EXPECT_EQ(changes, 0);
}

TEST_F(SwitchTest, TouchEndingOutsideOrWhileDisabledChangesNothing) {
  sw->touchBegan({10, 10});
  // The switch is 51 wide, so x 200 is a release outside it.
  sw->touchEnded({200, 10});
  sw->setEnabled(false);
  sw->touchBegan({10, 10});
  sw->touchEnded({10, 10});
  EXPECT_FALSE(sw->isOn());
  EXPECT_EQ(changes, 0);
}

TEST_F(SwitchTest, StandardSizeAndAnimatedThumb) {
  EXPECT_EQ(sw->intrinsicContentSize(), (Size{51, 31}));
  EXPECT_EQ(sw->frame().size, (Size{51, 31}));
  sw->setOn(true, true);
  EXPECT_DOUBLE_EQ(sw->thumbPosition(0), 0);
  EXPECT_DOUBLE_EQ(sw->thumbPosition(Switch::kToggleDuration / 2), 0.5);
  EXPECT_DOUBLE_EQ(sw->thumbPosition(Switch::kToggleDuration), 1);
  // Replaces the animated change above, so even time 0 now reads the off position.
  sw->setOn(false);  // not animated: at its end at once
  EXPECT_DOUBLE_EQ(sw->thumbPosition(0), 0);
}

}  // namespace
}  // namespace ui
