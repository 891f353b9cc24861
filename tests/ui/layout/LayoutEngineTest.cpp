/*
 * Exercises the constraint solver from outside: tests build small view trees in one window,
 * activate constraints, run a layout pass and compare the resulting frames with hand-computed or
 * freshly solved ones. All constraints go through one shared engine, so state is reset before each
 * test and again between the cases of table-driven and random tests. Activation order is part of
 * the input, since of two conflicting required constraints the later one breaks. Later tests
 * change the tree while frames are being written, and the random ones check that an edited layout
 * ends where a new layout with the same values does.
 */
#include "ui/layout/LayoutEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <utility>

#include "ui/core/Log.h"
#include "ui/core/View.h"
#include "ui/core/Window.h"
#include "ui/layout/Constraint.h"
#include "ui/testing/StateReset.h"

namespace ui {
namespace {

using ConstraintPtr = std::shared_ptr<Constraint>;

class LayoutEngineTest : public ::testing::Test {
 protected:
  // Runs after the fixture's members are built, so the window already exists when the engine is
  // reset, and the constraints of a test are activated after that.
  void SetUp() override { ui::testing::resetLayoutEngine(); }

  // A subview with a starting frame; constrained views have translates turned off.
  static std::shared_ptr<View> add(View& parent, Rect frame = {}, bool constrained = true) {
    auto view = View::create();
    view->setFrame(frame);
    view->setTranslatesAutoresizingMaskIntoConstraints(!constrained);
    parent.addSubview(view);
    return view;
  }
  void layout() { window->layoutIfNeeded(); }

  // Insets are given as top, left, bottom, right, so the safe area spans y 44 to 778 over the full
  // width.
  std::shared_ptr<Window> window = Window::create({375, 812}, {44, 0, 34, 0});
};

TEST_F(LayoutEngineTest, TypicalPinsGiveTheExpectedFrames) {
  struct Case {
    const char* name;
    // A function instead of ready constraints, because each case gets a new child and box and the
    // anchors must belong to those views.
    std::function<std::vector<ConstraintPtr>(View& child, View& box)> constraints;
    Rect expected;
  };
  const Case cases[] = {
      {"edges with paddings",
       [](View& c, View& b) {
         // Insets from the bottom and right need negative constants, since the child's edge equals
         // the box's edge plus the constant. In the 300 by 200 box this leaves 300 - 20 - 20 = 260
         // by 200 - 10 - 10 = 180.
         return std::vector{c.topAnchor().constraintEqualTo(b.topAnchor(), 10),
                            c.leftAnchor().constraintEqualTo(b.leftAnchor(), 20),
                            c.bottomAnchor().constraintEqualTo(b.bottomAnchor(), -10),
                            c.rightAnchor().constraintEqualTo(b.rightAnchor(), -20)};
       },
       {20, 10, 260, 180}},
      {"centred fixed size",
       [](View& c, View& b) {
         // Only centres and sizes are given, so the origin is derived: (300 - 100) / 2 = 100 and
         // (200 - 50) / 2 = 75.
         return std::vector{c.centerXAnchor().constraintEqualTo(b.centerXAnchor()),
                            c.centerYAnchor().constraintEqualTo(b.centerYAnchor()),
                            c.widthAnchor().constraintEqualToConstant(100),
                            c.heightAnchor().constraintEqualToConstant(50)};
       },
       {100, 75, 100, 50}},
      {"leading, trailing and a proportional height",
       [](View& c, View& b) {
         // The height is 0.25 * 200 + 2 = 52, multiplier before constant, and the pinned bottom
         // then puts the top at 200 - 52 = 148.
         return std::vector{c.leadingAnchor().constraintEqualTo(b.leadingAnchor(), 1),
                            c.trailingAnchor().constraintEqualTo(b.trailingAnchor(), -1),
                            c.bottomAnchor().constraintEqualTo(b.bottomAnchor()),
                            c.heightAnchor().constraintEqualTo(b.heightAnchor(), 0.25, 2)};
       },
       {1, 148, 298, 52}},
      {"inequality over an optional wish",
       [](View& c, View& b) {
         // The low-priority wish for 10 yields to the required minimum of 30. The width has bounds
         // only, 40 to 500, and starts at 0 from the empty frame, so it stops at the nearer bound,
         // 40.
         auto wish = c.leftAnchor().constraintEqualTo(b.leftAnchor(), 10);
         wish->setPriority(kPriorityDefaultLow);
         return std::vector{wish, c.leftAnchor().constraintGreaterThanOrEqualTo(b.leftAnchor(), 30),
                            c.topAnchor().constraintEqualTo(b.topAnchor()),
                            c.widthAnchor().constraintLessThanOrEqualToConstant(500),
                            c.widthAnchor().constraintGreaterThanOrEqualToConstant(40),
                            c.heightAnchor().constraintEqualToConstant(5)};
       },
       {30, 0, 40, 5}},
  };
  for (const Case& c : cases) {
    ui::testing::resetLayoutEngine();
    // The box translates its own frame, so the solver takes 300 by 200 as given and the expected
    // frames are relative to the box, not to the window.
    auto box = add(*window, {10, 100, 300, 200}, false);
    auto child = add(*box);
    Constraint::activate(c.constraints(*child, *box));
    layout();
    EXPECT_TRUE(nearlyEqual(child->frame(), c.expected)) << c.name << ": " << child->frame() << "\n"
                                                         << window->describe();
    box->removeFromSuperview();
  }
}

TEST_F(LayoutEngineTest, SafeAreaGuideFollowsTheWindowInsets) {
  auto bar = add(*window);
  auto& safe = window->safeAreaLayoutGuide();
  Constraint::activate({bar->topAnchor().constraintEqualTo(safe.topAnchor(), 1),
                        bar->bottomAnchor().constraintEqualTo(safe.bottomAnchor(), -5),
                        bar->leadingAnchor().constraintEqualTo(safe.leadingAnchor()),
                        bar->widthAnchor().constraintEqualTo(safe.widthAnchor(), 0.5)});
  layout();
  // The top is 44 + 1 = 45, the bottom 812 - 34 - 5 = 773, and the width half of 375.
  EXPECT_EQ(bar->frame(), Rect(0, 45, 187.5, 812 - 34 - 5 - 45));
  EXPECT_EQ(safe.layoutFrame(), Rect(0, 44, 375, 812 - 44 - 34));

  window->setSafeAreaInsets({20, 10, 0, 30});
  layout();
  // No constraint was touched: the new insets alone move the guide. Its width is now 375 - 10 - 30
  // = 335, half of which is 167.5, and with no bottom inset the bar ends at 807.
  EXPECT_EQ(bar->frame(), Rect(10, 21, 167.5, 812 - 5 - 21));
}

TEST_F(LayoutEngineTest, ReplacingAConstraintMovesTheView) {
  auto area = add(*window);
  Constraint::activate({area->leftAnchor().constraintEqualTo(window->leftAnchor()),
                        area->widthAnchor().constraintEqualToConstant(100),
                        area->heightAnchor().constraintEqualToConstant(58)});
  auto bottom = area->bottomAnchor().constraintEqualTo(window->bottomAnchor(), -5);
  bottom->setActive(true);
  layout();
  EXPECT_EQ(area->frame().maxY(), 807);

  // The old bottom pin has to go before the new one is activated. With both required, -5 and -300
  // would contradict each other and the later one, the replacement, would break.
  bottom->setActive(false);
  EXPECT_TRUE(std::none_of(window->constraints().begin(), window->constraints().end(),
                           [&](const ConstraintPtr& c) { return c == bottom; }));
  auto keyboard = area->bottomAnchor().constraintEqualTo(window->bottomAnchor(), -300);
  keyboard->setActive(true);
  EXPECT_FALSE(keyboard->isBroken());
  layout();
  EXPECT_EQ(area->frame(), Rect(0, 812 - 300 - 58, 100, 58));
  // The window is the nearest ancestor that the two views share, the window itself counting as
  // one, so it owns the constraint.
  EXPECT_EQ(keyboard->owner(), window.get());
}

TEST_F(LayoutEngineTest, ConflictingRequiredConstraintBreaksTheLaterOne) {
  log::ScopedLogCapture capture(log::Level::debug);
  // A switch pinned top 20, bottom 0 and height 40 in a 70-point row.
  auto row = add(*window, {0, 100, 375, 70}, false);
  auto toggle = add(*row);
  auto top = toggle->topAnchor().constraintEqualTo(row->topAnchor(), 20);
  auto bottom = toggle->bottomAnchor().constraintEqualTo(row->bottomAnchor(), 0);
  auto height = toggle->heightAnchor().constraintEqualToConstant(40);
  // The height is activated last on purpose. Top 20 and bottom 70 already fix 50 points, so the
  // required 40 is the one that finds no room.
  Constraint::activate({top, bottom, toggle->rightAnchor().constraintEqualTo(row->rightAnchor(), -20),
                        toggle->widthAnchor().constraintEqualToConstant(40), height});
  layout();
  EXPECT_FALSE(top->isBroken());
  EXPECT_FALSE(bottom->isBroken());
  EXPECT_TRUE(height->isBroken());
  // Broken and active are separate states: the constraint stays registered although the solver
  // leaves it unsatisfied.
  EXPECT_TRUE(height->isActive());
  EXPECT_EQ(toggle->frame(), Rect(315, 20, 40, 50));
  // The conflict is reported once, and the message names the constraint that lost.
  EXPECT_EQ(capture.count("Unable to simultaneously satisfy constraints"), 1u);
  EXPECT_TRUE(capture.contains(height->describe()));
}

TEST_F(LayoutEngineTest, OverDeterminedKitLayoutsKeepTheEarlierConstraints) {
  // A table whose bottom is tied to the input area's top while the area's top is 1 below the
  // table's bottom; and a label with left, right and the largest finite width.
  auto table = add(*window, {0, 0, 375, 700});
  auto area = add(*window, {0, 705, 370, 58});
  auto label = add(*window);
  // This asks for the area's top to be one below the table's bottom, while the constraint
  // activated just before it makes the two equal. Both cannot hold, and the later one gives way.
  auto tie = area->topAnchor().constraintEqualTo(table->bottomAnchor(), 1);
  // The largest finite double, unlike infinity, is accepted as a constant, so it reaches the
  // solver and loses there to the left and right pins.
  auto huge = label->widthAnchor().constraintEqualToConstant(std::numeric_limits<double>::max());
  Constraint::activate({table->topAnchor().constraintEqualTo(window->topAnchor(), 1),
                        table->bottomAnchor().constraintEqualTo(area->topAnchor()), tie,
                        area->bottomAnchor().constraintEqualTo(window->bottomAnchor(), -5),
                        area->heightAnchor().constraintEqualToConstant(58),
                        label->leftAnchor().constraintEqualTo(window->leftAnchor(), 10),
                        label->rightAnchor().constraintEqualTo(window->rightAnchor(), -20), huge});
  layout();
  EXPECT_TRUE(tie->isBroken());
  EXPECT_TRUE(huge->isBroken());
  // The area starts at 812 - 5 - 58 = 749 and the table runs from 1 to there, 748 high. The table
  // has no horizontal constraints, so it keeps x 0 and width 375.
  EXPECT_EQ(table->frame(), Rect(0, 1, 375, 812 - 5 - 58 - 1));
  EXPECT_EQ(area->frame().y(), table->frame().maxY());
  EXPECT_EQ(label->frame().x(), 10);
  // Left 10 and right 355 leave 345, untouched by the huge width.
  EXPECT_EQ(label->frame().width(), 345);
}

TEST_F(LayoutEngineTest, PrioritiesGiveWayStrongerFirst) {
  struct Case {
    LayoutPriority first;
    LayoutPriority second;
    bool requiredFloor;
    double expected;
  };
  // width == 100 at `first`, width == 200 at `second`, optionally width >= 150 required.
  const Case cases[] = {
      {750, 250, false, 100}, {250, 750, false, 200}, {999, 1, false, 100}, {750, 250, true, 150}, {250, 750, true, 200},
  };
  for (const Case& c : cases) {
    ui::testing::resetLayoutEngine();
    auto view = add(*window);
    auto a = view->widthAnchor().constraintEqualToConstant(100);
    auto b = view->widthAnchor().constraintEqualToConstant(200);
    a->setPriority(c.first);
    b->setPriority(c.second);
    Constraint::activate({a, b});
    // The floor keeps its default, required priority and is activated after both wishes, so it
    // must win over optional constraints already in place.
    if (c.requiredFloor) view->widthAnchor().constraintGreaterThanOrEqualToConstant(150)->setActive(true);
    layout();
    EXPECT_DOUBLE_EQ(view->frame().width(), c.expected) << c.first << " vs " << c.second << " floor " << c.requiredFloor;
    view->removeFromSuperview();
  }
}

TEST_F(LayoutEngineTest, ConstantEditsAndContainerResizesAreSolvedAgain) {
  auto box = add(*window, {0, 0, 300, 600}, false);
  std::vector<std::shared_ptr<View>> stack;
  std::vector<ConstraintPtr> heights;
  for (int i = 0; i < 3; ++i) {
    auto view = add(*box);
    // The first view hangs from the box and each later one from the view above it, so a height
    // change has to travel down the whole chain.
    auto top = i == 0 ? view->topAnchor().constraintEqualTo(box->topAnchor(), 8)
                      : view->topAnchor().constraintEqualTo(stack.back()->bottomAnchor(), 8);
    heights.push_back(view->heightAnchor().constraintEqualToConstant(44));
    Constraint::activate({top, view->leftAnchor().constraintEqualTo(box->leftAnchor(), 16),
                          view->widthAnchor().constraintEqualTo(box->widthAnchor(), 1, -32), heights.back()});
    stack.push_back(view);
  }
  layout();
  // Each row takes 44 + 8 = 52 points, so the third starts at 8 + 2 * 52 = 112. The width is 300 -
  // 32 = 268.
  EXPECT_EQ(stack[2]->frame(), Rect(16, 8 + 2 * 52, 268, 44));

  heights[0]->setConstant(100);
  layout();
  EXPECT_EQ(stack[0]->frame().height(), 100);
  // The first row now takes 108 points, which puts the second at 116 and the third at 116 + 52 =
  // 168, though only one constant changed.
  EXPECT_EQ(stack[2]->frame().y(), 8 + 108 + 52);

  // The box's frame is set by code and acts as input to the solver. The rows' widths depend on it,
  // so they must shrink to 200 - 32 = 168 without any constraint being edited.
  box->setFrame({0, 0, 200, 600});
  layout();
  for (const auto& view : stack) EXPECT_EQ(view->frame().width(), 168);
}

TEST_F(LayoutEngineTest, OptionalConstantEditsInPlace) {
  auto view = add(*window);
  auto wish = view->leftAnchor().constraintEqualTo(window->leftAnchor(), 10);
  wish->setPriority(500);
  auto limit = view->leftAnchor().constraintLessThanOrEqualTo(window->leftAnchor(), 100);
  Constraint::activate({wish, limit});
  // The three values go below, above and back below the limit: 50 is met, 150 is cut to 100, and
  // 20 must be reached again, which shows that nothing of the clamped result sticks.
  for (double constant : {50.0, 150.0, 20.0}) {
    wish->setConstant(constant);
    layout();
    EXPECT_EQ(view->frame().x(), std::min(constant, 100.0)) << constant;
  }
  // Both constants change before a single pass. With the limit at 200 the wish for 150 fits and is
  // met exactly.
  limit->setConstant(200);
  wish->setConstant(150);
  layout();
  EXPECT_EQ(view->frame().x(), 150);
}

TEST_F(LayoutEngineTest, FreeAxesKeepTheirCurrentValues) {
  auto view = add(*window, {30, 40, 10, 10});
  Constraint::activate({view->widthAnchor().constraintEqualToConstant(120),
                        view->heightAnchor().constraintEqualToConstant(60)});
  // Nothing constrains the origin, so 30 and 40 come from the starting frame, while both sizes are
  // replaced by the constraints.
  layout();
  EXPECT_EQ(view->frame(), Rect(30, 40, 120, 60));

  // Code moves a constrained view: the free origin stays, the constrained size comes back.
  view->setFrame({70, 80, 5, 5});
  layout();
  EXPECT_EQ(view->frame(), Rect(70, 80, 120, 60));
}

TEST_F(LayoutEngineTest, ViewsThatTranslateTheirFramesAreNotMoved) {
  log::ScopedLogCapture capture(log::Level::debug);
  auto fixed = add(*window, {5, 6, 70, 80}, false);
  // A view that translates its frame has that frame as a fixed input. The required width of 10
  // contradicts the 70 given by code, so the constraint breaks and the view stays.
  auto pin = fixed->widthAnchor().constraintEqualToConstant(10);
  pin->setActive(true);
  layout();
  EXPECT_EQ(fixed->frame(), Rect(5, 6, 70, 80));
  EXPECT_TRUE(pin->isBroken());

  // Switching it to constraint layout lets the constraint apply.
  fixed->setTranslatesAutoresizingMaskIntoConstraints(false);
  layout();
  // The conflict is judged again once the frame stops being fixed input, without deactivating and
  // activating the pin. The axes without constraints keep x 5, y 6 and height 80.
  EXPECT_FALSE(pin->isBroken());
  EXPECT_EQ(fixed->frame(), Rect(5, 6, 10, 80));
}

TEST_F(LayoutEngineTest, AnchorsReadThroughTranslatingAncestors) {
  // A row's subview sits in the row's content view but is pinned to the row's own edges.
  auto row = add(*window, {0, 200, 375, 70}, false);
  auto content = add(*row, {5, 5, 365, 63}, false);
  auto label = add(*content);
  // The anchors belong to a view two levels up, so the solver has to take the content view's
  // offset into account when it writes a frame relative to the content view.
  Constraint::activate({label->topAnchor().constraintEqualTo(row->topAnchor(), 10),
                        label->leftAnchor().constraintEqualTo(row->leftAnchor(), 20),
                        label->bottomAnchor().constraintEqualTo(row->bottomAnchor(), -10),
                        label->widthAnchor().constraintEqualToConstant(120)});
  layout();
  // In row coordinates the label spans x from 20 and y from 10 to 60. Subtracting the content's
  // origin of (5, 5) gives (15, 5) with height 50.
  EXPECT_EQ(label->frame(), Rect(15, 5, 120, 50));

  content->setFrame({10, 0, 355, 70});
  layout();
  // The label has not moved inside the row, but its frame is relative to a content view now at
  // (10, 0): 20 - 10 = 10 and 10 - 0 = 10.
  EXPECT_EQ(label->frame(), Rect(10, 10, 120, 50));
}

TEST_F(LayoutEngineTest, ConstrainedContainersPlaceTheirConstrainedChildren) {
  // Neither view has a frame set by code, so the child's position depends on unknowns solved for
  // its parent in the same pass.
  auto panel = add(*window);
  auto back = add(*panel);
  Constraint::activate({panel->leftAnchor().constraintEqualTo(window->leftAnchor(), 40),
                        panel->topAnchor().constraintEqualTo(window->safeAreaLayoutGuide().topAnchor()),
                        panel->rightAnchor().constraintEqualTo(window->rightAnchor()),
                        panel->bottomAnchor().constraintEqualTo(window->bottomAnchor()),
                        back->rightAnchor().constraintEqualTo(panel->rightAnchor(), -10),
                        back->topAnchor().constraintEqualTo(panel->safeAreaLayoutGuide().topAnchor(), 10),
                        back->widthAnchor().constraintEqualToConstant(30),
                        back->heightAnchor().constraintEqualTo(back->widthAnchor())});
  layout();
  EXPECT_EQ(panel->frame(), Rect(40, 44, 335, 812 - 44));
  // The panel is 375 - 40 = 335 wide, so the child's x is 335 - 10 - 30 = 295. Its height follows
  // its own width anchor.
  EXPECT_EQ(back->frame(), Rect(295, 10, 30, 30));  // the panel is below the unsafe top
  EXPECT_EQ(panel->constraintsAffecting().size(), 6u);  // its four pins and two from its child
}

TEST_F(LayoutEngineTest, LinkingTwoLayoutsJoinsThemAndKeepsWhatWasSolved) {
  log::ScopedLogCapture capture(log::Level::debug);
  auto a = add(*window, {0, 0, 0, 20});
  auto b = add(*window, {0, 0, 0, 20});
  // The two views share no constraint at first and form separate layouts; each starts 20 high, a
  // value left free throughout. The second width on b, 31, contradicts the 30 before it and
  // breaks.
  auto aWidth = a->widthAnchor().constraintEqualToConstant(50);
  auto bBroken = b->widthAnchor().constraintEqualToConstant(31);
  Constraint::activate({a->leftAnchor().constraintEqualTo(window->leftAnchor(), 10), aWidth,
                        b->widthAnchor().constraintEqualToConstant(30), bBroken});
  layout();
  EXPECT_TRUE(bBroken->isBroken());
  aWidth->setActive(false);  // a keeps its solved width
  // The link connects b to an edge of a that rests on a value no longer constrained: with its
  // width constraint gone, a still ends at 10 + 50 = 60, so b must land at 65.
  auto link = b->leftAnchor().constraintEqualTo(a->rightAnchor(), 5);
  link->setActive(true);
  layout();
  EXPECT_FALSE(link->isBroken());
  // Joining the layouts must not revive a broken constraint, nor log its conflict again, as the
  // count of one below confirms.
  EXPECT_TRUE(bBroken->isBroken());
  EXPECT_EQ(a->frame(), Rect(10, 0, 50, 20));
  EXPECT_EQ(b->frame(), Rect(65, 0, 30, 20));
  EXPECT_EQ(capture.count("Unable to simultaneously satisfy constraints"), 1u);
}

TEST_F(LayoutEngineTest, RemovingASubtreeDeactivatesOnlyTheCrossingConstraints) {
  auto panel = add(*window);
  auto inner = add(*panel);
  auto grandchild = add(*inner);
  // Two constraints reach out of the panel's subtree, one from the panel itself and one from two
  // levels down; the other two stay inside it.
  auto panelToWindow = panel->widthAnchor().constraintEqualTo(window->widthAnchor());
  auto grandchildToWindow = grandchild->leftAnchor().constraintEqualTo(window->leftAnchor(), 3);
  auto innerToPanel = inner->leftAnchor().constraintEqualTo(panel->leftAnchor(), 7);
  auto own = grandchild->heightAnchor().constraintEqualToConstant(9);
  Constraint::activate({panelToWindow, grandchildToWindow, innerToPanel, own});
  // Counted with all four active, so the later difference is exactly the two that cross the
  // boundary.
  const size_t before = LayoutEngine::shared().activeConstraintCount();

  panel->removeFromSuperview();
  EXPECT_FALSE(panelToWindow->isActive());
  EXPECT_FALSE(grandchildToWindow->isActive());
  EXPECT_TRUE(innerToPanel->isActive());
  EXPECT_TRUE(own->isActive());
  EXPECT_EQ(LayoutEngine::shared().activeConstraintCount(), before - 2);
  // The detached panel can be laid out as a root of its own. The inner constraints survived the
  // removal, so they still give x 7 and height 9.
  panel->layoutIfNeeded();
  EXPECT_EQ(inner->frame().x(), 7);
  EXPECT_EQ(grandchild->frame().height(), 9);
}

TEST_F(LayoutEngineTest, RemovedAndDestroyedViewsLeaveNoConstraintsBehind) {
  auto keep = add(*window);
  // The lambda limits the lifetime of the removed view: its local reference ends on return, while
  // the constraint is handed out and outlives one of the two views it mentions.
  auto constraint = [&] {
    auto gone = add(*window);
    auto c = keep->topAnchor().constraintEqualTo(gone->bottomAnchor(), 4);
    Constraint::activate({c, gone->heightAnchor().constraintEqualToConstant(10),
                          keep->heightAnchor().constraintEqualToConstant(20)});
    gone->removeFromSuperview();
    return c;
  }();
  EXPECT_FALSE(constraint->isActive());
  constraint->setActive(true);  // its view is gone: ignored
  EXPECT_FALSE(constraint->isActive());
  // The one left is the height of the remaining view. The crossing constraint and the height of
  // the destroyed view are both gone from the engine.
  EXPECT_EQ(LayoutEngine::shared().activeConstraintCount(), 1u);
  layout();
  EXPECT_EQ(keep->frame().height(), 20);
}

TEST_F(LayoutEngineTest, BadValuesAreIgnored) {
  log::ScopedLogCapture capture(log::Level::debug);
  auto view = add(*window);
  auto width = view->widthAnchor().constraintEqualToConstant(50);
  width->setActive(true);
  // Four inputs are refused, each with a log line: a NaN constant, a NaN priority, a change from
  // required to optional while active, and an infinite constant. The first three leave the earlier
  // values in force, so the width stays 50 and required.
  width->setConstant(std::numeric_limits<double>::quiet_NaN());
  width->setPriority(std::numeric_limits<float>::quiet_NaN());
  width->setPriority(10);  // required <-> optional while active
  auto nan = view->heightAnchor().constraintEqualToConstant(std::numeric_limits<double>::infinity());
  nan->setActive(true);
  layout();
  // Activation itself is refused for the infinite constant, which differs from a broken
  // constraint: that one would count as active.
  EXPECT_FALSE(nan->isActive());
  EXPECT_EQ(width->constant(), 50);
  EXPECT_EQ(width->priority(), kPriorityRequired);
  EXPECT_EQ(view->frame().width(), 50);
  EXPECT_GE(capture.count("Ignoring"), 4u);
}

// Counts the frames written to it; optionally drops a sibling when its size changes.
class ProbeView : public View {
 public:
  // Counts calls, not changes, so a write of an unchanged frame is also caught.
  void setFrame(const Rect& frame) override {
    ++writes;
    View::setFrame(frame);
  }
  int writes = 0;
  std::shared_ptr<View> doomedSibling;

 protected:
  void boundsSizeDidChange(Size oldSize) override {
    View::boundsSizeDidChange(oldSize);
    // Runs from inside the engine's pass, when the size written differs from the old one. Removing
    // the sibling takes its constraints out during that pass, and the reset drops what may be the
    // last reference to it.
    if (doomedSibling) {
      doomedSibling->removeFromSuperview();
      doomedSibling.reset();
    }
  }
};

TEST_F(LayoutEngineTest, AnEditWritesOnlyTheFramesItChanges) {
  std::vector<std::shared_ptr<ProbeView>> views;
  std::vector<ConstraintPtr> heights;
  for (int i = 0; i < 4; ++i) {
    auto view = std::make_shared<ProbeView>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(view);
    heights.push_back(view->heightAnchor().constraintEqualToConstant(44));
    // Tops are fixed multiples of 60 from the window instead of a chain, so a height change in one
    // view cannot move the others.
    Constraint::activate({view->topAnchor().constraintEqualTo(window->topAnchor(), 60.0 * i),
                          view->leftAnchor().constraintEqualTo(window->leftAnchor()),
                          view->widthAnchor().constraintEqualTo(window->widthAnchor()), heights.back()});
    views.push_back(view);
  }
  layout();
  // The first pass has to place all views; clearing the counters leaves only the writes caused by
  // the edit.
  for (const auto& view : views) view->writes = 0;

  heights[2]->setConstant(50);
  layout();
  EXPECT_EQ(views[2]->frame(), Rect(0, 120, 375, 50));
  EXPECT_EQ(views[2]->writes, 1);
  EXPECT_EQ(views[0]->writes + views[1]->writes + views[3]->writes, 0);
}

TEST_F(LayoutEngineTest, AViewDroppedWhileFramesAreWrittenIsSkipped) {
  auto first = std::make_shared<ProbeView>();
  auto second = std::make_shared<ProbeView>();
  for (const auto& view : {first, second}) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(view);
    Constraint::activate({view->widthAnchor().constraintEqualToConstant(10),
                          view->heightAnchor().constraintEqualToConstant(10)});
  }
  // The views point at each other, because the order in which the engine writes frames is not
  // assumed. Whichever comes first grows from width 0, gets the callback and removes the other.
  first->doomedSibling = second;
  second->doomedSibling = first;
  std::weak_ptr<View> firstGone = first, secondGone = second;
  // With the local references dropped, only the window and the sibling keep each view alive, so
  // the removed one can really be destroyed during the pass. Keeping these pointers would stop the
  // weak ones from expiring.
  first.reset();
  second.reset();
  layout();  // whichever is written first drops the other
  // Comparing the two flags for inequality demands that exactly one view is gone, whichever it is.
  // The two constraints left are the survivor's width and height.
  EXPECT_NE(firstGone.expired(), secondGone.expired());
  EXPECT_EQ(LayoutEngine::shared().activeConstraintCount(), 2u);
}

// Runs a piece of code once, the first time its size changes (a view whose frame, written by
// the engine's pass, adds constraints).
class ResizeHookView : public View {
 public:
  std::function<void()> onResize;

 protected:
  void boundsSizeDidChange(Size oldSize) override {
    View::boundsSizeDidChange(oldSize);
    // The member is emptied before the code runs, so a further resize caused by that code finds
    // nothing to call, and the function being run stays alive in the temporary.
    if (onResize) std::exchange(onResize, {})();
  }
};

// A stack of plain rows, one of which joins the stack to a larger layout when the pass resizes
// it: the stack's component is merged away while its rows' frames are being written. Every frame
// ends as a fresh layout of the same constraints gives it, and the rows are left laid out.
TEST_F(LayoutEngineTest, AComponentMergedAwayWhileItsFramesAreWrittenGivesTheFramesOfAFreshLayout) {
  // Keeps the pieces the test touches later: the window laid out, both groups of views, the row
  // with the hook and the link, which is created here but left inactive.
  struct Scene {
    std::shared_ptr<Window> window;
    std::vector<std::shared_ptr<View>> rows, others;
    std::shared_ptr<ResizeHookView> hook;
    ConstraintPtr link;
  };
  // The same steps build the edited and the fresh scene, each in its own window, so differences in
  // frames can come only from the path taken to the final values.
  auto build = [](std::shared_ptr<Window> root) {
    Scene s;
    s.window = root;
    auto box = View::create();
    box->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(box);
    for (int i = 0; i < 10; ++i) {
      std::shared_ptr<View> row = View::create();
      // The second row is the hook. Its left and right pins make its width follow the window's, so
      // resizing the window triggers it in the middle of writing the rows.
      if (i == 1) row = s.hook = std::make_shared<ResizeHookView>();
      row->setTranslatesAutoresizingMaskIntoConstraints(false);
      box->addSubview(row);
      auto top = i == 0 ? row->topAnchor().constraintEqualTo(box->topAnchor(), 8)
                        : row->topAnchor().constraintEqualTo(s.rows.back()->bottomAnchor(), 8);
      Constraint::activate({top, row->leftAnchor().constraintEqualTo(box->leftAnchor(), 16),
                            row->rightAnchor().constraintEqualTo(box->rightAnchor(), -16),
                            row->heightAnchor().constraintEqualToConstant(30 + i)});
      s.rows.push_back(row);
    }
    Constraint::activate({box->leftAnchor().constraintEqualTo(root->leftAnchor()),
                          box->topAnchor().constraintEqualTo(root->topAnchor()),
                          box->widthAnchor().constraintEqualTo(root->widthAnchor()),
                          box->heightAnchor().constraintEqualTo(root->heightAnchor())});
    // A larger layout of its own (its first view's width is free until the link).
    for (int i = 0; i < 20; ++i) {
      auto view = View::create();
      view->setTranslatesAutoresizingMaskIntoConstraints(false);
      root->addSubview(view);
      auto top = i == 0 ? view->topAnchor().constraintEqualTo(root->topAnchor(), 100)
                        : view->topAnchor().constraintEqualTo(s.others.back()->bottomAnchor(), 4);
      Constraint::activate({top, view->leftAnchor().constraintEqualTo(root->leftAnchor(), 10),
                            view->heightAnchor().constraintEqualToConstant(20)});
      // Each width is the previous one plus 2, so all twenty hang on the first, and fixing that
      // one through the link must reach the last.
      if (i > 0) view->widthAnchor().constraintEqualTo(s.others.back()->widthAnchor(), 1, 2)->setActive(true);
      s.others.push_back(view);
    }
    s.link = s.others.front()->widthAnchor().constraintEqualTo(s.hook->widthAnchor(), 1, -300);
    return s;
  };
  Scene edited = build(window);
  layout();
  // The first pass gives 375 - 16 - 16 = 343. The hook is set only after it, so that the first
  // sizing of the row does not fire it.
  ASSERT_EQ(edited.rows.back()->frame().width(), 375 - 32);
  edited.hook->onResize = [&] { edited.link->setActive(true); };
  // Widening the window to 414 changes the row's width, and with it the hook activates the link
  // during the pass below.
  window->setFrame({0, 0, 414, 812});
  layout();
  EXPECT_FALSE(edited.hook->onResize);  // it ran during the pass

  // The reference starts at the final size with the link already active, so no merge happens while
  // its frames are written.
  Scene fresh = build(Window::create({414, 812}, {44, 0, 34, 0}));
  fresh.link->setActive(true);
  fresh.window->layoutIfNeeded();
  for (size_t i = 0; i < edited.rows.size(); ++i) {
    EXPECT_EQ(edited.rows[i]->frame(), fresh.rows[i]->frame()) << "row " << i;
    // A row whose frame is right could still be marked as waiting for layout; the pass must leave
    // no such mark behind.
    EXPECT_FALSE(edited.rows[i]->needsLayout()) << "row " << i;
  }
  for (size_t i = 0; i < edited.others.size(); ++i) {
    EXPECT_EQ(edited.others[i]->frame(), fresh.others[i]->frame()) << "other " << i;
  }
  // The hook row is 414 - 32 = 382 wide, the first linked view 382 - 300 = 82, and nineteen steps
  // of 2 make the last one 120.
  EXPECT_EQ(edited.others.back()->frame().width(), 414 - 32 - 300 + 2 * 19);
}

class NaturalView : public View {
 public:
  Size intrinsicContentSize() const override { return natural; }
  // A plain field that tests change directly. Writing it informs nobody, so a change after the
  // first layout must be followed by invalidateIntrinsicContentSize. A value of -1 stands for no
  // natural size on that axis.
  Size natural{51, 31};
};

TEST_F(LayoutEngineTest, NaturalSizesFillWhatConstraintsLeaveOpen) {
  auto free = std::make_shared<NaturalView>();
  auto squeezed = std::make_shared<NaturalView>();
  for (const auto& view : {free, squeezed}) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(view);
    Constraint::activate({view->topAnchor().constraintEqualTo(window->topAnchor(), 10),
                          view->rightAnchor().constraintEqualTo(window->rightAnchor(), -20)});
  }
  // A required 40 overrides the natural 51, while the other view has no width constraint and takes
  // its natural size.
  squeezed->widthAnchor().constraintEqualToConstant(40)->setActive(true);
  auto tall = squeezed->heightAnchor().constraintGreaterThanOrEqualToConstant(60);
  tall->setPriority(500);  // beats hugging (250), not compression resistance
  tall->setActive(true);
  layout();
  // Both hang from the right edge at 355, so the width decides x: 355 - 51 = 304 for one and 355 -
  // 40 = 315 for the other.
  EXPECT_EQ(free->frame(), Rect(375 - 20 - 51, 10, 51, 31));
  EXPECT_EQ(squeezed->frame(), Rect(375 - 20 - 40, 10, 40, 60));

  free->natural = {80, -1};  // no natural height any more: the height stays where it is
  free->invalidateIntrinsicContentSize();
  layout();
  EXPECT_EQ(free->frame(), Rect(375 - 20 - 80, 10, 80, 31));
  free->natural = {70, 20};
  free->invalidateIntrinsicContentSize();
  layout();
  // The height drops from the retained 31 to 20, so a natural size that returns after being absent
  // takes effect again.
  EXPECT_EQ(free->frame(), Rect(375 - 20 - 70, 10, 70, 20));
}

// Random stacks: rows with a required gap, left inset and height (or a natural height), and a
// width that is a required constant or a wish bounded by a required minimum. Changing required
// constants one after another gives the frames that a layout made with those constants from the
// start gives.
TEST_F(LayoutEngineTest, ChangedRequiredConstantsGiveTheFramesOfAFreshLayout) {
  struct Row {
    double gap, left, width, minimum, height;
    bool wish, natural;
  };
  // The fixed seed repeats the same sequence on each run with a given standard library, so a
  // failing round can be reproduced.
  std::mt19937 random(11);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  struct Built {
    std::shared_ptr<View> box;
    std::vector<std::shared_ptr<View>> views;
    std::vector<ConstraintPtr> gaps, lefts, widths, heights;
  };
  // Serves both sides of the comparison: it builds the rows in the fixture's window from the given
  // values and runs a pass, so its result is ready to be read.
  auto build = [&](const std::vector<Row>& rows) {
    Built b;
    b.box = add(*window);
    Constraint::activate({b.box->leftAnchor().constraintEqualTo(window->leftAnchor()),
                          b.box->topAnchor().constraintEqualTo(window->topAnchor()),
                          b.box->widthAnchor().constraintEqualTo(window->widthAnchor()),
                          b.box->heightAnchor().constraintEqualTo(window->heightAnchor())});
    for (const Row& row : rows) {
      std::shared_ptr<View> view;
      if (row.natural) {
        auto natural = std::make_shared<NaturalView>();
        // Only the height is natural; the width is still given by a constraint, as in the other
        // rows.
        natural->natural = {-1, row.height};
        natural->setTranslatesAutoresizingMaskIntoConstraints(false);
        b.box->addSubview(natural);
        view = natural;
      } else {
        view = add(*b.box);
      }
      b.gaps.push_back(b.views.empty() ? view->topAnchor().constraintEqualTo(b.box->topAnchor(), row.gap)
                                       : view->topAnchor().constraintEqualTo(b.views.back()->bottomAnchor(), row.gap));
      b.lefts.push_back(view->leftAnchor().constraintEqualTo(b.box->leftAnchor(), row.left));
      b.widths.push_back(view->widthAnchor().constraintEqualToConstant(row.width));
      if (row.wish) {
        // The wish is optional and the minimum required, so the larger of the two becomes the
        // width: a wish of 50 with a minimum of 80 gives 80.
        b.widths.back()->setPriority(500);
        view->widthAnchor().constraintGreaterThanOrEqualToConstant(row.minimum)->setActive(true);
      }
      b.heights.push_back(view->heightAnchor().constraintEqualToConstant(row.height));
      Constraint::activate({b.gaps.back(), b.lefts.back(), b.widths.back()});
      // A natural row also gets a height constraint in the vector, but it stays inactive. That
      // keeps the vectors aligned, so index i means the same row in all of them.
      if (!row.natural) b.heights.back()->setActive(true);
      b.views.push_back(view);
    }
    layout();
    return b;
  };
  for (int round = 0; round < 8; ++round) {
    std::vector<Row> rows(static_cast<size_t>(uniform(2, 12)));
    for (Row& row : rows) {
      row = {double(uniform(0, 20)), double(uniform(0, 30)), double(uniform(10, 200)), double(uniform(10, 200)),
             double(uniform(10, 60)), uniform(0, 1) == 0, uniform(0, 2) == 0};
    }
    ui::testing::resetLayoutEngine();
    Built edited = build(rows);
    for (int change = 0; change < 6; ++change) {
      const size_t i = static_cast<size_t>(uniform(0, static_cast<int>(rows.size()) - 1));
      const double value = uniform(0, 80);
      switch (uniform(0, 3)) {
        // The assignment inside the argument stores the value in the row model as well as in the
        // live constraint. The fresh layout is built from that model, so an edit made on one side
        // only would show up as a false mismatch.
        case 0: edited.gaps[i]->setConstant(rows[i].gap = value); break;
        case 1: edited.lefts[i]->setConstant(rows[i].left = value); break;
        case 2:
          // This continue belongs to the loop over changes, so a skipped edit also skips the
          // layout and the comparison below.
          if (rows[i].wish) continue;  // optional: edited in place before
          // Adding 10 keeps the new width between 10 and 90, and adding 1 to heights below keeps
          // them above zero.
          edited.widths[i]->setConstant(rows[i].width = value + 10);
          break;
        default:
          if (rows[i].natural) continue;
          edited.heights[i]->setConstant(rows[i].height = value + 1);
          break;
      }
      layout();
      // Frames are copied out before the tree is taken down, since the fresh one is built in the
      // same window after an engine reset.
      std::vector<Rect> frames;
      for (const auto& view : edited.views) frames.push_back(view->frame());
      edited.box->removeFromSuperview();
      ui::testing::resetLayoutEngine();
      Built fresh = build(rows);
      for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_TRUE(nearlyEqual(frames[k], fresh.views[k]->frame()))
            << "round " << round << " change " << change << " view " << k << ": " << frames[k] << " vs "
            << fresh.views[k]->frame();
      }
      // Go on editing the fresh layout.
      edited = std::move(fresh);
    }
    edited.box->removeFromSuperview();
  }
}

// A natural size that a constraint overrides: the constraint wins without being reported
// broken, whether it comes before or after the view joins, and whatever its priority above
// the natural size's; one weaker than hugging leaves the natural size.
TEST_F(LayoutEngineTest, ConstraintsThatDisagreeWithANaturalSizeAreNotBroken) {
  struct Case {
    const char* name;
    LayoutPriority priority;
    Relation relation;
    double constant;
    bool before;  // activated before the constraints that place the view
    double expected;
  };
  // The natural width is 51. Shrinking below it takes more than compression resistance, which lies
  // between 500 and 800 here, so 30 wins at 800 but not at 500. Growing beyond it only has to beat
  // hugging, so 90 wins at 500 and loses at 200.
  const Case cases[] = {
      {"required, smaller", kPriorityRequired, Relation::equal, 40, false, 40},
      {"required, smaller, first", kPriorityRequired, Relation::equal, 40, true, 40},
      {"required minimum", kPriorityRequired, Relation::greaterThanOrEqual, 70, false, 70},
      {"above compression resistance", 800, Relation::lessThanOrEqual, 30, false, 30},
      {"between hugging and compression, larger", 500, Relation::equal, 90, false, 90},
      {"between hugging and compression, smaller", 500, Relation::equal, 30, false, 51},
      {"below hugging", 200, Relation::equal, 90, false, 51},
  };
  for (const Case& c : cases) {
    ui::testing::resetLayoutEngine();
    log::ScopedLogCapture capture(log::Level::debug);
    auto view = std::make_shared<NaturalView>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(view);
    auto width = c.relation == Relation::equal ? view->widthAnchor().constraintEqualToConstant(c.constant)
                 : c.relation == Relation::lessThanOrEqual
                     ? view->widthAnchor().constraintLessThanOrEqualToConstant(c.constant)
                     : view->widthAnchor().constraintGreaterThanOrEqualToConstant(c.constant);
    width->setPriority(c.priority);
    // Activating the width before or after the placing constraints covers both orders in which the
    // natural size and the constraint can meet in the solver.
    if (c.before) width->setActive(true);
    Constraint::activate({view->leftAnchor().constraintEqualTo(window->leftAnchor(), 5),
                          view->topAnchor().constraintEqualTo(window->topAnchor(), 7)});
    if (!c.before) width->setActive(true);
    layout();
    EXPECT_EQ(view->frame(), Rect(5, 7, c.expected, 31)) << c.name;
    // Losing is not breaking: even where the result stays 51, the constraint is only outweighed,
    // and no conflict is logged.
    EXPECT_FALSE(width->isBroken()) << c.name;
    EXPECT_EQ(capture.count("Unable to simultaneously satisfy constraints"), 0u) << c.name;
    view->removeFromSuperview();
  }
}

// Random trees: containers whose frames are set by code or placed by constraints, each holding
// a column of views (each view's top on the bottom of the one before, or on the container's top;
// its left on the container's; its right on the container's or a width constant; a height
// constant or a natural height), some of them containers themselves. After each edit (a
// constant, or the frame of a container set by code) and its frame, every frame equals the one
// a fresh engine gives the same tree built with the edited values from the start.
TEST_F(LayoutEngineTest, EditedRandomTreesGiveTheFramesOfAFreshLayout) {
  struct Node {
    int parent;          // index of the container, -1: the window
    bool constrained;    // else its frame is set by code (and it only holds views)
    bool fixedWidth;     // a width constant instead of a right inset
    bool natural;        // a natural height instead of a height constant
    double left, right, width, gap, height;
    Rect frame;          // set by code
  };
  std::mt19937 random(23);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  struct Built {
    std::vector<std::shared_ptr<View>> views;
    std::vector<ConstraintPtr> lefts, rights, widths, gaps, heights;  // per node (null when none)
  };
  // Views are created in node order, which requires a parent to come before its children. The
  // generator below guarantees this by choosing parents among earlier nodes.
  auto build = [&](const std::vector<Node>& nodes) {
    Built b;
    // The extra slot and the shift by one let the window, whose index is -1, use slot 0, while
    // node i as a container uses slot i + 1.
    std::vector<int> lastChild(nodes.size() + 1, -1);  // per container (+1: the window)
    for (size_t i = 0; i < nodes.size(); ++i) {
      const Node& node = nodes[i];
      View& parent = node.parent < 0 ? static_cast<View&>(*window) : *b.views[static_cast<size_t>(node.parent)];
      std::shared_ptr<View> view;
      if (node.natural) {
        auto natural = std::make_shared<NaturalView>();
        natural->natural = {-1, node.height};
        view = natural;
      } else {
        view = View::create();
      }
      view->setTranslatesAutoresizingMaskIntoConstraints(!node.constrained);
      // A view placed by code has its frame before it joins the tree, so its children are solved
      // against the final container size from the first pass.
      if (!node.constrained) view->setFrame(node.frame);
      parent.addSubview(view);
      b.views.push_back(view);
      // An empty entry is added for each kind of constraint, so the vectors stay indexed by node
      // even where a node has no such constraint.
      b.lefts.emplace_back();
      b.rights.emplace_back();
      b.widths.emplace_back();
      b.gaps.emplace_back();
      b.heights.emplace_back();
      // Views placed by code leave here without updating lastChild, so the next constrained
      // sibling hangs from the last constrained one, or from the container's top.
      if (!node.constrained) continue;
      // A reference into the vector: the assignment at the end of the loop body makes this node
      // the predecessor of its next sibling.
      int& previous = lastChild[static_cast<size_t>(node.parent + 1)];
      b.lefts[i] = view->leftAnchor().constraintEqualTo(parent.leftAnchor(), node.left);
      if (node.fixedWidth) {
        b.widths[i] = view->widthAnchor().constraintEqualToConstant(node.width);
      } else {
        // The inset is stored positive and negated here, so 15 puts the right edge 15 inside the
        // container.
        b.rights[i] = view->rightAnchor().constraintEqualTo(parent.rightAnchor(), -node.right);
      }
      b.gaps[i] = previous < 0
                      ? view->topAnchor().constraintEqualTo(parent.topAnchor(), node.gap)
                      : view->topAnchor().constraintEqualTo(b.views[static_cast<size_t>(previous)]->bottomAnchor(), node.gap);
      if (!node.natural) b.heights[i] = view->heightAnchor().constraintEqualToConstant(node.height);
      // At least one entry is null for each node, since a width constant and a right inset exclude
      // each other.
      for (const auto& c : {b.lefts[i], b.rights[i], b.widths[i], b.gaps[i], b.heights[i]}) {
        if (c) c->setActive(true);
      }
      previous = static_cast<int>(i);
    }
    layout();
    return b;
  };
  for (int round = 0; round < 6; ++round) {
    std::vector<Node> nodes;
    // Starts with the window alone, so the first node is placed directly in it; later nodes can go
    // into any container collected so far.
    std::vector<int> containers{-1};
    const int count = uniform(4, 24);
    for (int i = 0; i < count; ++i) {
      Node node{};
      node.parent = containers[static_cast<size_t>(uniform(0, static_cast<int>(containers.size()) - 1))];
      const bool underCode = node.parent >= 0 && !nodes[static_cast<size_t>(node.parent)].constrained;
      node.constrained = underCode || node.parent >= 0 ? uniform(0, 4) != 0 : uniform(0, 2) != 0;
      node.fixedWidth = uniform(0, 2) == 0;
      // Only constrained nodes can have a natural height, because a frame set by code already
      // fixes the size.
      node.natural = node.constrained && uniform(0, 3) == 0;
      node.left = uniform(0, 20);
      node.right = uniform(0, 20);
      node.width = uniform(10, 150);
      node.gap = uniform(0, 12);
      node.height = uniform(10, 80);
      node.frame = {double(uniform(0, 40)), double(uniform(0, 200)), double(uniform(100, 375)), double(uniform(50, 400))};
      nodes.push_back(node);
      // About one node in three may hold others, whether its frame comes from code or from
      // constraints, which mixes both kinds at different depths.
      if (uniform(0, 2) == 0) containers.push_back(i);
    }
    ui::testing::resetLayoutEngine();
    Built edited = build(nodes);
    for (int change = 0; change < 8; ++change) {
      const size_t i = static_cast<size_t>(uniform(0, count - 1));
      Node& node = nodes[i];
      const double value = uniform(0, 90);
      if (!node.constrained) {
        // Only the width changes, to between 100 and 190, which reaches children pinned to the
        // container's right edge. The node keeps the same frame for the fresh build.
        node.frame.size.width = value + 100;
        edited.views[i]->setFrame(node.frame);
      } else {
        switch (uniform(0, 3)) {
          // Dividing by 4 keeps insets at 22.5 or less and brings in fractions that the integer
          // starting values do not have.
          case 0: edited.lefts[i]->setConstant(node.left = value / 4); break;
          case 1:
            if (node.fixedWidth) {
              edited.widths[i]->setConstant(node.width = value + 10);
            } else {
              // The model keeps the positive inset while the constraint receives its negative, the
              // same convention as in the build step.
              edited.rights[i]->setConstant(-(node.right = value / 4));
            }
            break;
          case 2: edited.gaps[i]->setConstant(node.gap = value / 8); break;
          default:
            // With a natural height there is no height constraint to edit, the entry is null, and
            // the whole change is skipped.
            if (node.natural) continue;
            edited.heights[i]->setConstant(node.height = value + 1);
            break;
        }
      }
      layout();
      std::vector<Rect> frames;
      for (const auto& view : edited.views) frames.push_back(view->frame());
      for (const auto& view : edited.views) {
        // Removing the views directly under the window is enough, as their descendants leave with
        // them. The loop runs over the test's own vector, so removal does not disturb the
        // iteration.
        if (view->superview() == window) view->removeFromSuperview();
      }
      ui::testing::resetLayoutEngine();
      Built fresh = build(nodes);
      for (size_t k = 0; k < frames.size(); ++k) {
        // Compared with a tolerance, since solving after an edit and solving from the start may
        // round differently.
        EXPECT_TRUE(nearlyEqual(frames[k], fresh.views[k]->frame()))
            << "round " << round << " change " << change << " view " << k << ": " << frames[k] << " vs "
            << fresh.views[k]->frame() << "\n"
            << window->describe();
      }
      edited = std::move(fresh);
    }
    for (const auto& view : edited.views) {
      if (view->superview() == window) view->removeFromSuperview();
    }
  }
}

TEST_F(LayoutEngineTest, ConstraintWithoutCommonAncestorAsserts) {
  auto a = View::create();
  auto b = View::create();
  // Two detached views have no ancestor that could own the constraint, and activating it asserts.
  // The macro expects the death only in debug builds; with NDEBUG defined it simply runs the
  // statement.
  EXPECT_DEBUG_DEATH(a->leftAnchor().constraintEqualTo(b->leftAnchor())->setActive(true), "no common ancestor");
}

}  // namespace
}  // namespace ui
