/*
 * Drives a control through registration, sending and touch tracking, and checks which handlers ran
 * and in what order. Each test gets a fresh 40 by 40 control; listen registers handlers that
 * append their name to sent, which the test then compares with the expected list. Plain shared
 * integers serve as targets, since only their identity and lifetime matter.
 */
#include "ui/controls/Control.h"
#include "tests/ui/core/TwoBases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::Control;
using ui::ControlEvent;

class ControlTest : public ::testing::Test {
 protected:
  std::shared_ptr<Control> control = Control::create();
  std::shared_ptr<int> host = std::make_shared<int>(), kit = std::make_shared<int>();
  std::vector<std::string> sent;

  void SetUp() override { control->setFrame({0, 0, 40, 40}); }
  void listen(const std::shared_ptr<int>& target, const std::string& name, ControlEvent events) {
    // The handler must not capture target: the stored copy would keep it alive, and kit.reset()
    // could no longer end it.
    control->addTarget(target, name, events, [this, name](Control&) { sent.push_back(name); });
  }
};

TEST_F(ControlTest, KeepsOneRegistrationPerTargetActionAndEvents) {
  listen(host, "tap", ControlEvent::touchDown);
  listen(host, "tap", ControlEvent::touchDown);  // the same registration again
  listen(kit, "tap", ControlEvent::touchDown);   // another target: kept side by side
  listen(host, "changed", ControlEvent::valueChanged);
  // Four calls leave three registrations, because the second matches the first in target, name and
  // events. Two of the three listen for touchDown.
  EXPECT_EQ(control->targetCount(), 3u);
  EXPECT_EQ(control->targetCount(ControlEvent::touchDown), 2u);
  control->sendActions(ControlEvent::touchDown);
  EXPECT_EQ(sent, (std::vector<std::string>{"tap", "tap"}));

  control->removeTarget(host, ControlEvent::touchDown);
  EXPECT_TRUE(control->hasTarget(host, "changed"));
  EXPECT_FALSE(control->hasTarget(host, "tap"));
  kit.reset();  // a gone target is skipped and not counted
  EXPECT_EQ(control->targetCount(ControlEvent::touchDown), 0u);
  sent.clear();
  control->sendActions(ControlEvent::touchDown);
  EXPECT_TRUE(sent.empty());
}

// A target that registers through one of its bases is the same target through any other: one
// registration, found and removed by either pointer.
TEST_F(ControlTest, ATargetIsTheObjectWhicheverBaseNamesIt) {
  using First = ui::testing::FirstBase;
  using Second = ui::testing::SecondBase;
  auto both = std::make_shared<ui::testing::TwoBases>();
  const std::shared_ptr<Second> second = both;
  const std::shared_ptr<First> first = both;
  // Guards the premise: with equal addresses, a registry that compares raw pointers would pass
  // too.
  ASSERT_NE(static_cast<const void*>(second.get()), static_cast<const void*>(first.get()));
  control->addTarget(second, "tap", ControlEvent::touchDown, [this](Control&) { sent.push_back("tap"); });
  control->addTarget(first, "tap", ControlEvent::touchDown, [this](Control&) { sent.push_back("again"); });
  EXPECT_EQ(control->targetCount(), 1u);
  EXPECT_TRUE(control->hasTarget(first, "tap"));
  control->removeTarget(first, ControlEvent::touchDown);
  EXPECT_FALSE(control->hasTarget(second, "tap"));
  control->sendActions(ControlEvent::touchDown);
  EXPECT_TRUE(sent.empty());
}

TEST_F(ControlTest, TracksATouch) {
  listen(host, "down", ControlEvent::touchDown);
  listen(host, "inside", ControlEvent::touchUpInside);
  listen(host, "outside", ControlEvent::touchUpOutside);
  listen(host, "cancel", ControlEvent::touchCancel);
  struct Case {
    bool enabled;
    // Used for both the move and the lift. {60, 20} lies 20 past the control's right edge, so that
    // lift counts as outside.
    ui::Point end;
    bool cancel;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {true, {20, 20}, false, {"down", "inside"}},
      {true, {60, 20}, false, {"down", "outside"}},
      {true, {20, 20}, true, {"down", "cancel"}},
      {false, {20, 20}, false, {}},
  };
  // The rows share one control, and the state check after the loop relies on the disabled row
  // coming last.
  for (const auto& c : cases) {
    sent.clear();
    control->setEnabled(c.enabled);
    control->touchBegan({10, 10});
    EXPECT_EQ(control->isHighlighted(), c.enabled);
    control->touchMoved(c.end);
    if (c.cancel)
      control->touchCancelled();
    else
      control->touchEnded(c.end);
    EXPECT_EQ(sent, c.expected);
    EXPECT_FALSE(control->isHighlighted());
  }
  EXPECT_EQ(control->state(), ui::ControlState::disabled);
}

TEST_F(ControlTest, AnActionMayRemoveTargetsOrReleaseTheControl) {
  std::weak_ptr<Control> weak = control;
  control->addTarget(host, "first", ControlEvent::touchDown, [this](Control& c) {
    sent.push_back("first");
    // The handler goes on to use its captures after this call, so the send has to keep a running
    // handler alive once its registration is gone.
    c.removeAllTargets();
    control.reset();
  });
  listen(host, "second", ControlEvent::touchDown);  // registered before the send: still runs
  // The temporary from lock() owns the control until this statement ends. It becomes the last
  // owner when "first" resets the fixture's pointer, so "second" still runs and the control is
  // gone by the next line.
  weak.lock()->sendActions(ControlEvent::touchDown);
  EXPECT_EQ(sent, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(weak.expired());
}

}  // namespace
