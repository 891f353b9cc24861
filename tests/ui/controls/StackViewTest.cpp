/*
 * Pins how StackView turns its arranged subviews into frames. The fixture lays out a row of four
 * fixed-size boxes, and its later tests change visibility, width or membership and lay out again;
 * a separate table test covers distributions, alignments and both axes. The stack reads each box's
 * intrinsic size and writes the result into the box's frame, so the tests keep their own pointers
 * to the boxes and compare frames afterwards. Expected frames are in the stack's own coordinates.
 */
#include "ui/controls/StackView.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

class Box : public View {
 public:
  explicit Box(Size size) : size_(size) {}
  Size intrinsicContentSize() const override { return size_; }

 private:
  Size size_;
};

std::shared_ptr<Box> box(double w, double h) { return std::make_shared<Box>(Size{w, h}); }

std::vector<Rect> frames(const std::vector<std::shared_ptr<Box>>& boxes) {
  std::vector<Rect> out;
  for (const auto& b : boxes) out.push_back(b->frame());
  return out;
}

// A row of four 40 x 40 buttons, equal spacing, as in the participant rows.
class StackViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) boxes.push_back(box(40, 40));
    stack = StackView::create({boxes.begin(), boxes.end()});
    stack->setDistribution(StackDistribution::equalSpacing);
    stack->setSpacing(10);
    // The origin is deliberately not zero: the expected frames still start at x 0, so a layout
    // that mixed in the stack's position would fail.
    stack->setFrame({100, 15, 250, 40});
    stack->layoutIfNeeded();
  }
  std::vector<std::shared_ptr<Box>> boxes;
  std::shared_ptr<StackView> stack;
};

TEST_F(StackViewTest, EqualSpacingDividesTheRestBetweenTheGaps) {
  // 250 - 4 x 40 = 90 over three gaps.
  EXPECT_EQ(frames(boxes), (std::vector<Rect>{{0, 0, 40, 40}, {70, 0, 40, 40}, {140, 0, 40, 40}, {210, 0, 40, 40}}));
}

TEST_F(StackViewTest, HiddenViewLeavesAndTheRestSpreadOut) {
  boxes[2]->setHidden(true);
  // Marked by hand, so the test does not depend on setHidden asking for a new layout.
  stack->setNeedsLayout();
  stack->layoutIfNeeded();
  // 250 - 3 x 40 = 130 over two gaps.
  EXPECT_EQ(boxes[0]->frame(), (Rect{0, 0, 40, 40}));
  // Each gap is 65: 0 + 40 + 65 = 105, then 105 + 40 + 65 = 210 for the last box.
  EXPECT_EQ(boxes[1]->frame(), (Rect{105, 0, 40, 40}));
  EXPECT_EQ(boxes[3]->frame(), (Rect{210, 0, 40, 40}));
  EXPECT_EQ(stack->arrangement(stack->bounds()).size(), 3u);
  EXPECT_EQ(stack->arrangedSubviews().size(), 4u);  // still arranged, just not shown
}

TEST_F(StackViewTest, TooNarrowShrinksInProportionAndKeepsTheMinimumGap) {
  // The row wants 4 x 40 + 3 x 10 = 190, so at 130 the spacing acts as a floor and the boxes give
  // up the missing 60.
  stack->setFrame({0, 0, 130, 40});
  stack->layoutIfNeeded();
  // (130 - 3 x 10) / 4 = 25 each.
  EXPECT_EQ(frames(boxes), (std::vector<Rect>{{0, 0, 25, 40}, {35, 0, 25, 40}, {70, 0, 25, 40}, {105, 0, 25, 40}}));
}

TEST_F(StackViewTest, RemovedViewsLeaveTheArrangement) {
  stack->removeArrangedSubview(boxes[0].get());
  EXPECT_EQ(boxes[0]->superview(), stack);  // still a subview
  boxes[1]->removeFromSuperview();
  EXPECT_EQ(stack->arrangedSubviews().size(), 2u);
  // Two boxes are left: 40 + 10 + 40 = 90 wide. Leaving the superview also ends a view's
  // arrangement, while removeArrangedSubview alone keeps it as a subview.
  EXPECT_EQ(stack->intrinsicContentSize(), (Size{90, 40}));
}

TEST(StackViewLayout, DistributionsAndAlignments) {
  struct Case {
    const char* name;
    StackAxis axis;
    StackDistribution distribution;
    StackAlignment alignment;
    // For example, fillEqually gives (100 - 5) / 2 = 47.5 each, with the 10-high box centred at
    // (50 - 10) / 2 = 20.
    std::vector<Rect> expected;
  } cases[] = {
      {"fill gives the rest to the last", StackAxis::horizontal, StackDistribution::fill, StackAlignment::fill,
       {{0, 0, 20, 50}, {25, 0, 75, 50}}},
      {"fill equally", StackAxis::horizontal, StackDistribution::fillEqually, StackAlignment::center,
       {{0, 20, 47.5, 10}, {52.5, 15, 47.5, 20}}},
      {"vertical, centred across", StackAxis::vertical, StackDistribution::fill, StackAlignment::center,
       {{45, 0, 10, 20}, {40, 25, 20, 25}}},
      {"equal centering", StackAxis::horizontal, StackDistribution::equalCentering, StackAlignment::trailing,
       {{0, 40, 20, 10}, {70, 30, 30, 20}}},
  };
  for (const auto& c : cases) {
    auto a = box(20, 10), b = box(30, 20);
    // With these heights the column needs 20 + 5 + 25 = 50, exactly the stack's height, so fill
    // has nothing left to hand out.
    if (c.axis == StackAxis::vertical) {
      a = box(10, 20);
      b = box(20, 25);
    }
    auto stack = StackView::create({a, b});
    stack->setAxis(c.axis);
    stack->setDistribution(c.distribution);
    stack->setAlignment(c.alignment);
    stack->setSpacing(5);
    stack->setFrame({0, 0, 100, 50});
    stack->layoutSubviews();
    EXPECT_EQ(frames({a, b}), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace ui
