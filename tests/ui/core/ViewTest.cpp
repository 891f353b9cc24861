/*
 * Covers a view's geometry, subview order, hit testing, coordinate conversion, safe area, layout
 * passes and text description. Most tests build a small tree, change it and compare the result
 * with numbers worked out by hand. The layout tests use a subclass that counts its layouts and
 * runs a hook, so that they can resize, mark, add or remove views in the middle of a pass. Log
 * capture shows where a bad call or an endless layout is reported.
 */
#include "ui/core/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/core/Log.h"
#include "ui/core/Window.h"

namespace {

using ui::Point;
using ui::Rect;
using ui::View;

// Gives the subviews as raw pointers from back to front, so the last entry in an expected list is
// the frontmost view.
std::vector<View*> order(const View& parent) {
  std::vector<View*> out;
  for (const auto& v : parent.subviews()) out.push_back(v.get());
  return out;
}

TEST(ViewGeometry, FrameBoundsAndCentreStayConsistent) {
  auto v = View::create();
  v->setFrame({10, 20, 100, 50});
  EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
  // The centre is the origin plus half the size: 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45.
  EXPECT_EQ(v->center(), (Point{60, 45}));

  v->setCenter({100, 100});
  EXPECT_EQ(v->frame(), Rect(50, 75, 100, 50));

  v->setBounds({5, 6, 40, 10});  // new size about the same centre; the origin is a scroll offset
  // The centre stays at (100, 100), so the frame starts at 100 - 40 / 2 = 80 and 100 - 10 / 2 =
  // 95. The bounds origin (5, 6) has no part in it.
  EXPECT_EQ(v->frame(), Rect(80, 95, 40, 10));
  EXPECT_EQ(v->bounds(), Rect(5, 6, 40, 10));
  EXPECT_EQ(v->center(), (Point{100, 100}));
}

TEST(ViewGeometry, BadValuesAreIgnored) {
  auto v = View::create();
  v->setFrame({1, 2, 3, 4});
  // One NaN rejects the whole rectangle and the old frame stays. A finite alpha out of range is
  // brought to the nearest limit instead, as -1 becoming 0 shows below.
  v->setFrame({NAN, 0, 1, 1});
  v->setAlpha(NAN);
  EXPECT_EQ(v->frame(), Rect(1, 2, 3, 4));
  EXPECT_EQ(v->alpha(), 1.0);
  v->setAlpha(3);
  EXPECT_EQ(v->alpha(), 1.0);
  v->setAlpha(-1);
  EXPECT_EQ(v->alpha(), 0.0);
}

TEST(ViewHierarchy, OrdersSubviews) {
  auto p = View::create(), a = View::create(), b = View::create(), c = View::create();
  p->addSubview(a);
  p->addSubview(b);
  p->insertSubview(c, 0);
  EXPECT_EQ(order(*p), (std::vector<View*>{c.get(), a.get(), b.get()}));
  p->bringSubviewToFront(c.get());
  EXPECT_EQ(order(*p), (std::vector<View*>{a.get(), b.get(), c.get()}));
  p->sendSubviewToBack(b.get());
  EXPECT_EQ(order(*p), (std::vector<View*>{b.get(), a.get(), c.get()}));
  // b is already a subview, so this is a move: it leaves its place at the back and lands directly
  // in front of a.
  p->insertSubviewAbove(b, a.get());
  EXPECT_EQ(order(*p), (std::vector<View*>{a.get(), b.get(), c.get()}));
  p->insertSubviewBelow(c, a.get());
  EXPECT_EQ(order(*p), (std::vector<View*>{c.get(), a.get(), b.get()}));
  p->addSubview(c);  // re-adding moves it to the front
  EXPECT_EQ(order(*p), (std::vector<View*>{a.get(), b.get(), c.get()}));

  auto q = View::create();
  q->addSubview(a);  // moving to another parent leaves the first one
  EXPECT_EQ(order(*p), (std::vector<View*>{b.get(), c.get()}));
  EXPECT_EQ(a->superview(), q);

  b->removeFromSuperview();
  b->removeFromSuperview();  // no superview: nothing happens
  EXPECT_EQ(b->superview(), nullptr);
  EXPECT_EQ(order(*p), (std::vector<View*>{c.get()}));
}

TEST(ViewHierarchy, RejectsCyclesAndNull) {
  ui::log::ScopedLogCapture capture(ui::log::Level::debug);
  auto p = View::create(), child = View::create();
  p->addSubview(child);
  // p already holds child, so accepting this would make p its own ancestor.
  child->addSubview(p);
  child->addSubview(child);
  p->addSubview(nullptr);
  EXPECT_EQ(p->superview(), nullptr);
  EXPECT_TRUE(child->subviews().empty());
  // One line for each refused call: the ancestor, the view itself and null. The accepted
  // addSubview logs nothing.
  EXPECT_EQ(capture.lines().size(), 3u);
}

TEST(ViewHierarchy, SuperviewDoesNotOutliveItsOwnerAndSubviewsAreOwned) {
  auto p = View::create();
  std::weak_ptr<View> child;
  {
    auto c = View::create();
    p->addSubview(c);
    child = c;
  }
  // The local pointer is gone, so only the parent's list can keep the child alive. If the child in
  // turn owned its parent, the reset below would free neither.
  ASSERT_FALSE(child.expired());
  p.reset();
  EXPECT_TRUE(child.expired());
}

class HitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root->setFrame({0, 0, 200, 200});
    back->setFrame({0, 0, 100, 100});
    // In root's coordinates front covers 50 to 150 on both axes and overlaps back from 50 to 100.
    // inner, placed at 10 inside front, covers 60 to 80.
    front->setFrame({50, 50, 100, 100});
    inner->setFrame({10, 10, 20, 20});
    root->addSubview(back);
    root->addSubview(front);
    front->addSubview(inner);
  }
  std::shared_ptr<View> root = View::create(), back = View::create(), front = View::create(), inner = View::create();
};

TEST_F(HitTest, FindsTheDeepestFrontmostView) {
  EXPECT_EQ(root->hitTest({95, 95}), front);  // overlap: the front one wins
  // In front's coordinates the point is 65 - 50 = 15, which falls within inner's 10 to 30.
  EXPECT_EQ(root->hitTest({65, 65}), inner);
  EXPECT_EQ(root->hitTest({10, 10}), back);
  EXPECT_EQ(root->hitTest({190, 10}), root);
  EXPECT_EQ(root->hitTest({200, 10}), nullptr);  // far edges are outside
}

TEST_F(HitTest, SkipsHiddenTransparentAndNonInteractiveSubtrees) {
  struct Case {
    const char* what;
    std::function<void(View&)> change;
  };
  const std::vector<Case> cases = {
      {"hidden", [](View& v) { v.setHidden(true); }},
      {"alpha below 0.01", [](View& v) { v.setAlpha(0.009); }},
      {"no interaction", [](View& v) { v.setUserInteractionEnabled(false); }},
  };
  // Puts front back to its defaults before each case; otherwise an earlier change would still hide
  // it and the later cases would prove nothing.
  auto restore = [&] {
    front->setHidden(false);
    front->setAlpha(1);
    front->setUserInteractionEnabled(true);
  };
  for (const auto& c : cases) {
    restore();
    c.change(*front);
    EXPECT_EQ(root->hitTest({65, 65}), back) << c.what;  // neither front nor its child
  }
  restore();
  // The limit itself can still be hit: 0.009 is skipped above, 0.01 is not.
  front->setAlpha(0.01);
  EXPECT_EQ(root->hitTest({65, 65}), inner);
}

TEST_F(HitTest, ChildrenOutsideTheirParentAreNotHit) {
  inner->setFrame({90, 90, 40, 40});  // reaches outside front
  // inner now covers 140 to 180 in root, but front ends at 150. At 145 both contain the point; at
  // 155 only inner does, so front is passed over with its child and root answers, as back ends at
  // 100.
  EXPECT_EQ(root->hitTest({145, 145}), inner);
  EXPECT_EQ(root->hitTest({155, 155}), root);
}

TEST_F(HitTest, ConvertsPointsThroughFramesAndScrollOffsets) {
  front->setBounds({0, 30, 100, 100});  // scrolled down by 30
  // front's frame origin is added and its bounds origin taken away: x is 50 + 10 - 0 = 60 and y is
  // 50 + 10 - 30 = 30. With a null view the result is in the coordinates of the top of the tree.
  EXPECT_EQ(inner->convert(Point{0, 0}, nullptr), (Point{60, 30}));
  EXPECT_EQ(inner->convert(Point{1, 2}, back.get()), (Point{61, 32}));
  EXPECT_EQ(back->convert(Point{61, 32}, inner.get()), (Point{1, 2}));
  EXPECT_EQ(inner->convertFrom(Point{60, 30}, nullptr), (Point{0, 0}));
  EXPECT_EQ(inner->convert(Rect{0, 0, 5, 5}, root.get()), Rect(60, 30, 5, 5));
}

TEST(ViewSafeArea, IsTheWindowInsetsOverlappingTheView) {
  auto window = ui::Window::create({390, 844}, {47, 0, 34, 0});
  auto full = View::create(), middle = View::create(), bottomHalf = View::create(), nested = View::create();
  full->setFrame(window->bounds());
  middle->setFrame({0, 100, 390, 500});
  bottomHalf->setFrame({0, 422, 390, 422});
  nested->setFrame({0, -80, 100, 100});  // inside middle, reaching up to y = 20 in the window
  window->addSubview(full);
  window->addSubview(middle);
  window->addSubview(bottomHalf);
  middle->addSubview(nested);
  EXPECT_EQ(window->safeAreaInsets(), (ui::EdgeInsets{47, 0, 34, 0}));
  EXPECT_EQ(full->safeAreaInsets(), (ui::EdgeInsets{47, 0, 34, 0}));
  // middle runs from 100 to 600, clear of the top 47 and of the bottom strip, which starts at 844
  // - 34 = 810.
  EXPECT_EQ(middle->safeAreaInsets(), (ui::EdgeInsets{}));
  EXPECT_EQ(bottomHalf->safeAreaInsets(), (ui::EdgeInsets{0, 0, 34, 0}));
  // The top edge is at 100 - 80 = 20 in the window, so 47 - 20 = 27 of the inset still covers the
  // view.
  EXPECT_EQ(nested->safeAreaInsets(), (ui::EdgeInsets{27, 0, 0, 0}));
  EXPECT_EQ(full->safeAreaLayoutFrame(), Rect(0, 47, 390, 763));
  EXPECT_EQ(View::create()->safeAreaInsets(), (ui::EdgeInsets{}));  // no window, no insets
}

// Counts its layouts and then calls the hook, so a hook sees a count that includes the current
// run. The hook receives the view by reference; capturing a shared pointer to its own view would
// form a cycle and keep the view alive for good.
class CountingView : public View {
 public:
  int layouts = 0;
  std::function<void(CountingView&)> onLayout;
  void layoutSubviews() override {
    ++layouts;
    if (onLayout) onLayout(*this);
  }
};

TEST(ViewLayout, LayoutIfNeededRunsLayoutSubviewsTopDownOnlyWhereNeeded) {
  auto parent = std::make_shared<CountingView>(), child = std::make_shared<CountingView>();
  std::vector<std::string> seen;
  parent->onLayout = [&](CountingView&) {
    seen.push_back("parent");
    child->setFrame({0, 0, parent->bounds().width() / 2, 10});  // a size change inside layout
  };
  child->onLayout = [&](CountingView&) { seen.push_back("child"); };
  parent->addSubview(child);
  parent->setFrame({0, 0, 100, 100});
  // The child's width is set by its parent's layout, so the pass has to start at the top: the
  // parent runs first and gives it 100 / 2 = 50.
  child->layoutIfNeeded();  // from any view: the whole hierarchy is laid out
  EXPECT_EQ(seen, (std::vector<std::string>{"parent", "child"}));
  EXPECT_EQ(child->frame().width(), 50);

  seen.clear();
  parent->layoutIfNeeded();
  EXPECT_TRUE(seen.empty());  // nothing needs layout

  parent->setFrame({0, 0, 60, 100});
  parent->layoutIfNeeded();
  EXPECT_EQ(seen, (std::vector<std::string>{"parent", "child"}));
  EXPECT_EQ(child->frame().width(), 30);
  EXPECT_FALSE(parent->needsLayout());
  EXPECT_FALSE(child->needsLayout());
}

// A pass visits only the subviews that wait; these are the ways a child can come to wait.
TEST(ViewLayout, EveryWaitingChildIsLaidOutWhateverMovedOrMarkedIt) {
  auto root = std::make_shared<CountingView>(), a = std::make_shared<CountingView>(),
       b = std::make_shared<CountingView>(), c = std::make_shared<CountingView>();
  for (const auto& v : {a, b, c}) root->addSubview(v);
  root->layoutIfNeeded();
  // The first pass used up the marks left by building the tree, so the counts from here on come
  // only from the moves below.
  for (const auto& v : {root, a, b, c}) v->layouts = 0;

  // A child marked while detached, then added: it arrives waiting.
  auto loose = std::make_shared<CountingView>();
  loose->setNeedsLayout();
  b->addSubview(loose);
  // A marked child moved to another parent before any pass.
  auto moved = std::make_shared<CountingView>();
  a->addSubview(moved);
  moved->setNeedsLayout();
  c->addSubview(moved);
  root->layoutIfNeeded();
  EXPECT_EQ(loose->layouts, 1);
  EXPECT_EQ(moved->layouts, 1);
  // a gained and lost moved, b gained loose and c gained moved. That is one layout each, even for
  // a, which changed twice.
  EXPECT_EQ(a->layouts + b->layouts + c->layouts, 3) << "each parent that gained or lost a child";

  // During a pass: a sibling laid out earlier is marked again, a later one is removed (and
  // released), and a new one is added; one call of layoutIfNeeded lays out what remains.
  for (const auto& v : {a, b, c}) v->layouts = 0;
  bool once = true;
  std::weak_ptr<CountingView> gone = c;
  b->onLayout = [&](CountingView&) {
    // The hook empties c, so a second run would call through a null pointer.
    if (!once) return;
    once = false;
    // a has had its turn in this pass, so the new mark costs it a second layout, while b stays at
    // one.
    a->setNeedsLayout();
    c->removeFromSuperview();
    c.reset();
    auto fresh = std::make_shared<CountingView>();
    root->addSubview(fresh);
    fresh->onLayout = [](CountingView& v) { v.setTag(7); };
  };
  a->setNeedsLayout();
  b->setNeedsLayout();
  gone.lock()->setNeedsLayout();
  root->layoutIfNeeded();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(a->layouts, 2);
  EXPECT_EQ(b->layouts, 1);
  EXPECT_EQ(root->subviews().back()->tag(), 7) << "the child added during the pass was laid out";
  for (const auto& v : root->subviews()) EXPECT_FALSE(v->needsLayout());
}

// A view whose layoutSubviews removes itself and a later sibling, dropping their last
// references: both live until the pass ends (the view goes on using itself), the removed
// sibling is not laid out, and both are gone once layoutIfNeeded returns.
TEST(ViewLayout, ViewsRemovedDuringAPassLiveUntilItEnds) {
  auto root = std::make_shared<CountingView>();
  int laterLayouts = 0, middleLayouts = 0;
  bool laterAliveInPass = false;
  std::weak_ptr<CountingView> self, later;
  {
    auto first = std::make_shared<CountingView>(), middle = std::make_shared<CountingView>(),
         last = std::make_shared<CountingView>();
    for (const auto& v : {first, middle, last}) root->addSubview(v);
    root->layoutIfNeeded();
    // Weak pointers let the test watch both views without owning them; after this block root's
    // list is their only lasting owner.
    self = first;
    later = last;
    // The hooks outlive this block, so despite capturing by reference they may use only variables
    // declared outside it, not first, middle or last.
    middle->onLayout = [&](CountingView&) { ++middleLayouts; };
    last->onLayout = [&](CountingView&) { ++laterLayouts; };
    first->onLayout = [&](CountingView& view) {
      later.lock()->removeFromSuperview();
      view.removeFromSuperview();
      // The temporary from lock() has already ended and root's list has let go, so if later is
      // still alive, the pass is holding it.
      laterAliveInPass = !later.expired();
      view.setTag(5);  // still alive
      view.setNeedsLayout();
    };
    for (const auto& v : {first, middle, last}) v->setNeedsLayout();
  }
  root->layoutIfNeeded();
  EXPECT_TRUE(laterAliveInPass);
  EXPECT_EQ(laterLayouts, 0);
  EXPECT_EQ(middleLayouts, 1);
  EXPECT_TRUE(self.expired());
  EXPECT_TRUE(later.expired());
  EXPECT_EQ(root->subviews().size(), 1u);
}

// Resizing many siblings outside a pass marks their superview once and lays out each child
// once; a subview kept alive past its superview's end marks only itself.
TEST(ViewLayout, ResizedSiblingsAndOrphansAreLaidOutOnce) {
  auto root = std::make_shared<CountingView>(), box = std::make_shared<CountingView>();
  std::vector<std::shared_ptr<CountingView>> rows;
  root->addSubview(box);
  for (int i = 0; i < 5; ++i) {
    rows.push_back(std::make_shared<CountingView>());
    box->addSubview(rows.back());
  }
  root->layoutIfNeeded();
  for (int width : {100, 120}) {
    for (const auto& v : {root, box}) v->layouts = 0;
    for (const auto& row : rows) row->layouts = 0;
    for (const auto& row : rows) row->setFrame({0, 0, double(width), 10});
    for (const auto& row : rows) row->setFrame({0, 0, double(width), 20});  // marked already
    // The mark goes from a row to box and no further. The pass from root must still find box below
    // an unmarked view, and it does so without running root's own layout, which stays at 0.
    EXPECT_TRUE(root->needsLayout() == false && box->needsLayout());
    root->layoutIfNeeded();
    EXPECT_EQ(box->layouts, 1);
    EXPECT_EQ(root->layouts, 0);
    for (const auto& row : rows) EXPECT_EQ(row->layouts, 1);
    for (const auto& row : rows) EXPECT_FALSE(row->needsLayout());
  }

  auto orphan = rows.back();
  rows.clear();
  root->layoutIfNeeded();
  // orphan is the only row held from outside. Its superview must read as null once box is gone, so
  // the resize below has no parent to mark and orphan is the top of its own tree.
  root.reset();
  box.reset();
  ASSERT_EQ(orphan->superview(), nullptr);
  orphan->layouts = 0;
  orphan->setFrame({0, 0, 50, 50});
  EXPECT_TRUE(orphan->needsLayout());
  orphan->layoutIfNeeded();
  EXPECT_EQ(orphan->layouts, 1);
}

TEST(ViewLayout, ALayoutThatNeverSettlesIsBounded) {
  ui::log::ScopedLogCapture capture(ui::log::Level::debug);
  auto v = std::make_shared<CountingView>();
  // The hook marks the view again during each layout, so there is always another round to do. The
  // pass stops after eight and logs that it gave up.
  v->onLayout = [](CountingView& self) { self.setNeedsLayout(); };
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 8);
  EXPECT_TRUE(capture.contains("did not settle"));
}

TEST(ViewDescribe, ListsTheTreeWithState) {
  auto p = View::create(), c = View::create();
  p->setFrame({0, 0, 10, 20});
  c->setFrame({1, 2, 3, 4});
  c->setHidden(true);
  c->setTag(7);
  p->addSubview(c);
  const std::string text = p->describe();
  EXPECT_NE(text.find("View"), std::string::npos);
  EXPECT_NE(text.find("frame=(0, 0, 10, 20)"), std::string::npos) << text;
  EXPECT_NE(text.find("  View"), std::string::npos) << text;  // the child is indented
  // The flag and the tag are matched as one string, so their order and the single space between
  // them are part of what is checked.
  EXPECT_NE(text.find("hidden tag=7"), std::string::npos) << text;
}

}  // namespace
