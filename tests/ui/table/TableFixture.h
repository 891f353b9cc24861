#pragma once
// A data source and delegate over plain integer rows (each row's value is its cell's tag), with
// counters for what the table asked, and a fixture that owns a table on a 375 x 700 window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/Window.h"
#include "ui/table/TableView.h"
#include "ui/testing/StateReset.h"

namespace ui::testing {

class CountingCell : public TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  static std::shared_ptr<CountingCell> create(CellStyle style, const std::string& id) {
    return std::shared_ptr<CountingCell>(new CountingCell(style, id));
  }
  void prepareForReuse() override {
    TableViewCell::prepareForReuse();
    ++reuses;
  }
  int reuses = 0;
};

class RowsSource : public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<std::vector<int>> sections{{}};
  std::function<double(const IndexPath&)> height;           // empty: automatic
  std::function<double(int section)> headerHeight;          // empty: automatic
  std::function<double(const IndexPath&)> estimate;         // empty: automatic
  // The sections whose rows all have one estimate, and that estimate (told through
  // estimatedHeightIsUniform; `estimate` should give the same for their rows).
  std::function<std::optional<double>(int section)> uniformEstimate;
  bool makeHeaders = false;
  int heightCalls = 0;
  int cellCalls = 0;
  int headerViewCalls = 0;
  std::vector<IndexPath> displayed;

  void fill(int section, int count, int firstValue = 0) {
    if (static_cast<int>(sections.size()) <= section) sections.resize(section + 1);
    sections[section].clear();
    for (int i = 0; i < count; ++i) sections[section].push_back(firstValue + i);
  }

  int numberOfSections(TableView&) override { return static_cast<int>(sections.size()); }
  int numberOfRowsInSection(TableView&, int s) override { return static_cast<int>(sections[s].size()); }
  std::shared_ptr<TableViewCell> cellForRowAt(TableView& table, const IndexPath& p) override {
    ++cellCalls;
    auto cell = table.dequeueReusableCell("row", p);
    cell->setTag(sections[p.section][p.row]);
    return cell;
  }
  double heightForRowAt(TableView&, const IndexPath& p) override {
    ++heightCalls;
    return height ? height(p) : TableView::automaticDimension;
  }
  double estimatedHeightForRowAt(TableView&, const IndexPath& p) override {
    return estimate ? estimate(p) : TableView::automaticDimension;
  }
  bool estimatedHeightIsUniform(TableView&, int s, double& e) override {
    const auto uniform = uniformEstimate ? uniformEstimate(s) : std::nullopt;
    if (uniform) e = *uniform;
    return uniform.has_value();
  }
  double heightForHeaderInSection(TableView&, int s) override {
    return headerHeight ? headerHeight(s) : TableView::automaticDimension;
  }
  std::shared_ptr<View> viewForHeaderInSection(TableView&, int s) override {
    if (!makeHeaders) return nullptr;
    ++headerViewCalls;
    auto v = View::create();
    v->setTag(1000 + s);
    return v;
  }
  void willDisplay(TableView&, TableViewCell&, const IndexPath& p) override { displayed.push_back(p); }
};

class TableFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
    window = Window::create({375, 700}, {});
    source = std::make_shared<RowsSource>();
  }

  // A table filling the window, fed by `source`.
  std::shared_ptr<TableView> makeTable(TableViewStyle style = TableViewStyle::plain) {
    auto t = TableView::create({0, 0, 375, 700}, style);
    t->registerCell<CountingCell>("row");
    t->setDataSource(source);
    t->setDelegate(source);
    window->addSubview(t);
    t->layoutIfNeeded();
    return t;
  }

  // The tags of the visible cells, in row order, and the rows they sit at.
  static std::vector<int> visibleTags(const TableView& t) {
    std::vector<int> tags;
    for (const auto& c : t.visibleCells()) tags.push_back(static_cast<int>(c->tag()));
    return tags;
  }
  // Every visible cell shows the source's value for its row, at its row's rectangle.
  void expectCellsMatchRows(TableView& t) {
    for (const auto& p : t.indexPathsForVisibleRows()) {
      auto cell = t.cellForRow(p);
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->tag(), source->sections[p.section][p.row]) << "row " << p;
      EXPECT_EQ(cell->frame(), t.rectForRow(p)) << "row " << p;
      EXPECT_EQ(cell->superview().get(), &t);
    }
  }

  std::shared_ptr<Window> window;
  std::shared_ptr<RowsSource> source;
};

}  // namespace ui::testing
