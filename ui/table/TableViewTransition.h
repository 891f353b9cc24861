#pragma once
// The table's own bookkeeping shared by its source files (ui/table/TableView.cpp and
// ui/table/TableViewBatchUpdates.cpp); not part of the toolkit's interface.
#include <map>

#include "ui/table/TableView.h"

namespace ui {

struct TableView::Transition {
  // Rows that appear by an insertion or a reload, and how they come in.
  std::map<IndexPath, RowAnimation> appearing;
};

}  // namespace ui
