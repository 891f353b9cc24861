/*
 * Checks how a child's frame follows its parent's size under an autoresizing mask. The table test
 * resizes a parent, compares the child, then resizes back and expects the first frame again. The
 * second test checks that a resize passes down through nested views and leaves out a view placed
 * by constraints. Setting the parent's frame is enough to trigger all of it; no layout pass is
 * called.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/core/View.h"

namespace {

using ui::Autoresizing;
using ui::Rect;
using ui::View;

struct Case {
  const char* what;
  Rect parentBefore;
  Rect child;
  Autoresizing mask;
  // Only a size, because the parent's origin stays as it was.
  ui::Size parentAfter;
  Rect expected;
};

TEST(Autoresizing, AppliesThePlatformRules) {
  using A = Autoresizing;
  // Extra length is shared in proportion to the flexible parts: with a margin of 25 and a width of
  // 75, growing by 100 gives 50 and 150. When those parts are all zero the shares are equal, so 90
  // becomes 30, 30 and 30.
  const std::vector<Case> cases = {
      {"none keeps the frame", {0, 0, 100, 100}, {10, 10, 50, 50}, A::none, {200, 300}, {10, 10, 50, 50}},
      {"flexible size takes the whole delta", {0, 0, 100, 100}, {10, 20, 80, 60},
       A::flexibleWidth | A::flexibleHeight, {150, 80}, {10, 20, 130, 40}},
      {"flexible size from a zero-size parent keeps covering it", {0, 0, 0, 0}, {0, 0, 0, 0},
       A::flexibleWidth | A::flexibleHeight, {390, 844}, {0, 0, 390, 844}},
      {"flexible left margin pins to the right", {0, 0, 100, 100}, {60, 0, 30, 10}, A::flexibleLeftMargin,
       {200, 100}, {160, 0, 30, 10}},
      {"flexible right margin pins to the left", {0, 0, 100, 100}, {60, 0, 30, 10}, A::flexibleRightMargin,
       {200, 100}, {60, 0, 30, 10}},
      {"both margins keep it centred", {0, 0, 100, 100}, {40, 40, 20, 20},
       A::flexibleLeftMargin | A::flexibleRightMargin | A::flexibleTopMargin | A::flexibleBottomMargin,
       {200, 300}, {90, 140, 20, 20}},
      {"margin and width share in proportion", {0, 0, 100, 100}, {25, 0, 75, 10},
       A::flexibleLeftMargin | A::flexibleWidth, {200, 100}, {50, 0, 150, 10}},
      {"all flexible from zero lengths share equally", {0, 0, 0, 0}, {0, 0, 0, 0},
       A::flexibleLeftMargin | A::flexibleWidth | A::flexibleRightMargin, {90, 0}, {30, 0, 30, 0}},
      {"shrinking below zero and back is exact", {0, 0, 100, 100}, {10, 0, 80, 10}, A::flexibleWidth, {0, 100},
       {10, 0, -20, 10}},
  };
  for (const auto& c : cases) {
    auto parent = View::create(), child = View::create();
    parent->setFrame(c.parentBefore);
    child->setFrame(c.child);
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    parent->setFrame({c.parentBefore.origin, c.parentAfter});
    EXPECT_TRUE(ui::nearlyEqual(child->frame(), c.expected)) << c.what << ": " << child->frame();
    // The way back works from the child's current frame, so a width of 80 - 100 = -20 must be kept
    // as it is; clamping it to 0 would return 100 instead of 80.
    parent->setFrame(c.parentBefore);
    EXPECT_TRUE(ui::nearlyEqual(child->frame(), c.child)) << c.what << " (back): " << child->frame();
  }
}

TEST(Autoresizing, CascadesAndSkipsConstrainedViews) {
  auto panel = View::create(), table = View::create(), cell = View::create(), pinned = View::create();
  const auto fill = Autoresizing::flexibleWidth | Autoresizing::flexibleHeight;
  table->setAutoresizingMask(fill);
  cell->setAutoresizingMask(fill);
  pinned->setAutoresizingMask(fill);
  pinned->setTranslatesAutoresizingMaskIntoConstraints(false);  // the layout engine places it
  panel->addSubview(table);
  table->addSubview(cell);
  panel->addSubview(pinned);
  panel->setFrame({0, 0, 300, 600});  // grows from width 0, as a side panel sliding in
  EXPECT_EQ(table->frame(), Rect(0, 0, 300, 600));
  // The cell is resized by the table's own change of size, not by the panel directly.
  EXPECT_EQ(cell->frame(), Rect(0, 0, 300, 600));
  // It has the same fill mask as the table, so only the constraint setting keeps its frame empty.
  EXPECT_EQ(pinned->frame(), Rect());
}

}  // namespace
