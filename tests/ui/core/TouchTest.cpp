/*
 * Exercises touch delivery through a window: which view gets a touch, which gesture recognizers
 * act on it, and who gives way when several could. Touches come from the tap, tapView and drag
 * helpers or phase by phase from sendTouch, and handlers append strings or gesture states that the
 * tests compare. The panel starts 100 points down the window, so a window point has a y that is
 * 100 larger than in the panel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/Control.h"
#include "ui/core/Gesture.h"
#include "ui/core/Window.h"
#include "ui/testing/Touch.h"

namespace {

using ui::GestureRecognizer;
using ui::GestureState;
using ui::Point;
using ui::View;

class TestControl : public ui::Control {};

class TouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel->setFrame({0, 100, 390, 400});
    window->addSubview(panel);
  }
  std::shared_ptr<ui::Window> window = ui::Window::create();
  std::shared_ptr<View> panel = View::create();
  // Gesture actions are skipped once their target is gone, so this must live as long as the tests
  // expect actions to fire.
  std::shared_ptr<int> owner = std::make_shared<int>(0);  // the target of the actions
  std::vector<std::string> events;

  // The frame is in the parent's coordinates. Each of the three events appends its own word, so
  // the order and absence of control events can be checked together with gesture events.
  std::shared_ptr<TestControl> addControl(View& parent, ui::Rect frame) {
    auto control = std::make_shared<TestControl>();
    control->setFrame(frame);
    parent.addSubview(control);
    control->addTarget(owner, "down", ui::ControlEvent::touchDown, [this](ui::Control&) { events.push_back("down"); });
    control->addTarget(owner, "up", ui::ControlEvent::touchUpInside, [this](ui::Control&) { events.push_back("up"); });
    control->addTarget(owner, "cancel", ui::ControlEvent::touchCancel,
                       [this](ui::Control&) { events.push_back("cancel"); });
    return control;
  }
  std::shared_ptr<ui::TapGestureRecognizer> addTap(View& view, std::string name) {
    // The name is captured by value because the recognizer outlives this call.
    auto tap = ui::TapGestureRecognizer::create(owner, [this, name](GestureRecognizer&) { events.push_back(name); });
    view.addGestureRecognizer(tap);
    return tap;
  }
};

TEST_F(TouchTest, ATapOnAControlInsideATappableViewFiresTheControlOnly) {
  addTap(*panel, "panel tap");
  auto button = addControl(*panel, {10, 10, 50, 50});
  EXPECT_TRUE(ui::testing::tapView(button));
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));

  events.clear();
  // This is (200, 200) in the panel, well outside the button, which covers 10 to 60 on both axes.
  ui::testing::tap(window, {200, 300});  // on the panel itself
  EXPECT_EQ(events, (std::vector<std::string>{"panel tap"}));

  events.clear();
  button->setEnabled(false);  // a disabled control neither fires nor shields the tap
  ui::testing::tapView(button);
  EXPECT_EQ(events, (std::vector<std::string>{"panel tap"}));
}

TEST_F(TouchTest, ViewsThatTrackTouchesShieldAncestorTapsLikeControls) {
  struct Tracker : View {
    std::vector<std::string>* events = nullptr;
    // Returning true is enough to shield the panel's tap, because preventsAncestorTaps keeps its
    // default here; the Table in the next test overrides it.
    bool handlesTouchesItself() const override { return true; }
    void touchEnded(Point p) override { events->push_back("tracker ended at " + std::to_string(int(p.x))); }
  };
  addTap(*panel, "panel tap");
  auto tracker = std::make_shared<Tracker>();
  tracker->events = &events;
  tracker->setFrame({100, 0, 100, 100});
  panel->addSubview(tracker);
  ui::testing::tap(window, {130, 150});
  // Touch points arrive in the view's own coordinates: 130 in the window minus the tracker's x of
  // 100 gives 30.
  EXPECT_EQ(events, (std::vector<std::string>{"tracker ended at 30"}));
}

TEST_F(TouchTest, ATrackerThatLetsAncestorTapsFireIsCancelledByThem) {
  struct Table : View {
    std::vector<std::string>* events = nullptr;
    bool handlesTouchesItself() const override { return true; }
    // With this false, the panel's tap may still win. The table has then already seen touchBegan,
    // so it is told touchCancelled in place of touchEnded, before the tap's action runs.
    bool preventsAncestorTaps() const override { return false; }
    void touchBegan(Point) override { events->push_back("table began"); }
    void touchEnded(Point) override { events->push_back("table ended"); }
    void touchCancelled() override { events->push_back("table cancelled"); }
  };
  addTap(*panel, "panel tap");
  auto table = std::make_shared<Table>();
  table->events = &events;
  table->setFrame({0, 0, 390, 300});
  panel->addSubview(table);
  ui::testing::tap(window, {100, 200});
  EXPECT_EQ(events, (std::vector<std::string>{"table began", "table cancelled", "panel tap"}));
}

TEST_F(TouchTest, TheDeepestTapWinsAndAMovedTouchIsNoTap) {
  auto child = View::create();
  child->setFrame({0, 0, 100, 100});
  panel->addSubview(child);
  addTap(*panel, "panel");
  auto childTap = addTap(*child, "child");
  // This is (50, 50) in both panel and child, so both recognizers are candidates and only the
  // child's may fire.
  ui::testing::tap(window, {50, 150});
  EXPECT_EQ(events, (std::vector<std::string>{"child"}));
  EXPECT_EQ(childTap->state(), GestureState::ended);

  events.clear();
  ui::testing::drag(window, {50, 150}, {50, 160}, 2);  // 10 points: too far for a tap
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(childTap->state(), GestureState::failed);
}

TEST_F(TouchTest, APanReportsItsStatesLocationsAndTranslation) {
  // State and positions are copied at each call because the recognizer goes on changing them
  // during the drag.
  struct Report {
    GestureState state;
    Point location, translation;
  };
  std::vector<Report> reports;
  auto preview = View::create();
  preview->setFrame({200, 10, 110, 130});
  panel->addSubview(preview);
  auto pan = ui::PanGestureRecognizer::create(owner, [&](GestureRecognizer& g) {
    // The cast is valid because this action is registered on a pan recognizer and nowhere else.
    auto& p = static_cast<ui::PanGestureRecognizer&>(g);
    reports.push_back({p.state(), p.locationIn(panel.get()), p.translationIn(panel.get())});
  });
  preview->addGestureRecognizer(pan);
  // After one move the finger is about 8.9 points away, and after two about 17.9. The pan
  // therefore begins on the second move, changes on the third and fourth, and ends on release,
  // which makes four reports.
  ui::testing::drag(window, {250, 150}, {250 - 32, 150 + 16}, 4);  // moves of (-8, 4) each
  ASSERT_EQ(reports.size(), 4u);  // the first move is within 10 points
  EXPECT_EQ(reports[0].state, GestureState::began);
  EXPECT_EQ(reports[1].state, GestureState::changed);
  EXPECT_EQ(reports[2].state, GestureState::changed);
  EXPECT_EQ(reports[3].state, GestureState::ended);
  // Two moves reach (234, 158) in the window; taking off the panel's y of 100 gives 58.
  EXPECT_EQ(reports[0].location, (Point{234, 58}));  // in the panel's coordinates
  // Translation counts from where the touch started, not from where the pan was recognized, so the
  // first report already holds both moves.
  EXPECT_EQ(reports[0].translation, (Point{-16, 8}));
  EXPECT_EQ(reports[3].translation, (Point{-32, 16}));

  pan->setTranslation({0, 0}, panel.get());
  EXPECT_EQ(pan->translationIn(nullptr), (Point{0, 0}));
}

TEST_F(TouchTest, APanOnAnAncestorTakesADragFromAControlAndCancelsIt) {
  auto button = addControl(*panel, {10, 10, 50, 50});
  std::vector<GestureState> states;
  auto pan = ui::PanGestureRecognizer::create(owner, [&](GestureRecognizer& g) { states.push_back(g.state()); });
  panel->addGestureRecognizer(pan);
  // The drag starts at (30, 30) in the panel, on the button, so the button gets "down" first. Once
  // the pan begins, the button gets "cancel" and no later event.
  ui::testing::drag(window, {30, 130}, {30, 200}, 7);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "cancel"}));
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), GestureState::began);
  EXPECT_EQ(states.back(), GestureState::ended);
}

TEST_F(TouchTest, CancelledTouchesCancelThePanAndGoneTargetsAreSkipped) {
  std::vector<GestureState> states;
  auto other = std::make_shared<int>(1);
  auto pan = ui::PanGestureRecognizer::create(owner, [&](GestureRecognizer& g) { states.push_back(g.state()); });
  pan->addTarget(other, [&](GestureRecognizer&) { events.push_back("other"); });
  panel->addGestureRecognizer(pan);
  other.reset();
  window->sendTouch(ui::TouchPhase::began, {100, 200});
  // A single move of 40 points is enough to begin the pan, so the cancelled phase has a running
  // gesture to end.
  window->sendTouch(ui::TouchPhase::moved, {100, 240});
  window->sendTouch(ui::TouchPhase::cancelled, {100, 240});
  EXPECT_EQ(states, (std::vector<GestureState>{GestureState::began, GestureState::cancelled}));
  EXPECT_TRUE(events.empty());
  // Two targets were added, owner by create and other by addTarget; a released target is no longer
  // counted.
  EXPECT_EQ(pan->targetCount(), 1u);
}

TEST_F(TouchTest, AnActionMayReleaseTheTouchedViews) {
  auto tap = ui::TapGestureRecognizer::create(owner, [this](GestureRecognizer&) {
    // These two lines drop the window's and the fixture's references to the panel while a touch on
    // it is still being delivered, so the delivery must not use the panel afterwards unless it
    // holds its own reference. The local tap still owns the recognizer.
    panel->removeFromSuperview();
    panel.reset();
  });
  panel->addGestureRecognizer(tap);
  ui::testing::tap(window, {10, 110});
  EXPECT_EQ(panel, nullptr);
  EXPECT_TRUE(window->subviews().empty());
  ui::testing::tap(window, {10, 110});  // hits the window now: nothing to call
}

TEST_F(TouchTest, TapViewReportsACoveredView) {
  auto button = addControl(*panel, {10, 10, 50, 50});
  auto cover = View::create();
  cover->setFrame({0, 0, 390, 400});
  panel->addSubview(cover);
  // The cover was added later and lies in front of the whole button, so tapView reports false and
  // the button sees no events.
  EXPECT_FALSE(ui::testing::tapView(button));
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(ui::testing::tapView(View::create()));  // not in a window
}

}  // namespace
