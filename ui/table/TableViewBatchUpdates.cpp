// Changes to the table's data: reloading it all, and batch updates (row insertions, deletions
// and reloads, and section reloads, made between beginUpdates and endUpdates or one at a time,
// and applied together). Applying a batch
// goes in phases, each a function below: plan (what the batch asks of each section), check (the
// data source's new counts add up, else the table reports and reloads), the row model (edited in
// place or rebuilt), the cells (they follow their rows, or leave), and finish (content size,
// offset, layout with the rows' animations).
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/table/TableView.h"
#include "ui/table/TableViewTransition.h"

namespace ui {

// What one batch asks of each section, and how the rows it touches animate.
struct TableView::BatchPlan {
  struct SectionChanges {
    std::set<int> inserted;  // by their new places
    std::set<int> removed;   // by their old places
    std::set<int> reloaded;  // by their old places
    bool sectionReloaded = false;
    RowAnimation sectionAnimation = RowAnimation::none;
  };
  using RowKey = std::pair<int, int>;  // section, row
  std::vector<SectionChanges> sections;
  std::vector<int> newRows;  // each section's row count after the batch (from the data source)
  std::map<RowKey, RowAnimation> insertAnimation, removeAnimation, reloadAnimation;
  size_t updateCount = 0;

  const SectionChanges& in(int section) const { return sections[static_cast<size_t>(section)]; }

  // Where a surviving old row ends up (none for a deleted row or a row of a reloaded section).
  std::optional<IndexPath> moved(const IndexPath& p) const {
    const auto& c = in(p.section);
    if (c.sectionReloaded || c.removed.count(p.row)) return std::nullopt;
    int row = p.row - static_cast<int>(std::distance(c.removed.begin(), c.removed.lower_bound(p.row)));
    for (int i : c.inserted) {  // ascending: each insertion at or above pushes the row down
      if (i > row) break;
      ++row;
    }
    return IndexPath{row, p.section};
  }
  // Each in-place insertion or deletion moves the rows after it; many of them in one batch are
  // cheaper as one rebuild, and a reloaded section is always rebuilt.
  bool wantsRebuild() const {
    constexpr size_t kInPlaceEdits = 16;
    size_t edits = 0;
    for (const auto& c : sections) {
      if (c.sectionReloaded) return true;
      edits += c.inserted.size() + c.removed.size();
    }
    return edits > kInPlaceEdits;
  }
  static RowAnimation animationFor(const std::map<RowKey, RowAnimation>& animations, int section, int row) {
    auto it = animations.find({section, row});
    return it == animations.end() ? RowAnimation::none : it->second;
  }
};

void TableView::reloadData() {
  for (auto& [p, cell] : visible_) enqueue(cell);
  visible_.clear();
  for (auto& gone : leaving_) enqueue(gone.cell);
  leaving_.clear();
  for (auto* shown : {&headers_, &footers_}) {
    for (auto& [s, v] : *shown)
      if (v->superview().get() == this) v->removeFromSuperview();
    shown->clear();
  }
  selected_.reset();
  loaded_ = false;
  sections_.clear();
  extraPrefix_.clear();
  heights_.assign({});
  known_.clear();
  setNeedsLayout();
}

void TableView::insertRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation) {
  beginUpdates();
  for (const auto& p : indexPaths) pending_.push_back({UpdateKind::insert, p, animation});
  endUpdates();
}

void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation) {
  beginUpdates();
  for (const auto& p : indexPaths) pending_.push_back({UpdateKind::remove, p, animation});
  endUpdates();
}

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation) {
  beginUpdates();
  for (const auto& p : indexPaths) pending_.push_back({UpdateKind::reload, p, animation});
  endUpdates();
}

void TableView::reloadSections(const std::vector<int>& sections, RowAnimation animation) {
  beginUpdates();
  for (int s : sections) pending_.push_back({UpdateKind::reloadSection, {0, s}, animation});
  endUpdates();
}

void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates() {
  if (updateDepth_ == 0) return log::debug("TableView: endUpdates without beginUpdates ignored");
  if (--updateDepth_ > 0) return;
  applyUpdates(std::exchange(pending_, {}));
}

void TableView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
  beginUpdates();
  if (updates) updates();
  endUpdates();
  if (completion) asyncAfter(animationDuration, [completion = std::move(completion)] { completion(true); });
}

void TableView::recoverWithReload(const std::string& reason) {
  log::error("TableView: invalid batch update: {}; reloading the whole table", reason);
  reloadData();
  layoutRows(nullptr);
}

void TableView::applyUpdates(std::vector<Update> updates) {
  if (!loaded_) {
    // Nothing was shown yet: the next layout reads the data source as it now stands.
    setNeedsLayout();
    return;
  }
  auto source = dataSource_.lock();
  if (!source) {
    // Nothing to check against: the table simply becomes empty.
    reloadData();
    return;
  }
  BatchPlan plan;
  if (auto problem = planBatch(updates, plan)) return recoverWithReload(*problem);
  if (auto problem = checkBatch(*source, plan)) return recoverWithReload(*problem);
  // The batch adds up: the new row model keeps what is known about surviving rows.
  Transition transition;
  std::vector<Section> sections = plan.wantsRebuild() ? rebuildRowModel(plan, transition) : editRowModel(plan, transition);
  moveCellsForBatch(plan);
  sections_ = std::move(sections);
  finishBatch(transition);
}

// Phase 1: the updates by section, with their animations ("automatic" is a fade).
std::optional<std::string> TableView::planBatch(const std::vector<Update>& updates, BatchPlan& plan) const {
  const int oldSections = static_cast<int>(sections_.size());
  plan.sections.resize(sections_.size());
  plan.updateCount = updates.size();
  for (const auto& u : updates) {
    const int s = u.indexPath.section;
    if (s < 0 || s >= oldSections) return fmt::format("section {} does not exist (the table has {})", s, oldSections);
    auto& c = plan.sections[static_cast<size_t>(s)];
    const int r = u.indexPath.row;
    const RowAnimation animation = u.animation == RowAnimation::automatic ? RowAnimation::fade : u.animation;
    switch (u.kind) {
      case UpdateKind::insert:
        c.inserted.insert(r);
        plan.insertAnimation[{s, r}] = animation;
        break;
      case UpdateKind::remove:
        c.removed.insert(r);
        plan.removeAnimation[{s, r}] = animation;
        break;
      case UpdateKind::reload:
        c.reloaded.insert(r);
        plan.reloadAnimation[{s, r}] = animation;
        break;
      case UpdateKind::reloadSection:
        c.sectionReloaded = true;
        c.sectionAnimation = animation;
        break;
    }
  }
  return std::nullopt;
}

// Phase 2: the data source's new counts against the table's old ones and the batch. The number
// of sections stays; in each section not reloaded, every touched row exists where the batch
// says, and the rows before, less the deleted, plus the inserted, are the rows after.
std::optional<std::string> TableView::checkBatch(TableViewDataSource& source, BatchPlan& plan) {
  const int oldSections = static_cast<int>(sections_.size());
  const int newSections = std::max(0, source.numberOfSections(*this));
  if (newSections != oldSections)
    return fmt::format("the number of sections changed from {} to {}", oldSections, newSections);
  plan.newRows.resize(sections_.size());
  for (int s = 0; s < oldSections; ++s) {
    const auto& c = plan.in(s);
    const int before = sections_[static_cast<size_t>(s)].rows;
    const int after = std::max(0, source.numberOfRowsInSection(*this, s));
    plan.newRows[static_cast<size_t>(s)] = after;
    if (c.sectionReloaded) continue;
    for (int r : c.removed)
      if (r < 0 || r >= before) return fmt::format("row {} deleted from section {}, which had {} rows", r, s, before);
    for (int r : c.reloaded) {
      if (r < 0 || r >= before) return fmt::format("row {} reloaded in section {}, which had {} rows", r, s, before);
      if (c.removed.count(r)) return fmt::format("row {} of section {} both deleted and reloaded", r, s);
    }
    for (int r : c.inserted)
      if (r < 0 || r >= after) return fmt::format("row {} inserted into section {}, which now has {} rows", r, s, after);
    const int expected = before - static_cast<int>(c.removed.size()) + static_cast<int>(c.inserted.size());
    if (after != expected)
      return fmt::format("section {} has {} rows after the update; it had {} before, with {} inserted and {} deleted "
                         "it should have {}",
                         s, after, before, c.inserted.size(), c.removed.size(), expected);
  }
  return std::nullopt;
}

// Phase 3, row edits only: the model is edited in place, so that a few rows inserted into or
// deleted from a long table cost no rebuild of every row. Per section, in order: the deleted rows
// go (by their old places), the inserted rows come in with their estimates (by their new places,
// ascending, so the delegate is asked in the order a rebuild would ask), and reloaded rows are
// asked again.
std::vector<TableView::Section> TableView::editRowModel(const BatchPlan& plan, Transition& transition) {
  std::vector<Section> sections;
  int first = 0;
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
    const auto& c = plan.in(s);
    const Section& old = sections_[static_cast<size_t>(s)];
    const int after = plan.newRows[static_cast<size_t>(s)];
    for (auto r = c.removed.rbegin(); r != c.removed.rend(); ++r) {
      const size_t g = static_cast<size_t>(first + *r);
      heights_.erase(g);
      known_.erase(known_.begin() + static_cast<std::ptrdiff_t>(g));
    }
    for (int r : c.inserted) {
      const size_t g = static_cast<size_t>(first + r);
      heights_.insert(g, estimateFor({r, s}));
      known_.insert(known_.begin() + static_cast<std::ptrdiff_t>(g), 0);
      if (auto a = BatchPlan::animationFor(plan.insertAnimation, s, r); a != RowAnimation::none)
        transition.appearing[{r, s}] = a;
    }
    for (int r : c.reloaded) {
      // A reloaded row keeps its old height as the estimate (no jump) but is asked again. It is
      // never also deleted (checked), so it has a new place.
      const int row = plan.moved({r, s})->row;
      known_[static_cast<size_t>(first + row)] = 0;
      if (auto a = BatchPlan::animationFor(plan.reloadAnimation, s, r); a != RowAnimation::none)
        transition.appearing[{row, s}] = a;
    }
    sections.push_back({after, first, old.header, old.footer});
    first += after;
  }
  return sections;
}

// Phase 3, a reloaded section or many edits: the model is built afresh, row by row. A reloaded
// section's rows and its header and footer are all asked again; elsewhere inserted rows get their
// estimates, surviving rows keep their heights (a reloaded one as its estimate, asked again).
std::vector<TableView::Section> TableView::rebuildRowModel(const BatchPlan& plan, Transition& transition) {
  std::vector<Section> sections;
  std::vector<double> heights;
  std::vector<unsigned char> known;
  heights.reserve(heights_.size() + plan.updateCount);
  known.reserve(heights_.size() + plan.updateCount);
  auto add = [&](double height, unsigned char isKnown) {
    heights.push_back(height);
    known.push_back(isKnown);
  };
  int first = 0;
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
    const auto& c = plan.in(s);
    const Section& old = sections_[static_cast<size_t>(s)];
    const int after = plan.newRows[static_cast<size_t>(s)];
    sections.push_back({after, first, old.header, old.footer});
    first += after;
    if (c.sectionReloaded) {
      sections.back().header = headerHeightFor(s);
      sections.back().footer = footerHeightFor(s);
      for (int r = 0; r < after; ++r) {
        add(estimateFor({r, s}), 0);
        if (c.sectionAnimation != RowAnimation::none) transition.appearing[{r, s}] = c.sectionAnimation;
      }
      continue;
    }
    auto inserted = c.inserted.begin();
    auto removed = c.removed.begin();
    auto reloaded = c.reloaded.begin();
    int next = 0;  // the next old row to consider
    for (int r = 0; r < after; ++r) {
      if (inserted != c.inserted.end() && *inserted == r) {
        ++inserted;
        add(estimateFor({r, s}), 0);
        if (auto a = BatchPlan::animationFor(plan.insertAnimation, s, r); a != RowAnimation::none)
          transition.appearing[{r, s}] = a;
        continue;
      }
      while (removed != c.removed.end() && *removed == next) {
        ++removed;
        ++next;
      }
      const size_t g = static_cast<size_t>(old.first + next);
      while (reloaded != c.reloaded.end() && *reloaded < next) ++reloaded;
      if (reloaded != c.reloaded.end() && *reloaded == next) {
        add(heights_.at(g), 0);
        if (auto a = BatchPlan::animationFor(plan.reloadAnimation, s, next); a != RowAnimation::none)
          transition.appearing[{r, s}] = a;
      } else {
        add(heights_.at(g), known_[g]);
      }
      ++next;
    }
  }
  heights_.assign(std::move(heights));
  known_ = std::move(known);
  return sections;
}

// Phase 4: deleted rows' cells leave, reloaded rows' cells leave for fresh ones, the others
// follow their rows; so does the selection. A reloaded section's header and footer views go.
void TableView::moveCellsForBatch(const BatchPlan& plan) {
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible;
  for (auto& [p, cell] : visible_) {
    const auto& c = plan.in(p.section);
    const auto to = plan.moved(p);
    if (c.sectionReloaded) {
      retire(cell, c.sectionAnimation);
    } else if (!to) {
      retire(cell, BatchPlan::animationFor(plan.removeAnimation, p.section, p.row));
    } else if (c.reloaded.count(p.row)) {
      retire(cell, BatchPlan::animationFor(plan.reloadAnimation, p.section, p.row));
    } else {
      visible[*to] = cell;
    }
  }
  if (selected_) selected_ = plan.moved(*selected_);
  for (int s = 0; s < static_cast<int>(plan.sections.size()); ++s) {
    if (!plan.in(s).sectionReloaded) continue;
    for (auto* shown : {&headers_, &footers_}) {
      if (auto it = shown->find(s); it != shown->end()) {
        if (it->second->superview().get() == this) it->second->removeFromSuperview();
        shown->erase(it);
      }
    }
  }
  visible_ = std::move(visible);
}

// Phase 5: the content size for the new model, the offset kept inside it (deleting rows at the
// end can leave it past the new end), and a layout pass that animates the rows in.
void TableView::finishBatch(const Transition& transition) {
  rebuildExtraPrefix();
  updateContentSize();
  if (contentOffset().y > maxContentOffset().y) {
    Rect b = bounds();
    b.origin.y = maxContentOffset().y;
    setBounds(b);
  }
  layoutRows(&transition);
}

}  // namespace ui
