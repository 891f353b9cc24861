/*
 * Checks when the spinner is visible across start and stop, and which rotation angle it reports
 * for a given main-queue time. The queue is reset before each test, so times count from a known
 * start.
 */
#include "ui/controls/ActivityIndicator.h"

#include <gtest/gtest.h>

#include <numbers>

#include "ui/core/MainQueue.h"
#include "ui/testing/StateReset.h"

namespace ui {
namespace {

class ActivityIndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::resetMainQueue(); }
};

TEST_F(ActivityIndicatorTest, HiddenWhenStoppedUnlessToldOtherwise) {
  auto spinner = ActivityIndicator::create();
  EXPECT_TRUE(spinner->isHidden());
  spinner->startAnimating();
  EXPECT_FALSE(spinner->isHidden());
  EXPECT_TRUE(spinner->isAnimating());
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
  spinner->setHidesWhenStopped(false);
  spinner->setHidden(false);
  spinner->startAnimating();
  spinner->stopAnimating();
  EXPECT_FALSE(spinner->isHidden());
}

TEST_F(ActivityIndicatorTest, TurnsOnceASecondInTwelveSteps) {
  auto spinner = ActivityIndicator::create();
  MainQueue::main().runFor(2.0);
  spinner->startAnimating();
  const double step = 2 * std::numbers::pi / 12;
  // The angle jumps by a twelfth of a turn and holds in between: 0.05 s is still step 0, 0.5 s is
  // step 6, and at 1.0 s it is back to 0.
  struct Case {
    double after, angle;
  } cases[] = {{0, 0}, {0.05, 0}, {1.0 / 12, step}, {0.5, 6 * step}, {1.0, 0}, {1.25, 3 * step}};
  for (const auto& c : cases) EXPECT_NEAR(spinner->angleAt(2.0 + c.after), c.angle, 1e-9) << c.after;
  spinner->stopAnimating();
  EXPECT_EQ(spinner->angleAt(2.5), 0);
}

}  // namespace
}  // namespace ui
