/*
 * Checks that a table view stays in step with its data source when rows or sections are inserted,
 * deleted or reloaded. The usual order in a test is to change the source's rows, tell the table
 * which index paths changed, then compare counts, cells and frames. Index paths are written {row,
 * section}. Time moves on only where a test runs the main queue, so values read before that belong
 * to the start of an animation and values read after it to the end.
 */
#include <gtest/gtest.h>

#include "tests/ui/table/TableFixture.h"
#include "ui/core/Log.h"

namespace ui::testing {
namespace {

using TableViewUpdatesTest = TableFixture;

TEST_F(TableViewUpdatesTest, BatchOfInsertsDeletesAndReloadsKeepsRowsInStep) {
  source->fill(0, 10000);
  auto table = makeTable();
  const size_t created = table->createdCellCount();
  auto& rows = source->sections[0];
  // Old rows 1 and 3 go, old row 2 changes, two rows come in at new indexes 0 and 4.
  rows.erase(rows.begin() + 3);
  // The higher index goes first, so index 1 still names old row 1. After both erasures old row 2
  // sits at index 1, which is why the next line changes rows[1].
  rows.erase(rows.begin() + 1);
  rows[1] = -2;
  rows.insert(rows.begin(), -100);
  // The front of the section is now -100, old row 0, -2, old row 4, -104. Old row 2 is back at
  // index 2, and the count is 10000 - 2 + 2.
  rows.insert(rows.begin() + 4, -104);
  table->beginUpdates();
  // Deletes and reloads name rows by their index before the batch, inserts by their index after
  // it. The order of the three calls therefore does not shift any index.
  table->deleteRows({{1, 0}, {3, 0}}, RowAnimation::none);
  table->reloadRows({{2, 0}}, RowAnimation::none);
  table->insertRows({{0, 0}, {4, 0}}, RowAnimation::none);
  table->endUpdates();
  EXPECT_EQ(table->numberOfRows(0), 10000);
  EXPECT_EQ(visibleTags(*table).front(), -100);
  EXPECT_EQ(table->cellForRow({2, 0})->tag(), -2);
  expectCellsMatchRows(*table);
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 16u);
  EXPECT_LE(table->createdCellCount(), created + 1);  // a reload may need one more cell

  // Each call alone is its own batch.
  rows.push_back(77);
  // The section holds 10001 rows at this point, so the appended row has index 10000. Deleting row
  // 0 next moves it to 9999, where the last check finds it.
  table->insertRows({{10000, 0}}, RowAnimation::automatic);
  rows.erase(rows.begin());
  table->deleteRows({{0, 0}}, RowAnimation::automatic);
  EXPECT_EQ(table->numberOfRows(0), 10000);
  MainQueue::main().runFor(TableView::animationDuration);
  expectCellsMatchRows(*table);
  table->scrollToRow({9999, 0}, ScrollPosition::bottom, false);
  EXPECT_EQ(table->cellForRow({9999, 0})->tag(), 77);
}

TEST_F(TableViewUpdatesTest, InconsistentBatchIsReportedAndRecoveredByAReload) {
  // Each case changes the rows through the reference and reports something that does not fit. The
  // vector is the source's own section, so the edit is what the table sees when it asks again.
  struct Case {
    const char* what;
    std::function<void(std::vector<int>&, TableView&)> update;
  };
  const Case cases[] = {
      {"insert with no new row", [](std::vector<int>&, TableView& t) { t.insertRows({{0, 0}}, RowAnimation::fade); }},
      {"two deleted, one gone",
       [](std::vector<int>& r, TableView& t) {
         r.pop_back();
         // Two deletions from 30 rows would leave 28, but the source has 29.
         t.deleteRows({{0, 0}, {1, 0}}, RowAnimation::fade);
       }},
      {"row past the end",
       [](std::vector<int>& r, TableView& t) {
         r.pop_back();
         // The count agrees here, 30 - 1 = 29. Only the index is wrong, so comparing counts alone
         // would not catch this case.
         t.deleteRows({{40, 0}}, RowAnimation::none);
       }},
      {"section that does not exist",
       [](std::vector<int>& r, TableView& t) {
         r.push_back(1);
         t.insertRows({{0, 5}}, RowAnimation::none);
       }},
      {"deleted and reloaded",
       [](std::vector<int>& r, TableView& t) {
         r.pop_back();
         t.beginUpdates();
         t.deleteRows({{2, 0}}, RowAnimation::none);
         // The count agrees again; the conflict is that row 2 is both deleted and reloaded in one
         // batch.
         t.reloadRows({{2, 0}}, RowAnimation::none);
         t.endUpdates();
       }},
      {"changed count with an empty batch",
       [](std::vector<int>& r, TableView& t) {
         r.push_back(5);
         // Nothing is reported, yet the source went from 30 to 31 rows, so even an empty batch has
         // to compare counts.
         t.performBatchUpdates([] {});
       }},
  };
  for (const auto& c : cases) {
    source->fill(0, 30);
    auto table = makeTable();
    // The capture starts after the table is made, so it counts only what the update logs. Exactly
    // one error is expected per case.
    log::ScopedLogCapture capture(log::Level::error);
    c.update(source->sections[0], *table);
    EXPECT_EQ(capture.count("invalid batch update"), 1u) << c.what;
    table->layoutIfNeeded();
    // The count must come from the source again and not from the batch's own arithmetic: the first
    // case ends at 30 rows, not 31.
    EXPECT_EQ(table->numberOfRows(0), static_cast<int>(source->sections[0].size())) << c.what;
    EXPECT_FALSE(table->visibleCells().empty()) << c.what;
    expectCellsMatchRows(*table);
    table->removeFromSuperview();
  }
}

TEST_F(TableViewUpdatesTest, InsertedRowsAnimateInTheWayAsked) {
  struct Case {
    RowAnimation animation;
    Rect startFrame;  // at the start of the animation, the row's final frame being (0, 44, 375, 44)
    double startAlpha;
  };
  const Case cases[] = {
      {RowAnimation::fade, {0, 44, 375, 44}, 0},
      {RowAnimation::automatic, {0, 44, 375, 44}, 0},
      {RowAnimation::right, {375, 44, 375, 44}, 1},
      {RowAnimation::left, {-375, 44, 375, 44}, 1},
      {RowAnimation::none, {0, 44, 375, 44}, 1},
  };
  for (const auto& c : cases) {
    source->fill(0, 5);
    auto table = makeTable();
    // The new row takes index 1, so with rows 44 high its final frame starts at y = 44.
    source->sections[0].insert(source->sections[0].begin() + 1, 99);
    table->insertRows({{1, 0}}, c.animation);
    auto cell = table->cellForRow({1, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->tag(), 99);
    // Model values are final at once; the renderer sees the way in.
    EXPECT_EQ(cell->frame(), (Rect{0, 44, 375, 44}));
    EXPECT_EQ(cell->alpha(), 1);
    // The clock has not moved since the insert, so now() gives the first moment of the animation.
    // A row from the right starts one full width out, at x = 375, and one from the left at -375.
    EXPECT_EQ(cell->presentationFrame(now()), c.startFrame);
    EXPECT_EQ(cell->presentationAlpha(now()), c.startAlpha);
    // The row below slides down to make room (unless nothing animates).
    auto below = table->cellForRow({2, 0});
    // This row had index 1 before the insert. It ends at 2 * 44 = 88 and is still drawn at 44 when
    // the slide begins.
    EXPECT_EQ(below->frame().y(), 88);
    if (c.animation != RowAnimation::none) {
      EXPECT_EQ(below->presentationFrame(now()).y(), 44);
    }
    MainQueue::main().runFor(TableView::animationDuration);
    EXPECT_FALSE(cell->hasRunningAnimation(now()));
    table->removeFromSuperview();
  }
}

TEST_F(TableViewUpdatesTest, DeletedRowFadesOutThenItsCellIsReused) {
  source->fill(0, 30);
  auto table = makeTable();
  auto leaving = table->cellForRow({0, 0});
  const size_t created = table->createdCellCount();
  source->sections[0].erase(source->sections[0].begin());
  table->deleteRows({{0, 0}}, RowAnimation::fade);
  // The deleted row's cell loses its index path at once, although the view stays in the table
  // until the fade ends.
  EXPECT_FALSE(table->indexPathForCell(leaving.get()));
  EXPECT_EQ(leaving->superview().get(), table.get());  // still on screen, fading
  EXPECT_LT(leaving->presentationAlpha(now() + 0.15), 1);
  MainQueue::main().runFor(TableView::animationDuration);
  EXPECT_FALSE(leaving->superview());
  EXPECT_EQ(table->createdCellCount(), created + 1);  // the row that moved up into view

  // The cell that faded out has gone back for reuse: asking for one returns the same object, and
  // the created count does not rise. It must come back with full alpha despite the fade.
  EXPECT_EQ(table->dequeueReusableCell("row", {0, 0}), leaving);
  EXPECT_EQ(table->createdCellCount(), created + 1);
  EXPECT_EQ(leaving->alpha(), 1);
  expectCellsMatchRows(*table);
}

// A burst of deletions at the top while the clock stands still (one after the other, as a room
// empties): no more cells fade out than the screen shows, the ones put away early are reused for
// the rows moving up, and one main-queue item finishes every fade.
TEST_F(TableViewUpdatesTest, ABurstOfDeletionsKeepsNoMoreFadingCellsThanTheScreenShows) {
  source->fill(0, 3000);
  auto table = makeTable();
  const size_t shown = table->visibleCells().size();
  const size_t created = table->createdCellCount();
  const size_t pendingBefore = MainQueue::main().pendingCount();
  // 1000 of the 3000 rows are left at the end, so there are always rows to move up. The layout in
  // each round makes the table fetch cells for them before the next deletion.
  for (int i = 0; i < 2000; ++i) {
    source->sections[0].erase(source->sections[0].begin());
    table->deleteRows({{0, 0}}, RowAnimation::fade);
    table->layoutIfNeeded();
  }
  size_t onScreen = 0;
  for (const auto& view : table->subviews())
    if (std::dynamic_pointer_cast<TableViewCell>(view)) ++onScreen;
  // The limits below depend on the number of rows shown and not on the 2000 deletions, so a cell
  // or queue item kept per deletion would break them.
  EXPECT_LE(onScreen, 2 * shown + 1) << "the rows shown and at most as many fading";
  EXPECT_LE(table->createdCellCount(), created + shown + 2);
  EXPECT_LE(MainQueue::main().pendingCount(), pendingBefore + 1);
  expectCellsMatchRows(*table);
  MainQueue::main().runFor(TableView::animationDuration);
  onScreen = 0;
  for (const auto& view : table->subviews())
    if (std::dynamic_pointer_cast<TableViewCell>(view)) ++onScreen;
  EXPECT_EQ(onScreen, table->visibleCells().size()) << "every fade ended";
  expectCellsMatchRows(*table);
}

TEST_F(TableViewUpdatesTest, UpdatesInTwoSectionsNestedBatchesAndCompletion) {
  source->fill(0, 1, 0);
  source->fill(1, 2, 10);
  auto table = makeTable(TableViewStyle::grouped);
  bool done = false;
  table->performBatchUpdates(
      [&] {
        source->sections[0].push_back(1);
        table->insertRows({{1, 0}}, RowAnimation::automatic);
        table->beginUpdates();  // nested: applied with the outer batch
        source->sections[1].erase(source->sections[1].begin());
        table->deleteRows({{0, 1}}, RowAnimation::automatic);
        table->endUpdates();
        // The source has already lost a row of section 1, but the inner endUpdates applies
        // nothing. The table answers with the old count until the outer batch ends.
        EXPECT_EQ(table->numberOfRows(1), 2);
      },
      [&done](bool finished) { done = finished; });
  EXPECT_EQ(table->numberOfRows(0), 2);
  EXPECT_EQ(table->numberOfRows(1), 1);
  // Completion waits for the animation, while the new counts hold as soon as the batch returns.
  EXPECT_FALSE(done);
  MainQueue::main().runFor(TableView::animationDuration);
  EXPECT_TRUE(done);
  expectCellsMatchRows(*table);
}

TEST_F(TableViewUpdatesTest, ReloadAsksTheRowsHeightAgainAndKeepsOthers) {
  source->fill(0, 20);
  double h = 50;
  source->height = [&h](const IndexPath&) { return h; };
  auto table = makeTable();
  // Taken after the table is made, so the first round of height questions is left out of the
  // count.
  const int calls = source->heightCalls;
  h = 90;
  table->reloadRows({{3, 0}}, RowAnimation::fade);
  // The height callback would now say 90 for any row. One more call, with row 2 still at 50, shows
  // that only the reloaded row was asked.
  EXPECT_EQ(source->heightCalls, calls + 1);
  EXPECT_EQ(table->rectForRow({3, 0}).height(), 90);
  EXPECT_EQ(table->rectForRow({2, 0}).height(), 50);
  EXPECT_EQ(table->cellForRow({4, 0})->frame().y(), 3 * 50 + 90);
}

TEST_F(TableViewUpdatesTest, ReloadedSectionMayChangeItsCountAndGetsANewHeader) {
  source->fill(0, 2);
  source->fill(1, 2, 10);
  source->makeHeaders = true;
  source->headerHeight = [](int) { return 40.0; };
  auto table = makeTable(TableViewStyle::grouped);
  auto oldHeader = table->headerView(1);
  ASSERT_TRUE(oldHeader);
  log::ScopedLogCapture capture(log::Level::error);
  // Section 1 goes from 2 to 4 rows without any insertRows call. Reloading the whole section
  // covers the change, so no error may be logged.
  source->fill(1, 4, 20);
  table->beginUpdates();
  table->reloadSections({1}, RowAnimation::fade);
  table->endUpdates();
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(table->numberOfRows(1), 4);
  ASSERT_TRUE(table->headerView(1));
  EXPECT_NE(table->headerView(1), oldHeader);
  EXPECT_FALSE(oldHeader->superview());
  EXPECT_EQ(table->headerView(1)->frame(), table->rectForHeader(1));
  MainQueue::main().runFor(TableView::animationDuration);
  expectCellsMatchRows(*table);
}

TEST_F(TableViewUpdatesTest, UpdateBeforeTheFirstLoadJustLoads) {
  // The table is built by hand so that the insert arrives before any layout. Had it already
  // counted the 3 rows, three inserts would call for 6 and the batch would not fit.
  auto table = TableView::create({0, 0, 375, 700}, TableViewStyle::plain);
  table->registerCell<CountingCell>("row");
  table->setDataSource(source);
  source->fill(0, 3);
  log::ScopedLogCapture capture(log::Level::error);
  table->insertRows({{0, 0}, {1, 0}, {2, 0}}, RowAnimation::fade);
  table->layoutIfNeeded();
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(table->visibleCells().size(), 3u);
}

}  // namespace
}  // namespace ui::testing
