#pragma once
// Rows a closed panel's table leaves behind, kept by the call view for the next panel of the same
// kind. The call view makes a new panel, and so a new table, at every opening; a row built for
// the panel before already holds its subviews and its constraints, which the layout engine has
// solved, so taking it up again costs its configuration for the new record instead of building
// it (the constraints of a new row are most of the frame its panel's rows appear in). A panel's
// table factory takes a spare row of the kind it shows before it makes one. Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ui/table/TableView.h"

namespace kiv {

class KivSpareRows {
 public:
  // At most this many are kept: a screen of the longest panel's rows, with some to spare.
  static constexpr size_t kMost = 32;

  // Keeps `cells` (out of any table: TableView::takeCells) up to kMost; null cells are ignored.
  void keep(std::vector<std::shared_ptr<ui::TableViewCell>> cells) {
    for (auto& cell : cells) {
      if (cell && cells_.size() < kMost) cells_.push_back(std::move(cell));
    }
  }

  // A kept row of class T with that reuse identifier, no longer kept, or null when there is none.
  template <class T>
  std::shared_ptr<T> take(const std::string& reuseIdentifier) {
    for (size_t i = cells_.size(); i-- > 0;) {
      auto row = std::dynamic_pointer_cast<T>(cells_[i]);
      if (!row || row->reuseIdentifier() != reuseIdentifier) continue;
      cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(i));
      return row;
    }
    return nullptr;
  }

  // Keeps the rows of `table` if it is off screen (the table of a panel that was closed); a
  // table in a window keeps its rows.
  void keepRowsOf(ui::TableView* table) {
    if (table && !table->window()) keep(table->takeCells());
  }

  size_t size() const { return cells_.size(); }

 private:
  std::vector<std::shared_ptr<ui::TableViewCell>> cells_;
};

}  // namespace kiv
