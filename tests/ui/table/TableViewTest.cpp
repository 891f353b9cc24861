/*
 * Runs a TableView in a 375 x 700 window through loads, scrolls, batch updates, resizing and
 * touches, and compares cells, offsets and content size with sums worked out from the row heights.
 * Rows come from the fixture's source, which is both data source and delegate. `makeTable` lays
 * the table out before it returns, so rows, heights and estimates that the first load should see
 * are set before that call. The source's counters and `createdCellCount` show how much the table
 * asked for and built. Rows with automatic height count as 44.
 */
#include "ui/table/TableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/ui/table/TableFixture.h"
#include "ui/core/Gesture.h"
#include "ui/testing/Touch.h"

namespace ui::testing {
namespace {

using TableViewTest = TableFixture;

TEST_F(TableViewTest, TenThousandRowsCreateOnlyTheVisibleCellsAndReuseThemOnScroll) {
  source->fill(0, 10000);
  auto table = makeTable();
  // 700 / 44: rows 0..15 intersect the view (row 15 spans 660..704).
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 16u);
  // Cells are made for rows in view, not for the 10000 in the source, so a count above 16 means
  // the table built rows nobody sees.
  EXPECT_EQ(table->createdCellCount(), 16u);
  EXPECT_EQ(visibleTags(*table).front(), 0);
  EXPECT_EQ(table->contentSize().height, 10000 * 44);

  // Jumps of a whole screen leave at most a row cut by the edge in common between two stops, so
  // nearly all cells must change rows at each step.
  for (int screen = 1; screen <= 20; ++screen) table->setContentOffset({0, screen * 700.0});
  // An offset that is not on a row edge can show 17 rows: at 700 the view runs from row 15
  // (660..704) to row 31 (1364..1408).
  EXPECT_LE(table->createdCellCount(), 18u);
  int reuses = 0;
  // The unchecked cast holds because `makeTable` registers CountingCell under the identifier that
  // the source dequeues.
  for (const auto& c : table->visibleCells()) reuses += std::static_pointer_cast<CountingCell>(c)->reuses;
  EXPECT_GT(reuses, 0);
  // An IndexPath is written row first, then section. 14000 / 44 is 318 in integers, and row 318
  // spans 13992..14036, across the top edge.
  EXPECT_EQ(table->indexPathsForVisibleRows().front(), (IndexPath{14000 / 44, 0}));
  expectCellsMatchRows(*table);
  // Cells that left are out of the view tree; only visible cells are subviews.
  size_t cellSubviews = 0;
  for (const auto& v : table->subviews()) cellSubviews += dynamic_cast<TableViewCell*>(v.get()) != nullptr;
  EXPECT_EQ(cellSubviews, table->visibleCells().size());
}

// A table going away hands its shown and pooled cells out of itself; a second table whose
// factory takes them up shows its rows in them, and the first loads again with new cells.
TEST_F(TableViewTest, TakenCellsLeaveTheTableAndServeAnotherOne) {
  source->fill(0, 100);
  auto first = makeTable();
  first->setContentOffset({0, 22});  // 17 rows in view, then 16 again: a cell goes to the pool
  // 1760 is exactly the top of row 40, so rows 40..55 fill the view with 16 cells and one of the
  // 17 stays pooled.
  first->setContentOffset({0, 44 * 40.0});
  const auto shown = first->visibleCells();
  ASSERT_EQ(shown.size(), 16u);
  const size_t created = first->createdCellCount();
  // Without a pooled cell, the checks below would cover shown cells alone.
  ASSERT_GT(created, shown.size());

  auto taken = first->takeCells();
  EXPECT_EQ(taken.size(), created);
  for (const auto& cell : shown) EXPECT_NE(std::find(taken.begin(), taken.end(), cell), taken.end());
  for (const auto& cell : taken) {
    // Another table will adopt these cells, so they must come without a parent and without
    // leftover transparency or hiding.
    EXPECT_EQ(cell->superview(), nullptr);
    EXPECT_EQ(cell->alpha(), 1);
    EXPECT_FALSE(cell->isHidden());
  }
  EXPECT_TRUE(first->visibleCells().empty());

  // The factory empties this copy, while `taken` stays whole for the membership checks further
  // down.
  auto spare = std::make_shared<std::vector<std::shared_ptr<TableViewCell>>>(taken);
  auto second = TableView::create({0, 0, 375, 700}, TableViewStyle::plain);
  second->registerCell("row", [spare](const std::string& id) -> std::shared_ptr<TableViewCell> {
    // The second table needs 16 cells and more than that are spare, so a new cell here would make
    // the membership check below fail.
    if (spare->empty()) return CountingCell::create(CellStyle::default_, id);
    auto cell = spare->back();
    spare->pop_back();
    return cell;
  });
  second->setDataSource(source);
  second->setDelegate(source);
  window->addSubview(second);
  second->layoutIfNeeded();
  for (const auto& cell : second->visibleCells()) EXPECT_NE(std::find(taken.begin(), taken.end(), cell), taken.end());
  expectCellsMatchRows(*second);

  // The first table, laid out again, shows its rows in cells of its own.
  first->layoutIfNeeded();
  ASSERT_EQ(first->visibleCells().size(), 16u);
  // The first table must not still hold references to cells it gave away, or two tables would lay
  // out the same cell.
  for (const auto& cell : first->visibleCells()) EXPECT_EQ(std::find(taken.begin(), taken.end(), cell), taken.end());
  expectCellsMatchRows(*first);
}

// Sections at the end whose rows all have one estimate are kept as one run without a height per
// row; the table reads as one given every row's estimate: the same content size, rows, places
// and offsets through scrolls, jumps and updates.
TEST_F(TableViewTest, AUniformRunOfEstimatesReadsAsEstimatesGivenRowByRow) {
  // Both sources give the same rows, heights and estimates. The one difference is
  // `uniformEstimate`, set below on the first, so a mismatch between the tables comes from the
  // uniform run.
  auto otherSource = std::make_shared<RowsSource>();
  for (auto* s : {source.get(), otherSource.get()}) {
    s->fill(0, 30);
    s->fill(1, 3000, 100);
    s->fill(2, 5000, 10000);
    // Real heights of 30, 50 and 70 mostly differ from the estimate of 50, so showing rows changes
    // heights inside the run.
    s->height = [](const IndexPath& p) { return 30.0 + (p.row % 3) * 20; };
    s->headerHeight = [](int) { return 12.0; };
    s->estimate = [](const IndexPath& p) { return p.section == 0 ? 40.0 + p.row % 2 : 50.0; };
  }
  // Section 0 alternates between 40 and 41 and so cannot be uniform. The 50 for the others has to
  // equal what `estimate` returns for their rows, or the tables would rightly differ.
  source->uniformEstimate = [](int s) -> std::optional<double> {
    if (s == 0) return std::nullopt;
    return 50.0;
  };
  auto uniform = makeTable();
  auto plainTable = TableView::create({0, 0, 375, 700}, TableViewStyle::plain);
  plainTable->registerCell<CountingCell>("row");
  plainTable->setDataSource(otherSource);
  plainTable->setDelegate(otherSource);
  window->addSubview(plainTable);
  plainTable->layoutIfNeeded();

  // An ASSERT inside this lambda leaves the lambda, not the test, so later stages still run after
  // a mismatch. The trace names the stage that failed.
  auto same = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(uniform->contentSize(), plainTable->contentSize());
    ASSERT_EQ(uniform->contentOffset(), plainTable->contentOffset());
    ASSERT_EQ(uniform->indexPathsForVisibleRows(), plainTable->indexPathsForVisibleRows());
    for (const auto& p : uniform->indexPathsForVisibleRows()) ASSERT_EQ(uniform->rectForRow(p), plainTable->rectForRow(p));
    // The points fall in section 0 (0 and 900), section 1 (40000), section 2 (160000) and past the
    // end (1e9), where both tables must give the same answer too.
    for (double y : {0.0, 900.0, 40000.0, 160000.0, 1e9}) {
      ASSERT_EQ(uniform->indexPathForRow({10, y}), plainTable->indexPathForRow({10, y})) << y;
    }
  };
  same("loaded");
  for (auto* t : {uniform.get(), plainTable.get()}) t->setContentOffset({0, 20000});
  same("scrolled into the run");
  for (auto* t : {uniform.get(), plainTable.get()}) t->scrollToRow({4999, 2}, ScrollPosition::bottom, false);
  same("at the last row");
  // The sources change before the tables are told, so the row counts read during the update
  // already match the announced edits: 3001 rows in section 1 and 4999 in section 2.
  for (auto* s : {source.get(), otherSource.get()}) {
    s->sections[2].erase(s->sections[2].begin() + 10);
    s->sections[1].insert(s->sections[1].begin() + 2000, 7);
  }
  for (auto* t : {uniform.get(), plainTable.get()}) {
    t->performBatchUpdates([t] {
      t->deleteRows({IndexPath{10, 2}}, RowAnimation::none);
      t->insertRows({IndexPath{2000, 1}}, RowAnimation::none);
    });
    // The ten rows 1990..1999 add up to 500, so the inserted row 2000 is on screen when the cells
    // are compared with the source.
    t->scrollToRow({1990, 1}, ScrollPosition::top, false);
    t->layoutIfNeeded();
  }
  same("after updates in the run");
  expectCellsMatchRows(*uniform);
}

TEST_F(TableViewTest, ReloadAsksHeightsOnlyNearTheVisibleArea) {
  source->fill(0, 10000);
  source->height = [](const IndexPath&) { return 70.0; };
  auto table = makeTable();
  // `makeTable` has already asked for heights, so the counter restarts to measure the reload
  // alone.
  source->heightCalls = 0;
  table->reloadData();
  table->layoutIfNeeded();
  EXPECT_GT(source->heightCalls, 0);
  // The view holds 16 rows by the 44 estimate and 10 by the real 70. The limit leaves room for
  // either, but not for a walk over the 10000 rows.
  EXPECT_LE(source->heightCalls, 20);
  // Known rows have their real height, the rest count with the estimate.
  EXPECT_EQ(table->rectForRow({3, 0}), (Rect{0, 210, 375, 70}));
  // Rows 0..9 end exactly at 700, and row 10, which starts there, does not count as visible.
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 10u);
  // Every row asked counts with 70, every other one with the estimate.
  EXPECT_DOUBLE_EQ(table->contentSize().height, source->heightCalls * 70 + (10000 - source->heightCalls) * 44);
}

// Answers the estimates of a load in one request per section, and says which it was asked for.
class BatchEstimates : public RowsSource {
 public:
  // The arguments of one batch call, with `rows` taken from the length of the span to fill.
  struct Request {
    int section, firstRow;
    size_t rows;
  };
  std::vector<Request> requests;
  // Slot i of `out` belongs to row `firstRow + i`. `estimate` must be set before the table loads,
  // since calling an empty std::function throws.
  void estimatedHeightsForRows(TableView&, int section, int firstRow, std::span<double> out) override {
    requests.push_back({section, firstRow, out.size()});
    for (size_t i = 0; i < out.size(); ++i) out[i] = estimate({firstRow + static_cast<int>(i), section});
  }
};

// Runs the same load with both kinds of delegate and expects one content height, worked out from
// the estimates and the heights asked.
TEST_F(TableViewTest, EstimatesOfALoadComeFromTheDelegateEitherRowByRowOrInOneRequest) {
  // Rows of section 0 estimate 30 + row, section 1 every third row unusable (the table's 44).
  auto estimate = [](const IndexPath& p) {
    // Both kinds of unusable value occur: row 3 gives -1, rows 0 and 6 give NaN. Each must count
    // as 44, because a single NaN added in would spoil the whole content height.
    if (p.section == 1 && p.row % 3 == 0) return p.row % 2 ? -1.0 : std::nan("");
    return 30.0 + p.row + 100 * p.section;
  };
  double expected = 0;
  for (int r = 0; r < 4000; ++r) expected += 30 + r;
  for (int r = 0; r < 3000; ++r) expected += r % 3 == 0 ? 44 : 130 + r;
  for (bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "in one request" : "row by row");
    auto batch = std::make_shared<BatchEstimates>();
    // The swap comes before `fill` and `makeTable`, which both work on whatever `source` points
    // to.
    if (batched) source = batch;
    source->fill(0, 4000);
    source->fill(1, 3000);
    source->estimate = estimate;
    auto table = makeTable();
    // The first rows are asked their real (automatic: 44) heights, the others keep their estimate.
    const double asked = source->heightCalls;
    ASSERT_GT(asked, 0);
    double askedEstimates = 0;
    // Assumes the rows asked are the first ones of section 0, once each. With 16 asked, estimates
    // of 30..45, 600 in all, give way to 16 * 44 = 704.
    for (int r = 0; r < source->heightCalls; ++r) askedEstimates += 30 + r;
    EXPECT_DOUBLE_EQ(table->contentSize().height, expected - askedEstimates + asked * 44);
    if (batched) {
      // One request per section, however many rows it has.
      ASSERT_EQ(batch->requests.size(), 2u);
      EXPECT_EQ(batch->requests[0].section, 0);
      EXPECT_EQ(batch->requests[1].section, 1);
      EXPECT_EQ(batch->requests[1].firstRow, 0);
      EXPECT_EQ(batch->requests[1].rows, 3000u);
    }
    // The window outlives this pass, so the table is taken out before the next one adds its own.
    table->removeFromSuperview();
  }
}

// Learning a real height above the view moves the rows below it within the content, and the offset
// has to move by the same amount. Row 4999 is 80 high against an estimate of 44, so the correction
// there is 36.
TEST_F(TableViewTest, RowsOnScreenDoNotJumpWhenEstimatesAboveAreRefined) {
  source->fill(0, 10000);
  source->height = [](const IndexPath& p) { return 60.0 + (p.row % 3) * 20; };
  auto table = makeTable();
  // Jumping straight to row 5000 leaves nearly all rows above it on their estimates, to be refined
  // while scrolling back.
  table->scrollToRow({5000, 0}, ScrollPosition::top, false);
  ASSERT_EQ(table->indexPathsForVisibleRows().front(), (IndexPath{5000, 0}));
  // 30 steps of 25 make 750, more than one full screen of rows coming in at the top.
  for (int step = 0; step < 30; ++step) {
    std::map<IndexPath, double> onScreen;
    for (const auto& p : table->indexPathsForVisibleRows())
      onScreen[p] = table->cellForRow(p)->frame().y() - table->contentOffset().y;
    table->scrollBy(0, 25);  // finger down: earlier rows come in at the top
    for (const auto& p : table->indexPathsForVisibleRows()) {
      auto before = onScreen.find(p);
      // A row that has just come in has no earlier position to compare with.
      if (before == onScreen.end()) continue;
      // Positions are relative to the offset, so the check holds whether or not the offset was
      // corrected in this step: a row moves by the finger's 25 and nothing else.
      EXPECT_DOUBLE_EQ(table->cellForRow(p)->frame().y() - table->contentOffset().y, before->second + 25)
          << "row " << p << " step " << step;
    }
  }
  expectCellsMatchRows(*table);
}

// With insets of 20 and 30 the offset ranges from -20 to 100 * 44 - 700 + 30 = 3730, and targets
// outside that are clamped.
TEST_F(TableViewTest, ScrollToRowPlacesTheRowAtThePosition) {
  source->fill(0, 100);
  auto table = makeTable();
  table->setContentInset({20, 0, 30, 0});
  struct Case {
    int row;
    ScrollPosition position;
    double offset;
  };
  // The middle case centres row 50 in the 650 left between the insets: its centre is 2222, less
  // 325 and the top inset of 20, giving 1877. The order of the last three matters, as each `none`
  // case starts from the offset the one before it left.
  const Case cases[] = {
      {99, ScrollPosition::bottom, 100 * 44 - 700 + 30},
      {50, ScrollPosition::top, 50 * 44 - 20},
      {50, ScrollPosition::middle, 50 * 44 + 22 - (700 - 50) / 2.0 - 20},
      {0, ScrollPosition::bottom, -20},  // clamped at the top
      {99, ScrollPosition::top, 100 * 44 - 700 + 30},  // clamped at the end
      {20, ScrollPosition::none, 20 * 44 - 20},  // above the view: brought in at the top
      {25, ScrollPosition::none, 20 * 44 - 20},  // already fully visible: no move
  };
  table->setContentOffset({0, -20});
  for (const auto& c : cases) {
    if (c.position != ScrollPosition::none) table->setContentOffset({0, -20});
    table->scrollToRow({c.row, 0}, c.position, false);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, c.offset) << "row " << c.row;
    // The cell must exist as soon as the scroll call returns, with no layout pass requested in
    // between.
    EXPECT_TRUE(table->cellForRow({c.row, 0})) << "row " << c.row;
  }
  table->scrollToRow({500, 0}, ScrollPosition::bottom, false);  // no such row: ignored
  table->scrollToRow({0, 3}, ScrollPosition::bottom, false);
  EXPECT_DOUBLE_EQ(table->contentOffset().y, 20 * 44 - 20);
}

// Heights run from 50 to 139, all above the 44 estimate, so the content grows as rows near the end
// are measured. The target has to be worked out from the measured heights, not from the first
// guess.
TEST_F(TableViewTest, ScrollToTheLastRowWithUnevenHeightsLandsExactly) {
  source->fill(0, 300);
  source->height = [](const IndexPath& p) { return 50.0 + (p.row * 37) % 90; };
  auto table = makeTable();
  table->setContentInset({20, 0, 0, 0});
  table->scrollToRow({299, 0}, ScrollPosition::bottom, true);
  auto last = table->cellForRow({299, 0});
  ASSERT_TRUE(last);
  // There is no bottom inset, so the last row's lower edge meets the lower edge of the view. The
  // offset already has its final value here, though the animation has just begun.
  EXPECT_DOUBLE_EQ(last->frame().maxY(), table->contentOffset().y + 700);
  EXPECT_DOUBLE_EQ(table->contentOffset().y, table->maxContentOffset().y);
  EXPECT_TRUE(table->hasRunningAnimation(now()));  // the renderer sees it move
  MainQueue::main().runFor(0.3);
  EXPECT_FALSE(table->hasRunningAnimation(now()));
}

TEST_F(TableViewTest, AnimatedScrollKeepsTheRowsItPassesUntilItEnds) {
  source->fill(0, 100);
  auto table = makeTable();
  table->setContentOffset({0, 300}, true);
  EXPECT_TRUE(table->cellForRow({0, 0}));  // still on screen while the content moves
  EXPECT_TRUE(table->cellForRow({22, 0}));  // where it is going: 300 + 700 = row 22's span
  MainQueue::main().runFor(ScrollView::scrollAnimationDuration);
  EXPECT_FALSE(table->cellForRow({0, 0}));
  // Row 6 spans 264..308 and so is the one cut by the new top edge at 300.
  EXPECT_EQ(table->indexPathsForVisibleRows().front(), (IndexPath{6, 0}));
  expectCellsMatchRows(*table);
}

// Stacks the gap, then per section a header of 40 and rows of 70: section 1's rows start at gap +
// 40 + 140 + 40, and section 2's at gap + 120 + 350.
TEST_F(TableViewTest, SectionHeadersSitAboveTheirRowsAndAreMadeWhenVisible) {
  source->fill(0, 2);
  source->fill(1, 3, 10);
  source->fill(2, 20, 20);
  source->makeHeaders = true;
  source->headerHeight = [](int) { return 40.0; };
  source->height = [](const IndexPath&) { return 70.0; };
  auto table = makeTable(TableViewStyle::grouped);
  const double gap = TableView::groupedGap;
  ASSERT_TRUE(table->headerView(0));
  EXPECT_EQ(table->headerView(0)->tag(), 1000);
  EXPECT_EQ(table->headerView(0)->frame(), (Rect{0, gap, 375, 40}));
  EXPECT_EQ(table->rectForRow({0, 0}).y(), gap + 40);
  ASSERT_TRUE(table->headerView(1));
  EXPECT_EQ(table->headerView(1)->frame().y(), gap + 40 + 2 * 70);
  EXPECT_EQ(table->rectForRow({0, 1}).y(), gap + 80 + 2 * 70);
  EXPECT_EQ(table->rectForRow({0, 2}).y(), gap + 120 + 5 * 70);
  EXPECT_FALSE(table->headerView(3));
  // Headers are in front of the cells.
  EXPECT_EQ(table->subviews().back()->tag() >= 1000, true);

  const int made = source->headerViewCalls;
  // Section 2's header sits at gap + 430, still on the first screen, so all three headers are
  // made.
  EXPECT_EQ(made, 3);
  table->setContentOffset({0, 1000});  // only section 2's rows in view
  EXPECT_FALSE(table->headerView(0));
  EXPECT_FALSE(table->headerView(2));
  EXPECT_EQ(source->headerViewCalls, made);
  table->setContentOffset({0, 0});
  EXPECT_TRUE(table->headerView(0));
  // Headers that left are requested again from the delegate on return, not kept, so the count
  // doubles.
  EXPECT_EQ(source->headerViewCalls, 2 * made);
}

// A table header or footer view replaces the grouped gap at its end, even when its height is
// almost nothing. The height is 1e-9 and not zero, hence the comparisons with a tolerance.
TEST_F(TableViewTest, GroupedGapGoesAwayWithTinyTableHeaderAndFooterViews) {
  source->fill(0, 3);
  source->height = [](const IndexPath&) { return 70.0; };
  auto table = makeTable(TableViewStyle::grouped);
  EXPECT_EQ(table->rectForRow({0, 0}).y(), TableView::groupedGap);
  EXPECT_EQ(table->contentSize().height, 210 + 2 * TableView::groupedGap);

  auto tiny = [] {
    auto v = View::create();
    v->setFrame({0, 0, 0, 1e-9});
    return v;
  };
  table->setTableHeaderView(tiny());
  table->setTableFooterView(tiny());
  table->layoutIfNeeded();
  EXPECT_NEAR(table->rectForRow({0, 0}).y(), 0, 1e-6);
  EXPECT_NEAR(table->contentSize().height, 210, 1e-6);
  // The view was given a width of 0, and the table stretches it to its own.
  EXPECT_EQ(table->tableHeaderView()->frame().width(), 375);
  EXPECT_EQ(table->tableHeaderView()->superview().get(), table.get());
}

TEST_F(TableViewTest, ContentInsetKeepsTheFirstRowBelowTheInset) {
  source->fill(0, 30);
  auto table = makeTable();
  table->setContentInset({20, 0, 10, 0});
  // Setting the inset moves a table resting at the top from offset 0 to -20, without a scroll
  // call.
  EXPECT_EQ(table->contentOffset().y, -20);
  auto first = table->cellForRow({0, 0});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->frame().y() - table->contentOffset().y, 20);  // on screen, below the inset
  EXPECT_EQ(table->maxContentOffset().y, 30 * 44 + 10 - 700);
}

TEST_F(TableViewTest, ResizingTheTableFillsTheNewArea) {
  source->fill(0, 100);
  auto table = makeTable();
  // With no height no row intersects the view, so the 16 cells of the first layout leave the
  // screen and become available for reuse.
  table->setFrame({0, 0, 375, 0});
  table->layoutIfNeeded();
  EXPECT_TRUE(table->visibleCells().empty());
  table->setFrame({0, 0, 320, 300});
  table->layoutIfNeeded();
  // Rows 0..6 are in view, as row 6 spans 264..308.
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 7u);  // 300 / 44
  for (const auto& c : table->visibleCells()) EXPECT_EQ(c->frame().width(), 320);
  EXPECT_EQ(table->createdCellCount(), 16u);  // the first screen's cells came back
}

class InsetCell : public TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  static std::shared_ptr<InsetCell> create(CellStyle style, const std::string& id) {
    return std::shared_ptr<InsetCell>(new InsetCell(style, id));
  }
  // The base class runs first because it sizes the content view to the full bounds; called last,
  // it would overwrite this frame. In a 375 x 70 cell the insets leave 365 x 63.
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    contentView()->setFrame(bounds().inset({5, 5, 2, 5}));
  }
};

TEST_F(TableViewTest, CellsLayOutTheirContentViewOnEachPass) {
  source->fill(0, 3);
  source->height = [](const IndexPath&) { return 70.0; };
  auto table = TableView::create({0, 0, 375, 700}, TableViewStyle::plain);
  table->registerCell<InsetCell>("row");
  table->setDataSource(source);
  table->setDelegate(source);
  window->addSubview(table);
  table->layoutIfNeeded();
  auto cell = table->cellForRow({1, 0});
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->contentView()->superview().get(), cell.get());
  EXPECT_EQ(cell->subviews().front(), cell->contentView());
  EXPECT_EQ(cell->contentView()->frame(), (Rect{5, 5, 365, 63}));
  EXPECT_EQ(source->displayed.size(), 3u);  // willDisplay once per row shown

  // A cell without the override, outside any table, shows the default: the content view fills the
  // bounds.
  auto plain = TableViewCell::create(CellStyle::default_, "x");
  plain->setFrame({0, 0, 200, 44});
  plain->layoutIfNeeded();
  EXPECT_EQ(plain->contentView()->frame(), (Rect{0, 0, 200, 44}));
}

TEST_F(TableViewTest, CellsAppearInPlaceWhenATableIsLaidOutInsideAnAnimation) {
  source->fill(0, 30);
  auto table = TableView::create({0, 0, 375, 0}, TableViewStyle::grouped);
  table->registerCell<CountingCell>("row");
  table->setDataSource(source);
  table->setDelegate(source);
  window->addSubview(table);
  // The table starts with no height, so its first cells are made during the animated layout. They
  // must take their frames at once and not fly in from an empty rectangle.
  View::animate(1.0, 0, 1.0, 0, AnimationOptions::layoutSubviews, [&] { table->setFrame({0, 0, 375, 700}); });
  ASSERT_FALSE(table->visibleCells().empty());
  EXPECT_TRUE(table->hasRunningAnimation(now()));  // the table itself grows on screen
  for (const auto& cell : table->visibleCells()) {
    EXPECT_EQ(cell->presentationFrame(now()), cell->frame());
    EXPECT_EQ(cell->presentationAlpha(now()), 1);
  }
}

TEST_F(TableViewTest, GoneDataSourceOrDelegateReadsAsEmptyAndDefaults) {
  source->fill(0, 5);
  auto table = makeTable();
  source->height = [](const IndexPath&) { return 70.0; };
  std::weak_ptr<RowsSource> weak = source;
  // The fixture held the last strong reference, so the expiry check proves that the table does not
  // keep its data source or delegate alive.
  source.reset();
  ASSERT_TRUE(weak.expired());
  table->reloadData();
  table->layoutIfNeeded();
  EXPECT_EQ(table->numberOfSections(), 0);
  EXPECT_EQ(table->numberOfRows(0), 0);
  EXPECT_TRUE(table->visibleCells().empty());
  EXPECT_EQ(table->rectForRow({0, 0}), Rect::zero());
}

TEST_F(TableViewTest, UnregisteredIdentifierStopsWithAMessage) {
  auto table = makeTable();
  // The death test runs the call in a child process and matches the text against what that process
  // writes to stderr. The table knows only "row".
  EXPECT_DEATH(table->dequeueReusableCell("nothing", {0, 0}), "register a cell");
}

// The recognizer sits on the panel, not the table, so a tap on a row has to reach the parent while
// a drag is taken by the table's own scrolling.
TEST_F(TableViewTest, TapOnARowFiresThePanelsTapAndADragScrolls) {
  source->fill(0, 100);
  auto panel = View::create();
  panel->setFrame({0, 0, 375, 700});
  window->addSubview(panel);
  int taps = 0;
  panel->addGestureRecognizer(TapGestureRecognizer::create(panel, [&taps](GestureRecognizer&) { ++taps; }));
  auto table = TableView::create({0, 100, 375, 400}, TableViewStyle::grouped);
  table->registerCell<CountingCell>("row");
  table->setDataSource(source);
  table->setDelegate(source);
  panel->addSubview(table);
  table->layoutIfNeeded();

  tap(window, {100, 200});
  EXPECT_EQ(taps, 1);
  // Both ends lie inside the table, which covers 100..500 in the window. The finger moves up by
  // 300 and the offset follows by the full 300.
  drag(window, {100, 450}, {100, 150});
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(table->contentOffset().y, 300);
  expectCellsMatchRows(*table);
}

TEST_F(TableViewTest, SelectingARowTellsTheDelegate) {
  struct Selecting : RowsSource {
    std::vector<IndexPath> selected;
    void didSelectRowAt(TableView&, const IndexPath& p) override { selected.push_back(p); }
  };
  auto selecting = std::make_shared<Selecting>();
  selecting->fill(0, 10);
  // Set before `makeTable`, which installs `source` as data source and delegate, so
  // `didSelectRowAt` reaches this object.
  source = selecting;
  auto table = makeTable();
  table->selectRow({2, 0});
  table->selectRow({20, 0});  // no such row
  EXPECT_EQ(selecting->selected, (std::vector<IndexPath>{{2, 0}}));
  EXPECT_TRUE(table->cellForRow({2, 0})->isSelected());
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{2, 0}));
  // The lookup takes a point in the content: 133 is just inside row 3 (132..176), while 5000 lies
  // past the 440 that ten rows fill and gives no row.
  EXPECT_EQ(table->indexPathForRow({10, 3 * 44 + 1}), (IndexPath{3, 0}));
  EXPECT_EQ(table->indexPathForRow({10, 5000}), std::nullopt);
}

}  // namespace
}  // namespace ui::testing
