/*
 * Checks a scroll view 300 wide and 500 high over content 2000 high, built afresh in SetUp.
 * Offsets run from minus the top inset up to content height plus bottom inset minus 500, and the
 * tests move them by setting the offset, by scrollBy or by touches sent through a window. The
 * offset reads as its target at once, while presentationBounds gives the position shown at a given
 * time.
 */
#include "ui/table/ScrollView.h"

#include <gtest/gtest.h>

#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"
#include "ui/testing/StateReset.h"
#include "ui/testing/Touch.h"

namespace ui {
namespace {

class ScrollViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::resetMainQueue();
    scroll = ScrollView::create();
    scroll->setFrame({0, 0, 300, 500});
    scroll->setContentSize({300, 2000});
  }
  std::shared_ptr<ScrollView> scroll;
};

TEST_F(ScrollViewTest, RestingRangeFollowsContentAndInsets) {
  struct Case {
    double contentHeight;
    EdgeInsets inset;
    double minY, maxY;
  };
  // The upper end does not fall below the lower one: 2000 + 30 - 500 gives 1530, while 100 - 500 =
  // -400 gives way to -20.
  const Case cases[] = {
      {2000, {}, 0, 1500},
      {2000, {20, 0, 30, 0}, -20, 1530},
      {100, {}, 0, 0},           // shorter than the view: no scrolling
      {100, {20, 0, 0, 0}, -20, -20},
      {480, {0, 0, 40, 0}, 0, 20},  // only the bottom inset makes it scroll
  };
  for (const auto& c : cases) {
    scroll->setContentSize({300, c.contentHeight});
    scroll->setContentInset(c.inset);
    EXPECT_EQ(scroll->minContentOffset().y, c.minY) << c.contentHeight << " " << c.inset;
    EXPECT_EQ(scroll->maxContentOffset().y, c.maxY) << c.contentHeight << " " << c.inset;
    EXPECT_EQ(scroll->minContentOffset().x, -c.inset.left);
  }
}

TEST_F(ScrollViewTest, ScrollingByAFingerStopsAtBothEnds) {
  scroll->scrollBy(0, -400);  // finger moves up: content scrolls down
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 400}));
  scroll->scrollBy(0, -5000);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 1500}));
  scroll->scrollBy(0, 5000);
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
  scroll->scrollBy(-50, 0);  // content as wide as the view does not move sideways
  EXPECT_EQ(scroll->contentOffset().x, 0);
  scroll->setScrollEnabled(false);
  scroll->scrollBy(0, -100);
  EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ScrollViewTest, InsetChangeAtRestKeepsTheTopInView) {
  // Offset 0 is the top end here, so it follows that end to -20; staying at 0 would leave the
  // content's top under the inset.
  scroll->setContentInset({20, 0, 0, 0});
  EXPECT_EQ(scroll->contentOffset().y, -20);
  scroll->setContentOffset({0, 300});
  scroll->setContentInset({40, 0, 0, 0});  // not at rest: the offset stays
  EXPECT_EQ(scroll->contentOffset().y, 300);
}

TEST_F(ScrollViewTest, AnimatedOffsetIsSetAtOnceAndShownMoving) {
  scroll->setContentOffset({0, 600}, true);
  EXPECT_EQ(scroll->contentOffset().y, 600);
  const double midway = scroll->presentationBounds(now() + 0.15).y();
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 600);
  MainQueue::main().runFor(0.3);
  EXPECT_FALSE(scroll->hasRunningAnimation(now()));
  EXPECT_EQ(scroll->presentationBounds(now()).y(), 600);
}

TEST_F(ScrollViewTest, DragScrollsWithTheFingerWithinTheRange) {
  auto window = Window::create({300, 500}, {});
  window->addSubview(scroll);
  // The finger travels 200 up and the offset gains exactly 200; the next drag, 300 down, would
  // reach -100 and stops at 0.
  testing::drag(window, {150, 450}, {150, 250});
  EXPECT_EQ(scroll->contentOffset().y, 200);
  testing::drag(window, {150, 100}, {150, 400});  // past the top
  EXPECT_EQ(scroll->contentOffset().y, 0);
}

}  // namespace
}  // namespace ui
