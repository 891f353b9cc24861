// Rows kept from a closed panel's table: a table's factory takes only rows of its own class and
// reuse identifier, each once; rows in a window's table stay there; at most kMost are kept.
#include "kit/common/KivSpareRows.h"

#include <gtest/gtest.h>

#include "ui/core/Window.h"
#include "ui/testing/StateReset.h"

namespace kiv {
namespace {

// Exercises the store of spare rows with two row classes that differ only in type, so that
// matching by class and matching by identifier can be told apart. One test hands rows over
// directly and takes them back; the other lets a real table create its rows through a data source,
// then offers that table to the store first inside a window and then outside it.
class RowA : public ui::TableViewCell {
 public:
  static std::shared_ptr<RowA> create(ui::CellStyle style, const std::string& id) {
    return std::shared_ptr<RowA>(new RowA(style, id));
  }

 protected:
  using ui::TableViewCell::TableViewCell;
};

class RowB : public ui::TableViewCell {
 public:
  static std::shared_ptr<RowB> create(ui::CellStyle style, const std::string& id) {
    return std::shared_ptr<RowB>(new RowB(style, id));
  }

 protected:
  using ui::TableViewCell::TableViewCell;
};

class Rows : public ui::TableViewDataSource {
 public:
  int numberOfRowsInSection(ui::TableView&, int) override { return 40; }
  // Relies on a class being registered under "row" before the table is laid out.
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& table, const ui::IndexPath& p) override {
    return table.dequeueReusableCell("row", p);
  }
};

class KivSpareRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::resetMainQueue(); }
};

TEST_F(KivSpareRowsTest, RowsAreTakenByClassAndIdentifierOnceEach) {
  KivSpareRows spare;
  auto a1 = RowA::create(ui::CellStyle::default_, "row");
  auto a2 = RowA::create(ui::CellStyle::default_, "other");
  auto b1 = RowB::create(ui::CellStyle::default_, "row");
  // The null entry is skipped: four go in, three are kept.
  spare.keep({a1, nullptr, b1, a2});
  EXPECT_EQ(spare.size(), 3u);
  EXPECT_EQ(spare.take<RowA>("row"), a1);
  // b1 is still stored under "row", but it is not a RowA.
  EXPECT_EQ(spare.take<RowA>("row"), nullptr);
  // The other way round: a2 has this identifier but the wrong class.
  EXPECT_EQ(spare.take<RowB>("other"), nullptr);
  EXPECT_EQ(spare.take<RowA>("other"), a2);
  EXPECT_EQ(spare.take<ui::TableViewCell>("row"), b1) << "a base class takes any row";
  EXPECT_EQ(spare.size(), 0u);

  std::vector<std::shared_ptr<ui::TableViewCell>> many;
  // The store is empty by now, so five of these rows are over the limit and are not kept.
  for (size_t i = 0; i < KivSpareRows::kMost + 5; ++i) many.push_back(RowA::create(ui::CellStyle::default_, "row"));
  spare.keep(many);
  EXPECT_EQ(spare.size(), KivSpareRows::kMost);
}

TEST_F(KivSpareRowsTest, OnlyATableOffScreenGivesUpItsRows) {
  auto window = ui::Window::create({375, 700}, {});
  auto source = std::make_shared<Rows>();
  auto table = ui::TableView::create({0, 0, 375, 700}, ui::TableViewStyle::plain);
  table->registerCell<RowA>("row");
  table->setDataSource(source);
  window->addSubview(table);
  // Layout is what makes the table create its rows; without it there would be none to count or
  // keep.
  table->layoutIfNeeded();
  const size_t shown = table->visibleCells().size();
  ASSERT_GT(shown, 0u);

  KivSpareRows spare;
  spare.keepRowsOf(table.get());
  EXPECT_EQ(spare.size(), 0u) << "a table in a window keeps its rows";
  EXPECT_EQ(table->visibleCells().size(), shown);
  // A null table is accepted and adds nothing.
  spare.keepRowsOf(nullptr);

  // Out of the window, the same table now hands over all its shown rows and is left with none.
  table->removeFromSuperview();
  spare.keepRowsOf(table.get());
  EXPECT_EQ(spare.size(), shown);
  EXPECT_TRUE(table->visibleCells().empty());
  EXPECT_TRUE(spare.take<RowA>("row"));
}

}  // namespace
}  // namespace kiv
