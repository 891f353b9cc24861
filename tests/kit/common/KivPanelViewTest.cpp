// The panel base on its own, through a small panel of the kind a feature adds: the backdrop, the
// closing tap, the deferred build, reveal and conceal, and the centred transition revealing what
// the panel says its contents are.
#include "kit/common/KivPanelView.h"

#include <gtest/gtest.h>

#include "kit/common/KivPanelTransition.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"
#include "ui/testing/StateReset.h"
#include "ui/testing/Touch.h"

namespace kiv {
namespace {

// A panel with a table and one more part (a badge) that it builds beside the table.
class NotePanel : public KivPanelView {
 public:
  // make_shared can't reach the protected constructor, hence the plain new. setUpPanel runs on the
  // finished object, so virtual calls made from it reach the overrides below.
  static std::shared_ptr<NotePanel> create() {
    auto panel = std::shared_ptr<NotePanel>(new NotePanel());
    panel->setUpPanel();
    return panel;
  }
  std::shared_ptr<ui::View> badge;
  int builds = 0;
  int taps = 0;

 protected:
  NotePanel() = default;
  void buildContents() override {
    ++builds;
    makeCentredTable({200, 100});
    badge = ui::View::create();
    // Starts transparent like the table, so that a test can see reveal raise both.
    badge->setAlpha(0);
    addSubview(badge);
  }
  void backdropTapped() override { ++taps; }
  // Until the build has run both pointers are null, so callers get a list of two nulls.
  std::vector<std::shared_ptr<ui::View>> contents() const override { return {listView, badge}; }
};

class KivPanelViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::resetToolkit(); }
  // Also called by hand between the cases of one test, so it must cope with running more than
  // once. The panel and window go before the toolkit is reset.
  void TearDown() override {
    panel.reset();
    window.reset();
    ui::testing::resetToolkit();
  }
  void place() {
    window = ui::Window::create({390, 844}, {47, 0, 34, 0});
    panel = NotePanel::create();
    window->addSubview(panel);
    panel->setFrame(window->bounds());
  }
  static void runFor(double seconds) { ui::MainQueue::main().runFor(seconds); }

  std::shared_ptr<ui::Window> window;
  std::shared_ptr<NotePanel> panel;
};

TEST_F(KivPanelViewTest, BuildsItsContentsOnceTransparentAfterATenthOfASecondOnAGreyBackdrop) {
  place();
  EXPECT_EQ(panel->backgroundColor(), ui::Color::gray().withAlpha(0.7));
  // 0.09 s and then 0.02 s more bracket the build at 0.1 s.
  runFor(0.09);
  EXPECT_EQ(panel->builds, 0);
  EXPECT_FALSE(panel->listView);
  runFor(0.02);
  ASSERT_EQ(panel->builds, 1);
  ASSERT_TRUE(panel->listView);
  EXPECT_TRUE(panel->hasListInPanel());
  EXPECT_EQ(panel->listView->alpha(), 0);
  EXPECT_EQ(panel->badge->alpha(), 0);
  window->layoutIfNeeded();
  // x is (390 - 200) / 2 = 95 and y is (844 - 100) / 2 = 372: centred in the whole window, with
  // the 47 and 34 insets left out.
  EXPECT_EQ(panel->listView->frame(), ui::Rect(95, 372, 200, 100));  // centred
  runFor(5);
  EXPECT_EQ(panel->builds, 1);
}

TEST_F(KivPanelViewTest, ATapOnTheBackdropReachesThePanel) {
  place();
  runFor(0.1);
  // Well outside the table, which spans x 95 to 295 and y 372 to 472.
  ui::testing::tap(window, {20, 20});
  EXPECT_EQ(panel->taps, 1);
}

TEST_F(KivPanelViewTest, RevealShowsEveryPartAndNothingBeforeTheyAreBuilt) {
  place();
  panel->reveal();  // nothing built: nothing to show, and nothing shown later
  runFor(0.1);
  EXPECT_EQ(panel->listView->alpha(), 0);
  panel->reveal();
  EXPECT_EQ(panel->listView->alpha(), 1);
  EXPECT_EQ(panel->badge->alpha(), 1);
}

TEST_F(KivPanelViewTest, APanelConcealedBeforeItsBuildBuildsNothing) {
  place();
  bool then = false;
  panel->conceal(0, [&] { then = true; });
  EXPECT_TRUE(then);
  EXPECT_TRUE(panel->isConcealed());
  // Runs well past the 0.1 s at which the build would have come.
  runFor(1);
  EXPECT_EQ(panel->builds, 0);
  EXPECT_FALSE(panel->listView);
}

TEST_F(KivPanelViewTest, ConcealTakesThePartsOutAtOnceOrAfterTheirFade) {
  struct Case {
    double fade;
    double outAfter;
  };
  for (const Case c : {Case{0, 0}, Case{0.5, 0.5}}) {
    SCOPED_TRACE(c.fade);
    place();
    runFor(0.1);
    panel->reveal();
    const double start = ui::now();
    int then = 0;
    panel->conceal(c.fade, [&] { ++then; });
    if (c.outAfter > 0) {
      EXPECT_TRUE(panel->hasListInPanel());
      EXPECT_EQ(panel->listView->alpha(), 0);  // model value at once
      // Halfway through the fade, at 0.25 s, the part is still visible on screen although its
      // model alpha is already 0.
      EXPECT_GT(panel->listView->presentationAlpha(start + c.fade / 2), 0);
      EXPECT_EQ(then, 0);
      runFor(c.outAfter);
    }
    EXPECT_FALSE(panel->hasListInPanel());
    // The panel still holds the badge after concealing; it has only left the view tree.
    EXPECT_FALSE(panel->badge->superview());
    EXPECT_EQ(then, 1);
    panel->conceal();  // again: nothing left, nothing breaks
    EXPECT_EQ(then, 1);
    // Gives the next case a fresh window and toolkit, as separate tests would have.
    TearDown();
    SetUp();
  }
}

TEST_F(KivPanelViewTest, AReleasedPanelIsNeverBuilt) {
  place();
  std::weak_ptr<NotePanel> weak = panel;
  panel->removeFromSuperview();
  panel.reset();
  // With the superview and the fixture gone no owner is left, which shows that the pending build
  // doesn't keep the panel alive.
  EXPECT_TRUE(weak.expired());
  runFor(1);  // the deferred build finds nothing to build
}

TEST_F(KivPanelViewTest, GrowingACentredPanelRevealsWhatThePanelShows) {
  window = ui::Window::create({390, 844}, {47, 0, 34, 0});
  auto host = ui::View::create();
  host->setFrame(window->bounds());
  window->addSubview(host);
  panel = NotePanel::create();
  // The test neither adds nor sizes the panel itself; this call does both.
  growCentredPanel(host, panel);
  EXPECT_EQ(panel->frame(), host->bounds());
  // The contents were built at about 0.1 s but stay transparent; the reveal falls between 0.69 s
  // and 0.71 s.
  runFor(0.69);
  ASSERT_TRUE(panel->badge);
  EXPECT_EQ(panel->badge->alpha(), 0);
  runFor(0.02);
  EXPECT_EQ(panel->badge->alpha(), 1);
  EXPECT_EQ(panel->listView->alpha(), 1);
  shrinkCentredPanel(host, panel);
  runFor(1.01);
  EXPECT_FALSE(panel->superview());
}

}  // namespace
}  // namespace kiv
