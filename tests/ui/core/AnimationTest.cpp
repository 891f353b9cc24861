/*
 * Tests View::animate against the main queue's own clock, which moves only when a test calls
 * runFor. Setters inside a block change the model value at once, while the presentation methods
 * work out the value on screen at a given time. Those times are absolute queue times: tests that
 * begin at 0 use plain offsets, and one that has moved on adds to now(). The queue is shared, so
 * the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/core/MainQueue.h"
#include "ui/core/View.h"
#include "ui/testing/StateReset.h"

namespace {

using ui::AnimationOptions;
using ui::Rect;
using ui::View;

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::resetMainQueue(); }
  void TearDown() override { ui::testing::resetMainQueue(); }
  ui::MainQueue& q = ui::MainQueue::main();
};

TEST_F(AnimationTest, ModelValuesChangeAtOnceAndTheCompletionRunsAfterDelayPlusDuration) {
  auto v = View::create();
  std::vector<double> finishedAt;
  View::animate(0.4, 0.1, AnimationOptions::none, [&] { v->setAlpha(0.2); },
                [&](bool finished) {
                  EXPECT_TRUE(finished);
                  finishedAt.push_back(q.now());
                });
  EXPECT_DOUBLE_EQ(v->alpha(), 0.2);
  EXPECT_FALSE(View::isInsideAnimationBlock());
  // The completion is due at 0.1 + 0.4 = 0.5, so stopping at 0.49 must not run it yet.
  q.runFor(0.49);
  EXPECT_TRUE(finishedAt.empty());
  q.runFor(0.01);
  EXPECT_EQ(finishedAt, std::vector<double>{0.5});
}

TEST_F(AnimationTest, ACompletionCapturingWeaklyNeverTouchesAReleasedView) {
  auto v = View::create();
  int touched = 0;
  // The animation block may capture `v` by reference because it runs before animate returns. The
  // completion runs later, so weakly wraps it and skips the call once the view is gone.
  View::animate(1.0, [&] { v->setAlpha(0); }, ui::weakly(v, [&](View& view, bool) {
                  view.removeFromSuperview();
                  ++touched;
                }));
  std::weak_ptr<View> weak = v;
  v.reset();
  EXPECT_TRUE(weak.expired());  // the pending completion does not keep it alive
  q.runFor(2);
  EXPECT_EQ(touched, 0);
}

TEST_F(AnimationTest, PresentationValuesFollowTheCurve) {
  auto v = View::create();
  v->setFrame({0, 0, 0, 100});
  View::animate(1.0, 0, AnimationOptions::curveLinear, [&] {
    v->setFrame({0, 0, 200, 100});
    v->setAlpha(0);
  });
  EXPECT_EQ(v->frame(), Rect(0, 0, 200, 100));
  // A quarter of the way from width 0 to 200 is 50; alpha has likewise gone from 1 to 0.75.
  EXPECT_TRUE(ui::nearlyEqual(v->presentationFrame(0.25), Rect(0, 0, 50, 100)));
  EXPECT_NEAR(v->presentationAlpha(0.25), 0.75, 1e-9);
  EXPECT_EQ(v->presentationBounds(0.5).size.width, 100);
  EXPECT_TRUE(v->hasRunningAnimation(0.99));
  EXPECT_EQ(v->presentationFrame(1.0), v->frame());
  // The end time no longer counts as running, and the value there is the model value itself.
  EXPECT_FALSE(v->hasRunningAnimation(1.0));

  // The default curve eases in and out: slow at both ends, symmetric about the middle.
  q.runFor(1.0);
  const double t0 = q.now();
  View::animate(1.0, [&] { v->setFrame({0, 0, 0, 100}); });
  // The width shrinks from 200 to 0, so this is the distance covered in the first tenth; `late` is
  // the distance still left at nine tenths. A linear curve would cover 20, and easing must stay
  // below 10.
  const double early = 200 - v->presentationFrame(t0 + 0.1).width();
  const double late = v->presentationFrame(t0 + 0.9).width();
  EXPECT_LT(early, 200 * 0.1 / 2);
  EXPECT_NEAR(early, late, 1e-6);
  EXPECT_NEAR(v->presentationFrame(t0 + 0.5).width(), 100, 1e-6);
}

TEST_F(AnimationTest, DelayHoldsTheStartValue) {
  auto v = View::create();
  View::animate(1.0, 0.5, AnimationOptions::curveLinear, [&] { v->setAlpha(0); });
  EXPECT_EQ(v->presentationAlpha(0.4), 1.0);
  // With the delay of 0.5, time 1.0 is half a second into the animation.
  EXPECT_NEAR(v->presentationAlpha(1.0), 0.5, 1e-9);
}

TEST_F(AnimationTest, SpringCurves) {
  auto critical = View::create(), bouncy = View::create();
  // The third argument is the damping: 1.0 approaches the target without passing it, 0.2 swings
  // beyond it.
  View::animate(1.0, 0, 1.0, 0, AnimationOptions::layoutSubviews, [&] { critical->setFrame({0, 0, 100, 0}); });
  View::animate(1.0, 0, 0.2, 0, AnimationOptions::none, [&] { bouncy->setFrame({0, 0, 100, 0}); });
  double previous = 0, overshoot = 0;
  for (int i = 1; i < 100; ++i) {
    const double w = critical->presentationFrame(i / 100.0).width();
    EXPECT_GE(w, previous) << "a critically damped spring never turns back";
    EXPECT_LE(w, 100 + 1e-9);
    previous = w;
    overshoot = std::max(overshoot, bouncy->presentationFrame(i / 100.0).width() - 100);
  }
  EXPECT_GT(previous, 99.5);  // all but settled at the end
  EXPECT_GT(overshoot, 10);
  // The spring is only close to 100 just before the end, yet at the end time the value is exactly
  // the target.
  EXPECT_EQ(critical->presentationFrame(1.0).width(), 100);
}

TEST_F(AnimationTest, ANewAnimationStartsFromTheCurrentPresentationValue) {
  auto v = View::create();
  View::animate(1.0, 0, AnimationOptions::curveLinear, [&] { v->setFrame({0, 0, 100, 0}); });
  q.runFor(0.5);  // half way: 50 on screen
  View::animate(1.0, 0, AnimationOptions::curveLinear, [&] { v->setFrame({0, 0, 0, 0}); });
  EXPECT_NEAR(v->presentationFrame(0.5).width(), 50, 1e-9);
  // Half way from 50 to 0. Starting from the old model value of 100 would give 50 here.
  EXPECT_NEAR(v->presentationFrame(1.0).width(), 25, 1e-9);
}

TEST_F(AnimationTest, SetOutsideABlockJumps) {
  auto v = View::create();
  View::animate(1.0, [&] { v->setAlpha(0); });
  v->setAlpha(0.5);
  // A plain set drops the running animation, so the screen shows the new value immediately.
  EXPECT_EQ(v->presentationAlpha(0.5), 0.5);
}

class HalfWidthChild : public View {
 public:
  std::shared_ptr<View> child = View::create();
  HalfWidthChild() = default;
  // Writes the child's frame during layout, so whether the child animates depends on whether
  // layout runs inside an animation block.
  void layoutSubviews() override { child->setFrame({0, 0, bounds().width() / 2, 10}); }
};

TEST_F(AnimationTest, LayoutInsideABlockAnimatesTheFramesItWrites) {
  auto parent = std::make_shared<HalfWidthChild>();
  parent->addSubview(parent->child);
  parent->layoutIfNeeded();
  View::animate(1.0, 0, 1.0, 0, AnimationOptions::layoutSubviews, [&] { parent->setFrame({0, 0, 200, 10}); });
  EXPECT_EQ(parent->child->frame().width(), 100);  // the option laid out at the end of the block
  const double midParent = parent->presentationFrame(0.3).width();
  EXPECT_GT(midParent, 0);
  EXPECT_LT(midParent, 200);
  // Parent and child share one timing, so the child is half the parent's width throughout the
  // movement, not just at its end.
  EXPECT_NEAR(parent->child->presentationFrame(0.3).width(), midParent / 2, 1e-9);

  // Nested blocks, with an explicit layoutIfNeeded: each change takes the innermost timing.
  View::animate(2.0, 0, AnimationOptions::curveLinear, [&] {
    parent->setFrame({0, 0, 100, 10});
    View::animate(1.0, 0, AnimationOptions::curveLinear, [&] { parent->setAlpha(0); });
    // Runs after the inner block has closed, so the child's frame takes the outer two seconds.
    parent->layoutIfNeeded();
  });
  // The inner second gives 0.5 here; the outer timing would give 0.75. The child still moving at
  // 1.5 shows that it uses the longer one.
  EXPECT_NEAR(parent->presentationAlpha(0.5), 0.5, 1e-9);
  EXPECT_FALSE(parent->child->hasRunningAnimation(2.0));
  EXPECT_TRUE(parent->child->hasRunningAnimation(1.5));
}

}  // namespace
