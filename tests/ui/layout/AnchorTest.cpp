/*
 * Checks that the anchor helper turns optional edge anchors, paddings and sizes into active
 * constraints, by laying out views in a 375 by 812 window. Each test adds views, calls the helper,
 * runs a layout pass and then compares frames and broken flags. The layout engine is shared, so it
 * is reset before each test.
 */
#include "kit/common/Anchor.h"

#include <gtest/gtest.h>

#include "ui/core/Window.h"
#include "ui/layout/LayoutEngine.h"
#include "ui/testing/StateReset.h"

namespace kiv {
namespace {

class AnchorTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::resetLayoutEngine(); }
  std::shared_ptr<ui::Window> window = ui::Window::create({375, 812}, {44, 0, 34, 0});
  std::shared_ptr<ui::View> addCovering() {
    auto view = ui::View::create();
    view->setFrame(window->bounds());
    window->addSubview(view);
    return view;
  }
};

TEST_F(AnchorTest, PinsEdgesWithPaddingsAndOptionalInsets) {
  struct Case {
    bool enableInsets;
    ui::Rect expected;
  };
  // Paddings are top 1, left 2, bottom 3, right 4. Without insets the size is 375 - 2 - 4 = 369 by
  // 812 - 1 - 3 = 808; with them the top gains 44 and the bottom 34, so y becomes 45.
  for (const Case& c : {Case{false, {2, 1, 369, 808}}, Case{true, {2, 45, 369, 812 - 45 - 37}}}) {
    auto view = addCovering();
    auto made = anchor(*view, window->topAnchor(), window->leftAnchor(), window->bottomAnchor(), window->rightAnchor(),
                       1, 2, 3, 4, 0, 0, c.enableInsets);
    window->layoutIfNeeded();
    EXPECT_FALSE(view->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(view->frame(), c.expected) << "insets " << c.enableInsets;
    EXPECT_EQ(made.all().size(), 4u);
    EXPECT_FALSE(made.width || made.height);
    ui::Constraint::deactivate(made.all());
    view->removeFromSuperview();
  }
}

TEST_F(AnchorTest, MakesOnlyWhatIsGivenInTheStatedOrder) {
  auto view = addCovering();
  auto made = anchor(*view, window->topAnchor(), std::nullopt, std::nullopt, window->rightAnchor(), 5, 0, 0, 10, 60, 60);
  ASSERT_TRUE(made.top && made.right && made.width && made.height);
  EXPECT_FALSE(made.left || made.bottom);
  // Height precedes width in this list, although the call takes the width first.
  EXPECT_EQ(made.all(), (std::vector{made.top, made.right, made.height, made.width}));
  for (const auto& c : made.all()) EXPECT_TRUE(c->isActive());
  window->layoutIfNeeded();
  EXPECT_EQ(view->frame(), ui::Rect(305, 5, 60, 60));
}

TEST_F(AnchorTest, SizesComeAfterTheEdgesSoTheyBreakFirst) {
  // A label pinned left and right with a width it cannot have, and a switch pinned top and
  // bottom with a height it cannot have: the sizes, activated last, give way.
  auto row = ui::View::create();
  row->setFrame({0, 0, 375, 70});
  window->addSubview(row);
  auto label = ui::View::create();
  auto toggle = ui::View::create();
  row->addSubview(label);
  row->addSubview(toggle);
  auto wide = anchor(*label, row->topAnchor(), row->leftAnchor(), std::nullopt, row->rightAnchor(), 0, 10, 0, 10, 1e6, 20);
  auto tall = anchor(*toggle, row->topAnchor(), std::nullopt, row->bottomAnchor(), row->rightAnchor(), 20, 0, 0, 20, 40, 40);
  window->layoutIfNeeded();
  EXPECT_TRUE(wide.width->isBroken());
  EXPECT_FALSE(wide.left->isBroken() || wide.right->isBroken() || wide.height->isBroken());
  EXPECT_TRUE(tall.height->isBroken());
  // The edges win: 375 - 10 - 10 = 355 replaces the width 1e6, and the 50 points between top 20
  // and the row's bottom at 70 replace the height 40.
  EXPECT_EQ(label->frame(), ui::Rect(10, 0, 355, 20));
  EXPECT_EQ(toggle->frame(), ui::Rect(315, 20, 40, 50));
}

}  // namespace
}  // namespace kiv
