/*
 * Lays out a scrolling list of sections and rows, keeping cells just for the rows in or near the
 * visible area. Counts and estimated heights are loaded together; after that a row's position
 * comes from two prefix sums, one over row heights and one over section headers and footers. A
 * layout asks the real heights of the rows in view, puts away cells that left it, takes new ones
 * from the data source and then places the section views. Cells pass from visible_ to pool_, some
 * by way of leaving_ while they animate out, and are dequeued from the pool again.
 */
#include "ui/table/TableView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/table/TableViewTransition.h"

namespace ui {

// --- Delegate defaults ---

double TableViewDelegate::heightForRowAt(TableView&, const IndexPath&) { return TableView::automaticDimension; }
double TableViewDelegate::estimatedHeightForRowAt(TableView&, const IndexPath&) {
  return TableView::automaticDimension;
}
// Slot i of `out` stands for row firstRow + i. The default makes one call per row; a delegate with
// many rows can override this to fill the whole span at once.
void TableViewDelegate::estimatedHeightsForRows(TableView& tableView, int section, int firstRow, std::span<double> out) {
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = estimatedHeightForRowAt(tableView, {firstRow + static_cast<int>(i), section});
}
// Answering true promises that the section's rows all share the estimate written to the last
// argument, which lets loadCounts keep them without a stored height each. With false the argument
// is ignored.
bool TableViewDelegate::estimatedHeightIsUniform(TableView&, int, double&) { return false; }
std::shared_ptr<View> TableViewDelegate::viewForHeaderInSection(TableView&, int) { return nullptr; }
double TableViewDelegate::heightForHeaderInSection(TableView&, int) { return TableView::automaticDimension; }
std::shared_ptr<View> TableViewDelegate::viewForFooterInSection(TableView&, int) { return nullptr; }
double TableViewDelegate::heightForFooterInSection(TableView&, int) { return TableView::automaticDimension; }
void TableViewDelegate::willDisplay(TableView&, TableViewCell&, const IndexPath&) {}
void TableViewDelegate::didSelectRowAt(TableView&, const IndexPath&) {}

namespace {

std::string str(const IndexPath& p) { return fmt::format("[{}, {}]", p.section, p.row); }

// Rejects NaN, infinities and negative values. Zero is accepted: such a row exists but takes no
// space and gets no cell.
bool usable(double height) { return std::isfinite(height) && height >= 0; }

// Where a row comes from (insertion) or goes to (deletion) for a row animation.
Rect displaced(const Rect& frame, RowAnimation animation) {
  // For a frame at x 0 and 320 wide, `right` gives x 320 and `left` gives x -320. The remaining
  // animations keep the frame in place, because they work through alpha.
  switch (animation) {
    case RowAnimation::right:
      return frame.offset(frame.width(), 0);
    case RowAnimation::left:
      return frame.offset(-frame.width(), 0);
    case RowAnimation::top:
      return frame.offset(0, -frame.height());
    case RowAnimation::bottom:
      return frame.offset(0, frame.height());
    default:
      return frame;
  }
}

// Placing a view that just appeared (or resetting one put away) never animates, even inside a
// caller's animation block: a zero-length block makes the values jump on screen too.
void withoutAnimation(const std::function<void()>& changes) {
  if (View::isInsideAnimationBlock())
    View::animate(0, changes);
  else
    changes();
}

// Tells animations that move the frame from those that fade. An animation that is neither sliding
// nor `none` is treated as a fade by both retire and layoutRows.
bool slides(RowAnimation animation) {
  return animation == RowAnimation::right || animation == RowAnimation::left || animation == RowAnimation::top ||
         animation == RowAnimation::bottom;
}

}  // namespace

// --- Creation ---

std::shared_ptr<TableView> TableView::create(TableViewStyle style) { return create(Rect::zero(), style); }

// Repeats the steps of ScrollView::create for this type: the object must be owned by a shared_ptr
// before installPanGesture can make its weak reference.
std::shared_ptr<TableView> TableView::create(const Rect& frame, TableViewStyle style) {
  auto table = std::shared_ptr<TableView>(new TableView(style));
  table->setFrame(frame);
  table->installPanGesture();
  return table;
}

TableView::TableView(TableViewStyle style) : style_(style) {
  setBackgroundColor(style == TableViewStyle::grouped ? Color::rgba(0.949, 0.949, 0.969) : Color::white());
}

TableView::~TableView() = default;

// Held weakly, so the table does not keep its data source alive. Once the source is gone, a load
// finds no sections and a request for a cell gives none.
void TableView::setDataSource(const std::weak_ptr<TableViewDataSource>& dataSource) {
  dataSource_ = dataSource;
  reloadData();
}

void TableView::setDelegate(const std::weak_ptr<TableViewDelegate>& delegate) {
  delegate_ = delegate;
  reloadData();
}

void TableView::setRowHeight(double height) {
  if (!usable(height)) return log::debug("TableView: ignoring row height {}", height);
  rowHeight_ = height;
  reloadData();
}

// Unlike the other height setters this one accepts zero and negative values: they switch estimates
// off, and loadCounts then asks the delegate for every real height up front.
void TableView::setEstimatedRowHeight(double height) {
  if (!std::isfinite(height)) return log::debug("TableView: ignoring estimated row height {}", height);
  estimatedRowHeight_ = height;
  reloadData();
}

void TableView::setSectionHeaderHeight(double height) {
  if (!usable(height)) return log::debug("TableView: ignoring section header height {}", height);
  sectionHeaderHeight_ = height;
  reloadData();
}

void TableView::setSectionFooterHeight(double height) {
  if (!usable(height)) return log::debug("TableView: ignoring section footer height {}", height);
  sectionFooterHeight_ = height;
  reloadData();
}

// The view's frame height is what reserves its space, so it should be set beforehand; position and
// width are overwritten at layout, which also attaches the view. The old view is removed only if
// it still belongs to this table, as it may have been given another parent.
void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (tableHeaderView_ && tableHeaderView_ != view && tableHeaderView_->superview().get() == this)
    tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  updateContentSize();
  setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooterView_ && tableFooterView_ != view && tableFooterView_->superview().get() == this)
    tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  updateContentSize();
  setNeedsLayout();
}

// --- Cells ---

void TableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
  if (!factory) return log::debug("TableView: ignoring an empty cell factory for \"{}\"", reuseIdentifier);
  factories_[reuseIdentifier] = std::move(factory);
  // Cells waiting under this identifier came from the factory just replaced, so they must not be
  // handed out any more.
  pool_.erase(reuseIdentifier);
}

// Takes the most recently pooled cell of this kind, or has the factory make one. May return null
// when the factory makes nothing, so data sources need to allow for that.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                              const IndexPath& indexPath) {
  auto factory = factories_.find(reuseIdentifier);
  if (factory == factories_.end()) {
    // A programming error, as on the platform: every identifier must be registered first.
    std::fprintf(stderr, "TableView: unable to dequeue a cell with identifier \"%s\": register a cell for it first\n",
                 reuseIdentifier.c_str());
    std::abort();
  }
  std::shared_ptr<TableViewCell> cell;
  auto& pooled = pool_[reuseIdentifier];
  if (!pooled.empty()) {
    cell = std::move(pooled.back());
    pooled.pop_back();
    // Only cells coming back from the pool are reset; a cell fresh from its factory has no earlier
    // row to forget.
    cell->prepareForReuse();
  } else {
    cell = factory->second(reuseIdentifier);
    if (!cell) {
      log::debug("TableView: the factory for \"{}\" made no cell", reuseIdentifier);
      return nullptr;
    }
    ++createdCellCount_;
  }
  cell->contentView();  // attached now that the cell is owned
  if (exists(indexPath)) {
    // rectForRow first replaces an estimate by the real height, so the data source fills a cell
    // that already has its row's size.
    const Rect frame = rectForRow(indexPath);
    withoutAnimation([&] { cell->setFrame(frame); });
  }
  return cell;
}

// Hands every shown and pooled cell to the caller and leaves the table without them. Cells still
// animating out in leaving_ are not included.
std::vector<std::shared_ptr<TableViewCell>> TableView::takeCells() {
  std::vector<std::shared_ptr<TableViewCell>> cells;
  for (auto& entry : visible_) {
    std::shared_ptr<TableViewCell>& cell = entry.second;
    if (cell->superview().get() == this) cell->removeFromSuperview();
    withoutAnimation([&cell] {
      cell->setAlpha(1);
      cell->setHidden(false);
    });
    cells.push_back(std::move(cell));
  }
  // The pointers in the map have been moved from, so the entries must go before reloadData can
  // come across them.
  visible_.clear();
  for (auto& [id, pooled] : pool_) {
    for (auto& cell : pooled) cells.push_back(std::move(cell));
  }
  pool_.clear();
  reloadData();
  return cells;
}

// --- Loading and heights ---

void TableView::loadIfNeeded() {
  if (!loaded_) loadCounts();
}

// Asks for counts first, then section heights, then row estimates, and builds the prefix sums
// last. Each step relies on the earlier ones: the flat row indexes come from the counts, and the
// content size from all the heights.
void TableView::loadCounts() {
  loaded_ = true;  // before asking, so that a data source asking for counts does not recurse
  sections_.clear();
  auto source = dataSource_.lock();
  int sectionCount = source ? source->numberOfSections(*this) : 0;
  if (sectionCount < 0) {
    log::debug("TableView: negative section count {} read as 0", sectionCount);
    sectionCount = 0;
  }
  int total = 0;
  for (int s = 0; s < sectionCount; ++s) {
    int rows = source->numberOfRowsInSection(*this, s);
    if (rows < 0) {
      log::debug("TableView: negative row count {} in section {} read as 0", rows, s);
      rows = 0;
    }
    // `total` so far is the section's first flat row index, used for heights_ and known_. Sections
    // of 3, 0 and 2 rows start at 0, 3 and 3.
    sections_.push_back({rows, total, 0, 0});
    total += rows;
  }
  // A second pass, so that a delegate calling numberOfRows while giving its heights finds the
  // counts of all sections in place.
  for (int s = 0; s < sectionCount; ++s) {
    sections_[s].header = headerHeightFor(s);
    sections_[s].footer = footerHeightFor(s);
  }
  // One flag per row: 0 while its height is an estimate, 1 once the height is final and must not
  // be asked again.
  known_.assign(static_cast<size_t>(total), 0);
  const auto delegate = delegate_.lock();
  const double fallback = estimatedRowHeight_ > 0 ? estimatedRowHeight_ : rowHeight_;
  // The sections at the end whose rows share one estimate, the same for all of them, hold no
  // heights of their own: the row heights keep them as one uniform run.
  int held = sectionCount;
  double uniform = 0;
  if (delegate && estimatedRowHeight_ > 0) {
    // Goes from the last section upwards and stops at the first one that has no uniform estimate
    // or a different one. With uniform estimates of 44, 60 and 60, `held` ends at 1 and the run of
    // 60 covers the last two sections.
    for (int s = sectionCount - 1; s >= 0; --s) {
      double e = automaticDimension;
      if (!delegate->estimatedHeightIsUniform(*this, s, e)) break;
      if (!usable(e)) e = fallback;
      if (held < sectionCount && e != uniform) break;
      uniform = e;
      held = s;
    }
  }
  // Since flat indexes follow section order, the first row of section `held` is also the number of
  // rows before the run. When there is no run, every row is stored.
  const size_t heldRows = held < sectionCount ? static_cast<size_t>(sections_[held].first) : static_cast<size_t>(total);
  std::vector<double> heights(heldRows);
  for (int s = 0; s < held; ++s) {
    const size_t first = static_cast<size_t>(sections_[s].first);
    const auto rows = static_cast<size_t>(sections_[s].rows);
    if (!delegate) {
      // Without a delegate nobody can give another height, so rowHeight_ is final and the rows are
      // marked known at once. The table's estimate plays no part here.
      std::fill_n(heights.begin() + static_cast<std::ptrdiff_t>(first), rows, rowHeight_);
      std::fill_n(known_.begin() + static_cast<std::ptrdiff_t>(first), rows, 1);
    } else if (estimatedRowHeight_ <= 0) {
      // Estimates switched off: every height is asked up front, as on the platform.
      for (size_t r = 0; r < rows; ++r) {
        heights[first + r] = askHeight({static_cast<int>(r), s});
        known_[first + r] = 1;
      }
    } else {
      // The whole section's estimates in one request; the unusable ones count as the table's.
      const std::span<double> estimates(heights.data() + first, rows);
      delegate->estimatedHeightsForRows(*this, s, 0, estimates);
      for (double& e : estimates)
        if (!usable(e)) e = fallback;
    }
  }
  heights_.assign(std::move(heights), static_cast<size_t>(total) - heldRows, uniform);
  // Must come before updateContentSize, which reads the last entry as the total of all headers and
  // footers.
  rebuildExtraPrefix();
  updateContentSize();
}

// Entry s is the height of the headers and footers of all sections before s, and the last entry is
// their total. Two sections with header 30 and footer 10 give 0, 40, 80. Row heights are kept
// apart, so a change to one does not touch this table.
void TableView::rebuildExtraPrefix() {
  extraPrefix_.assign(sections_.size() + 1, 0);
  for (size_t s = 0; s < sections_.size(); ++s)
    extraPrefix_[s + 1] = extraPrefix_[s] + sections_[s].header + sections_[s].footer;
}

// Uses the same fallback as loadCounts, the table's estimate or, with estimates off, its row
// height, so the result is the same whether a row is estimated alone or with its section.
double TableView::estimateFor(const IndexPath& indexPath) {
  if (auto d = delegate_.lock()) {
    const double e = d->estimatedHeightForRowAt(*this, indexPath);
    if (usable(e)) return e;
  }
  return estimatedRowHeight_ > 0 ? estimatedRowHeight_ : rowHeight_;
}

// Always returns a usable height. automaticDimension is an ordinary way to ask for the table's row
// height, so only other unusable answers are logged. The row is not marked known here; that is
// left to the caller.
double TableView::askHeight(const IndexPath& indexPath) {
  if (auto d = delegate_.lock()) {
    ++heightQueryCount_;
    const double h = d->heightForRowAt(*this, indexPath);
    if (usable(h)) return h;
    if (h != automaticDimension) log::debug("TableView: row {} height {} read as the row height", str(indexPath), h);
  }
  return rowHeight_;
}

double TableView::headerHeightFor(int section) {
  if (auto d = delegate_.lock()) {
    const double h = d->heightForHeaderInSection(*this, section);
    if (usable(h)) return h;
  }
  return sectionHeaderHeight_;
}

double TableView::footerHeightFor(int section) {
  if (auto d = delegate_.lock()) {
    const double h = d->heightForFooterInSection(*this, section);
    if (usable(h)) return h;
  }
  return sectionFooterHeight_;
}

// False for every path until the counts are loaded. It does not load them itself, so methods that
// need a real answer call loadIfNeeded first.
bool TableView::exists(const IndexPath& p) const {
  return loaded_ && p.section >= 0 && p.section < static_cast<int>(sections_.size()) && p.row >= 0 &&
         p.row < sections_[p.section].rows;
}

// Does no range check; the path must have passed exists() or come from rowsIn.
int TableView::globalIndex(const IndexPath& p) const { return sections_[p.section].first + p.row; }

// Replaces one row's estimate by its real height, at most once per load, and keeps the offset and
// content size in step with the change.
void TableView::resolveHeight(int section, int row) {
  const size_t g = static_cast<size_t>(sections_[section].first + row);
  if (known_[g]) return;
  const double before = heights_.at(g);
  const double bottomBefore = rowTop(section, row) + before;
  const double h = askHeight({row, section});
  known_[g] = 1;
  // The estimate was right, so no position changed and the offset and content size still hold.
  if (h == before) return;
  heights_.set(g, h);
  // A row wholly above the visible area moves everything on screen: follow it, so nothing jumps.
  if (bottomBefore <= bounds().y() && !visible_.empty()) {
    // If a row above the view goes from 44 to 60, everything below it moves down by 16 and the
    // origin follows by 16. Setting the bounds directly avoids contentOffsetDidChange, which could
    // start a layout from inside this query.
    Rect b = bounds();
    b.origin.y += h - before;
    setBounds(b);
  }
  updateContentSize();
}

// Has to follow every change of a row height, section height or table header or footer, because
// the scroll range is computed from this size. A footer view takes the place of the grouped
// style's bottom gap instead of adding to it.
void TableView::updateContentSize() {
  double bottom = 0;
  if (tableFooterView_)
    bottom = tableFooterView_->frame().height();
  else if (style_ == TableViewStyle::grouped)
    bottom = groupedGap;
  const double extras = extraPrefix_.empty() ? 0 : extraPrefix_.back();
  setContentSize({bounds().width(), topOfSections() + extras + heights_.total() + bottom});
}

double TableView::topOfSections() const {
  if (tableHeaderView_) return tableHeaderView_->frame().height();
  return style_ == TableViewStyle::grouped ? groupedGap : 0;
}

double TableView::sectionTop(int section) const {
  return topOfSections() + extraPrefix_[section] + heights_.prefix(static_cast<size_t>(sections_[section].first));
}

// Example: table header 50, then a section with header 30, two rows of 44 and footer 10, then one
// with header 30. The second section's first row is at 50 + 40 + 30 + 88 = 208.
double TableView::rowTop(int section, int row) const {
  return topOfSections() + extraPrefix_[section] + sections_[section].header +
         heights_.prefix(static_cast<size_t>(sections_[section].first + row));
}

IndexPath TableView::rowAtOrAfter(double y) const {
  const int count = static_cast<int>(sections_.size());
  // The last section whose top is at or above y.
  int lo = 0, hi = count - 1, s = 0;
  // A binary search, possible because section tops never decrease. If y lies above them all, s
  // stays 0 and the scan below starts at the first section.
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (sectionTop(mid) <= y) {
      s = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  // The section found may be empty, or y may lie in its footer, so the search goes on to later
  // sections until one has a row to offer.
  for (; s < count; ++s) {
    const Section& sec = sections_[s];
    if (sec.rows == 0) continue;
    const double rowsTop = topOfSections() + extraPrefix_[s] + sec.header;
    const double base = heights_.prefix(static_cast<size_t>(sec.first));
    // Converts y to an offset among row heights only. With rowsTop 120, base 88 and y 170 the
    // target is 138; with rows of 44 that is flat row 3, or row 1 of a section starting at 2. A y
    // inside the header is raised to the first row.
    const double target = std::max(0.0, y - rowsTop) + base;
    const size_t g = heights_.indexAt(target);
    if (g < static_cast<size_t>(sec.first + sec.rows)) return {std::max(0, static_cast<int>(g) - sec.first), s};
  }
  // One past the last section means that no row lies at or below y. Callers detect it by comparing
  // the section with the count or through exists().
  return {0, count};
}

// Lists the rows that overlap [top, bottom), in table order. Heights may still be estimates, so
// the result can change once the real ones are asked.
std::vector<IndexPath> TableView::rowsIn(double top, double bottom) const {
  std::vector<IndexPath> rows;
  if (bottom <= top) return rows;
  IndexPath p = rowAtOrAfter(top);
  const int count = static_cast<int>(sections_.size());
  while (p.section < count) {
    // The end of a section, or an empty one: go on with the first row of the next.
    if (p.row >= sections_[p.section].rows) {
      p = {0, p.section + 1};
      continue;
    }
    const double y = rowTop(p.section, p.row);
    if (y >= bottom) break;
    const double h = heights_.at(static_cast<size_t>(globalIndex(p)));
    // Rows of height zero are left out and so never get a cell. A row ending exactly at `top` does
    // not count as overlapping.
    if (h > 0 && y + h > top) rows.push_back(p);
    ++p.row;
  }
  return rows;
}

// --- Layout ---

bool TableView::askUnknownHeights(const std::vector<IndexPath>& rows) {
  // Unlike resolveHeight, this leaves the offset and content size to the caller. The result is
  // true whenever a height was asked, even if it equalled the estimate.
  bool asked = false;
  for (const auto& p : rows) {
    const size_t g = static_cast<size_t>(globalIndex(p));
    if (known_[g]) continue;
    const double h = askHeight(p);
    known_[g] = 1;
    heights_.set(g, h);
    asked = true;
  }
  return asked;
}

void TableView::refineHeightsNear(double top, double bottom) {
  // Each round asks the real heights of the rows now in view; the estimates they replace change
  // which rows are in view, so a few rounds may be needed.
  for (int round = 0; round < 8; ++round) {
    const auto rows = rowsIn(top, bottom);
    // The first row in view that already has a cell. The user can see it, so it is the one that
    // must not move when rows above it change height.
    std::optional<IndexPath> anchor;
    for (const auto& p : rows) {
      if (visible_.count(p)) {
        anchor = p;
        break;
      }
    }
    const double anchorBefore = anchor ? rowTop(anchor->section, anchor->row) : 0;
    // The usual way out: all rows in view are known. Rows asked in one round stay known, so no
    // round repeats an earlier question.
    if (!askUnknownHeights(rows)) break;
    updateContentSize();
    if (anchor) {
      // Keep the row that was already on screen where it was.
      const double delta = rowTop(anchor->section, anchor->row) - anchorBefore;
      // If a row above the anchor grows from 44 to 60, delta is 16. The bounds and the local range
      // both shift by it, so the next round looks at the same part of the content.
      if (delta != 0) {
        Rect b = bounds();
        b.origin.y += delta;
        setBounds(b);
        top += delta;
        bottom += delta;
      }
    }
  }
}

// Returns null when there is no source, no cell or a cell already in use. layoutRows then leaves
// the row blank and asks again at its next pass.
std::shared_ptr<TableViewCell> TableView::cellFromDataSource(const IndexPath& indexPath) {
  auto source = dataSource_.lock();
  if (!source) return nullptr;
  auto cell = source->cellForRowAt(*this, indexPath);
  if (!cell) {
    log::debug("TableView: the data source gave no cell for row {}", str(indexPath));
    return nullptr;
  }
  // A cell can show just one row. Accepting it twice would pull it away from the row where it is
  // now and leave two entries in visible_ for one view.
  for (const auto& [p, shown] : visible_) {
    if (shown == cell) {
      log::debug("TableView: the data source gave row {} the cell of row {}", str(indexPath), str(p));
      return nullptr;
    }
  }
  cell->contentView();
  return cell;
}

// The alpha is reset because a cell arriving from a fade is still at 0 and would be invisible in
// its next row.
void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
  if (cell->superview().get() == this) cell->removeFromSuperview();
  withoutAnimation([&cell] {
    cell->setAlpha(1);
    cell->setHidden(false);
  });
  // Only registered kinds come back out of the pool.
  if (factories_.count(cell->reuseIdentifier())) pool_[cell->reuseIdentifier()].push_back(cell);
}

// Puts away the cell of a deleted row, with its animation if there is one. Until that ends the
// cell sits in leaving_, where it cannot be dequeued and changed while still on screen.
void TableView::retire(const std::shared_ptr<TableViewCell>& cell, RowAnimation animation) {
  if (animation == RowAnimation::none || cell->superview().get() != this) {
    enqueue(cell);
    return;
  }
  // No more cells fade out at once than there are rows on screen: a burst of deletions would
  // otherwise keep every deleted row's cell alive until its fade ends, and make a new cell for
  // each row that moves up meanwhile. The oldest one is put away at once.
  const size_t shown = std::max<size_t>(visible_.size(), 1);
  while (leaving_.size() >= shown) {
    auto oldest = std::move(leaving_.front().cell);
    leaving_.pop_front();
    enqueue(oldest);
  }
  // Every entry gets the same duration, so the queue is ordered by end time. The sweep relies on
  // this when it looks only at the front.
  leaving_.push_back({cell, now() + animationDuration});
  const Rect to = displaced(cell->frame(), animation);
  const bool fade = !slides(animation);
  View::animate(animationDuration, [&cell, to, fade] {
    if (fade)
      cell->setAlpha(0);
    else
      cell->setFrame(to);
  });
  scheduleLeavingSweep();
}

// At most one timer is pending, set for the oldest entry; the sweep sets the next one for whatever
// remains.
void TableView::scheduleLeavingSweep() {
  if (sweepScheduled_ || leaving_.empty()) return;
  sweepScheduled_ = true;
  asyncAfter(leaving_.front().until - now(),
             weakly(std::static_pointer_cast<TableView>(shared_from_this()), [](TableView& self) { self.sweepLeaving(); }));
}

void TableView::sweepLeaving() {
  // Cleared first, or the call at the end could not schedule another sweep. If the front entry is
  // not due yet, nothing is put away and a new timer is set.
  sweepScheduled_ = false;
  while (!leaving_.empty() && leaving_.front().until <= now()) {
    auto done = std::move(leaving_.front().cell);
    leaving_.pop_front();
    enqueue(done);
  }
  scheduleLeavingSweep();
}

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  layoutRows(nullptr);
}

void TableView::contentOffsetDidChange() {
  ScrollView::contentOffsetDidChange();
  // Lays out at once so that cells are there for the new offset. A scroll before the first load
  // does not trigger loading, and offset changes during a layout are left to that layout.
  if (loaded_ && !inLayout_) layoutRows(nullptr);
}

// Runs before contentOffsetDidChange, so the layout started there already sees the kept range and
// gives cells to the rows along the way. In a view 600 high, a scroll from 0 to 500 spans 1100 and
// is kept, while one from 0 to 2000 spans 2600, over the limit of 1800.
void TableView::contentOffsetWillAnimate(Point from, Point to, double duration) {
  const double height = bounds().height();
  const double top = std::min(from.y, to.y), bottom = std::max(from.y, to.y) + height;
  // A long jump shows only a blur of rows on the platform; keeping cells for it would be waste.
  if (bottom - top > 3 * height) return;
  keepTop_ = top;
  keepBottom_ = bottom;
  keepUntil_ = now() + duration;
  asyncAfter(duration, weakly(std::static_pointer_cast<TableView>(shared_from_this()), [](TableView& self) {
    if (now() < self.keepUntil_) return;  // a later scroll extended the range
    self.keepUntil_ = -1;
    if (self.loaded_) self.layoutRows(nullptr);
  }));
}

// Frames follow the new width at the next layout, but heights already asked are not asked again
// here.
void TableView::boundsSizeDidChange(Size oldSize) {
  ScrollView::boundsSizeDidChange(oldSize);
  setNeedsLayout();
}

// Brings cells and section views into line with the bounds. With a transition, cells that change
// place animate there and new rows use the animation listed for them; without one, everything is
// set directly. The inLayout_ flag stops calls made by the data source or delegate from starting a
// second pass inside this one.
void TableView::layoutRows(const Transition* transition) {
  if (inLayout_) return;
  inLayout_ = true;
  loadIfNeeded();
  placeTableHeaderFooter();

  const Rect view = bounds();
  double top = view.y(), bottom = view.maxY();
  if (view.height() > 0 && view.width() > 0) {
    refineHeightsNear(top, bottom);
    // Read again because refineHeightsNear may have shifted the origin to hold a visible row in
    // place.
    top = bounds().y();
    bottom = bounds().maxY();
  } else {
    bottom = top;  // nothing is visible in an empty view
  }
  if (keepUntil_ >= 0 && now() < keepUntil_ && bottom > top) {
    // While a scroll animation runs, the range is widened to cover both ends, so rows still
    // passing by on screen keep their cells.
    top = std::min(top, keepTop_);
    bottom = std::max(bottom, keepBottom_);
  }
  const auto rows = rowsIn(top, bottom);
  const std::set<IndexPath> wanted(rows.begin(), rows.end());

  // Cells that left the range go to the pool before any new ones are requested, so the data source
  // can dequeue them for the rows coming in.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!wanted.count(it->first)) {
      auto cell = it->second;
      it = visible_.erase(it);
      enqueue(cell);
    } else {
      ++it;
    }
  }

  auto d = delegate_.lock();
  const double width = view.width();
  std::vector<std::pair<std::shared_ptr<TableViewCell>, Rect>> moving;
  for (const auto& p : rows) {
    const double y = rowTop(p.section, p.row);
    const Rect frame{0, y, width, heights_.at(static_cast<size_t>(globalIndex(p)))};
    auto found = visible_.find(p);
    if (found != visible_.end()) {
      // Only noted here; the frames are set together below, so one animation block can carry all
      // the moves.
      if (found->second->frame() != frame) moving.emplace_back(found->second, frame);
      continue;
    }
    auto cell = cellFromDataSource(p);
    if (!cell) continue;
    const bool separator = separatorStyle_ == SeparatorStyle::singleLine;
    RowAnimation animation = RowAnimation::none;
    if (transition) {
      if (auto a = transition->appearing.find(p); a != transition->appearing.end()) animation = a->second;
    }
    // The state an appearing row starts from: a sliding one is displaced and opaque, a fading one
    // is in place with alpha 0. The animation further down then brings it to its final frame and
    // alpha.
    withoutAnimation([&] {
      cell->setFrame(slides(animation) ? displaced(frame, animation) : frame);
      cell->setSeparator(separator, separatorColor_);
      cell->setAlpha(animation == RowAnimation::none || slides(animation) ? 1 : 0);
    });
    if (d) d->willDisplay(*this, *cell, p);
    // Selection belongs to the index path, not the cell, so a row that scrolls back in with a
    // different cell has to be marked again.
    if (selected_ && *selected_ == p) cell->setSelected(true);
    // Inserted at the back, which keeps cells behind the section headers and footers.
    insertSubview(cell, 0);
    visible_[p] = cell;
    if (animation != RowAnimation::none) {
      View::animate(animationDuration, [&cell, frame] {
        cell->setFrame(frame);
        cell->setAlpha(1);
      });
    }
  }
  if (!moving.empty()) {
    auto move = [&moving] {
      for (auto& [cell, frame] : moving) cell->setFrame(frame);
    };
    if (transition)
      View::animate(animationDuration, move);
    else
      move();
  }
  placeHeaderFooterViews(transition != nullptr);
  inLayout_ = false;
}

// Takes over each view's own height and gives it the table's width. Frames and parents are touched
// only when they differ, so a repeated layout changes nothing.
void TableView::placeTableHeaderFooter() {
  const double width = bounds().width();
  if (tableHeaderView_) {
    const Rect f{0, 0, width, tableHeaderView_->frame().height()};
    if (tableHeaderView_->frame() != f) tableHeaderView_->setFrame(f);
    if (tableHeaderView_->superview().get() != this) addSubview(tableHeaderView_);
  }
  if (tableFooterView_) {
    const double extras = extraPrefix_.empty() ? 0 : extraPrefix_.back();
    const Rect f{0, topOfSections() + extras + heights_.total(), width, tableFooterView_->frame().height()};
    if (tableFooterView_->frame() != f) tableFooterView_->setFrame(f);
    if (tableFooterView_->superview().get() != this) addSubview(tableFooterView_);
  }
}

// Works from the bounds alone, not the range kept for a scroll animation. Section views are not
// pooled: one that leaves the view is dropped, and the delegate is asked again when its section
// returns.
void TableView::placeHeaderFooterViews(bool animated) {
  const Rect view = bounds();
  auto d = delegate_.lock();
  std::vector<std::pair<std::shared_ptr<View>, Rect>> moving;
  auto place = [&](std::map<int, std::shared_ptr<View>>& shown, int s, const Rect& rect, bool header) {
    const bool inView = rect.height() > 0 && view.height() > 0 && rect.maxY() > view.y() && rect.y() < view.maxY();
    auto it = shown.find(s);
    if (!inView) {
      if (it != shown.end()) {
        if (it->second->superview().get() == this) it->second->removeFromSuperview();
        shown.erase(it);
      }
      return;
    }
    if (it != shown.end()) {
      if (it->second->frame() != rect) moving.emplace_back(it->second, rect);
      return;
    }
    // Without a delegate there is no view to show, though the header or footer height still takes
    // up its space.
    if (!d) return;
    auto v = header ? d->viewForHeaderInSection(*this, s) : d->viewForFooterInSection(*this, s);
    if (!v) return;
    withoutAnimation([&] { v->setFrame(rect); });
    addSubview(v);  // in front of the cells
    shown[s] = v;
  };
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
    place(headers_, s, rectForHeader(s), true);
    place(footers_, s, rectForFooter(s), false);
  }
  // Sections that no longer exist.
  for (auto* shown : {&headers_, &footers_}) {
    // The map is ordered by section, so everything from the section count on belongs to sections
    // that are gone.
    for (auto it = shown->lower_bound(static_cast<int>(sections_.size())); it != shown->end();) {
      if (it->second->superview().get() == this) it->second->removeFromSuperview();
      it = shown->erase(it);
    }
  }
  auto move = [&moving] {
    for (auto& [v, rect] : moving) v->setFrame(rect);
  };
  if (animated && !moving.empty())
    View::animate(animationDuration, move);
  else
    move();
}

// --- Scrolling ---

void TableView::scrollToRow(const IndexPath& indexPath, ScrollPosition position, bool animated) {
  loadIfNeeded();
  if (!exists(indexPath)) return log::debug("TableView: cannot scroll to row {}, it does not exist", str(indexPath));
  const double height = bounds().height();
  const EdgeInsets inset = contentInset();
  const double current = contentOffset().y;
  double target = current;
  // The target depends on heights that are only estimates until asked; a few rounds settle it.
  for (int round = 0; round < 8; ++round) {
    resolveHeight(indexPath.section, indexPath.row);
    const Rect row = rectForRow(indexPath);
    double y = current;
    switch (position) {
      case ScrollPosition::top:
        y = row.y() - inset.top;
        break;
      case ScrollPosition::bottom:
        y = row.maxY() - height + inset.bottom;
        break;
      case ScrollPosition::middle:
        // Centres the row in the part not covered by insets. With height 600, top inset 100 and
        // the row's middle at 1000, y is 1000 - 250 - 100 = 650, which puts the middle at 350,
        // halfway between 100 and 600.
        y = row.midY() - (height - inset.top - inset.bottom) / 2 - inset.top;
        break;
      case ScrollPosition::none:
        // Moves only as far as needed, and not at all if the row is fully visible. The top edge is
        // tested first, so a row too tall for the view that starts above it is aligned by its top.
        if (row.y() < current + inset.top)
          y = row.y() - inset.top;
        else if (row.maxY() > current + height - inset.bottom)
          y = row.maxY() - height + inset.bottom;
        break;
    }
    // setContentOffset does not clamp, so rows near either end must be limited to the resting
    // range here.
    y = clampedContentOffset({0, y}).y;
    // Real heights for the rows around the destination may move the target row, so its position is
    // worked out again until a round asks nothing new.
    const bool refined = askUnknownHeights(rowsIn(y, y + height));
    if (refined) updateContentSize();
    target = y;
    if (!refined) break;
  }
  // The last round may have changed the content size after y was clamped, so the limit is applied
  // once more.
  target = clampedContentOffset({0, target}).y;
  setContentOffset({contentOffset().x, target}, animated);
}

// --- Queries ---

int TableView::numberOfSections() {
  loadIfNeeded();
  return static_cast<int>(sections_.size());
}

int TableView::numberOfRows(int section) {
  loadIfNeeded();
  if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
  return sections_[section].rows;
}

// Finds only rows that have a cell at the moment. Null therefore does not mean that the row does
// not exist.
std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& indexPath) const {
  auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> cells;
  cells.reserve(visible_.size());
  for (const auto& [p, cell] : visible_) cells.push_back(cell);
  return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> rows;
  rows.reserve(visible_.size());
  for (const auto& [p, cell] : visible_) rows.push_back(p);
  return rows;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
  for (const auto& [p, shown] : visible_)
    if (shown.get() == cell) return p;
  return std::nullopt;
}

// The point is in content coordinates, like the row frames, so the scroll offset must already be
// part of it.
std::optional<IndexPath> TableView::indexPathForRow(Point point) {
  loadIfNeeded();
  if (point.x < 0 || point.x >= bounds().width()) return std::nullopt;
  const IndexPath p = rowAtOrAfter(point.y);
  if (!exists(p)) return std::nullopt;
  // rowAtOrAfter gives the next row when the point is in a header or footer, and rectForRow may
  // change the row's height from its estimate. The point is therefore checked against the final
  // rect.
  const Rect r = rectForRow(p);
  if (point.y < r.y() || point.y >= r.maxY()) return std::nullopt;
  return p;
}

// Not a pure query: it can ask the delegate for this row's height and adjust the content size and
// offset. Rows above may still be estimates, so the y position can change later.
Rect TableView::rectForRow(const IndexPath& indexPath) {
  loadIfNeeded();
  if (!exists(indexPath)) return Rect::zero();
  resolveHeight(indexPath.section, indexPath.row);
  return {0, rowTop(indexPath.section, indexPath.row), bounds().width(),
          heights_.at(static_cast<size_t>(globalIndex(indexPath)))};
}

Rect TableView::rectForHeader(int section) {
  loadIfNeeded();
  if (section < 0 || section >= static_cast<int>(sections_.size())) return Rect::zero();
  return {0, sectionTop(section), bounds().width(), sections_[section].header};
}

Rect TableView::rectForFooter(int section) {
  loadIfNeeded();
  if (section < 0 || section >= static_cast<int>(sections_.size())) return Rect::zero();
  const Section& s = sections_[section];
  // The section's rows alone: the prefix up to its end less the prefix up to its start. For a
  // section of 3 rows starting at flat index 2 that is prefix(5) - prefix(2).
  const double rowsHeight = heights_.prefix(static_cast<size_t>(s.first + s.rows)) -
                            heights_.prefix(static_cast<size_t>(s.first));
  return {0, sectionTop(section) + s.header + rowsHeight, bounds().width(), s.footer};
}

// Null while the header is out of view, even if the delegate has one for the section.
std::shared_ptr<View> TableView::headerView(int section) const {
  auto it = headers_.find(section);
  return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerView(int section) const {
  auto it = footers_.find(section);
  return it == footers_.end() ? nullptr : it->second;
}

// At most one row is selected, so a previous one is cleared first. The state is updated before the
// delegate hears of it, so it can call deselectRow from its callback. Selecting the same row again
// notifies it again.
void TableView::selectRow(const IndexPath& indexPath) {
  loadIfNeeded();
  if (!exists(indexPath)) return log::debug("TableView: cannot select row {}, it does not exist", str(indexPath));
  if (selected_ && *selected_ != indexPath) deselectRow(*selected_);
  selected_ = indexPath;
  if (auto cell = cellForRow(indexPath)) cell->setSelected(true);
  if (auto d = delegate_.lock()) d->didSelectRowAt(*this, indexPath);
}

// Ignores any row other than the selected one and does not call the delegate.
void TableView::deselectRow(const IndexPath& indexPath) {
  if (!selected_ || *selected_ != indexPath) return;
  selected_.reset();
  if (auto cell = cellForRow(indexPath)) cell->setSelected(false);
}

}  // namespace ui
