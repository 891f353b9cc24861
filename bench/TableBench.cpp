// Table view costs: a full reload of a 10 000-row table (including the layout pass that brings
// the first screen back), scrolling by one screen, and one insertion at the top of a long table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"
#include "ui/table/TableView.h"
#include "ui/testing/StateReset.h"

namespace {

// Data source and delegate in one object, so one count and one flag decide what the table shows.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  int count = 10000;
  bool variable = false;  // real heights differ from the 44-point estimate
  int numberOfRowsInSection(ui::TableView&, int) override { return count; }
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& table, const ui::IndexPath& p) override {
    auto cell = table.dequeueReusableCell("row", p);
    cell->setTag(p.row);
    return cell;
  }
  double heightForRowAt(ui::TableView&, const ui::IndexPath& p) override {
    // Heights cycle through 50, 65, 80 and 95 points: row 6 gives 6 % 4 = 2, so 50 + 30 = 80.
    return variable ? 50.0 + (p.row % 4) * 15 : ui::TableView::automaticDimension;
  }
};

struct Setup {
  std::shared_ptr<ui::Window> window = ui::Window::create({375, 700}, {});
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  std::shared_ptr<ui::TableView> table;

  explicit Setup(bool variable) {
    ui::testing::resetMainQueue();
    // Set before the table gets its delegate, so the first layout already works with the chosen
    // heights.
    rows->variable = variable;
    table = ui::TableView::create({0, 0, 375, 700}, ui::TableViewStyle::plain);
    table->registerCell("row", [](const std::string& id) { return ui::TableViewCell::create(ui::CellStyle::default_, id); });
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    // Builds the first screen here, before the benchmark loop starts the timer, so the loops
    // measure a table already in use.
    table->layoutIfNeeded();
  }
};

void BM_Reload10000Rows(benchmark::State& state) {
  Setup s(state.range(0) != 0);
  for (auto _ : state) {
    s.table->reloadData();
    s.table->layoutIfNeeded();
    benchmark::DoNotOptimize(s.table->visibleCells().size());
  }
  // kAvgIterations divides the count read after the loop by the iterations: 500 queries over 10
  // iterations are reported as 50.
  state.counters["heightsAskedPerReload"] =
      benchmark::Counter(static_cast<double>(s.table->heightQueryCount()), benchmark::Counter::kAvgIterations);
  state.counters["cellsCreated"] = static_cast<double>(s.table->createdCellCount());
}
BENCHMARK(BM_Reload10000Rows)->ArgName("variableHeights")->Arg(0)->Arg(1);

void BM_ScrollOneScreen(benchmark::State& state) {
  Setup s(state.range(0) != 0);
  double y = 0;
  for (auto _ : state) {
    y += 700;
    // Past the end the scroll starts again from the top, and that long jump is timed too. With a
    // maximum of 2000 the offsets run 700, 1400, 0, 700.
    if (y > s.table->maxContentOffset().y) y = 0;
    s.table->setContentOffset({0, y});
    benchmark::DoNotOptimize(s.table->visibleCells().size());
  }
  state.counters["cellsCreated"] = static_cast<double>(s.table->createdCellCount());
}
BENCHMARK(BM_ScrollOneScreen)->ArgName("variableHeights")->Arg(0)->Arg(1);

// The table keeps its size: after every kBatch insertions (outside the timing) as many rows
// leave from the top, so it holds 10 000 to 10 000 + kBatch rows throughout.
void BM_InsertRowAtTopOf10000(benchmark::State& state) {
  constexpr int kBatch = 64;
  Setup s(false);
  const int base = s.rows->count;
  int most = 0;
  for (auto _ : state) {
    if (s.rows->count == base + kBatch) {
      state.PauseTiming();
      std::vector<ui::IndexPath> top;
      for (int r = 0; r < kBatch; ++r) top.emplace_back(r, 0);
      s.rows->count = base;
      s.table->deleteRows(top, ui::RowAnimation::none);
      state.ResumeTiming();
    }
    ++s.rows->count;
    s.table->insertRows({{0, 0}}, ui::RowAnimation::none);
    most = std::max(most, s.table->numberOfRows(0));
  }
  state.counters["rows_most"] = most;
}
BENCHMARK(BM_InsertRowAtTopOf10000);

}  // namespace

BENCHMARK_MAIN();
