#pragma once
// A scrolling list of rows in sections, fed by a data source and shaped by a delegate.
//
// Cells: only the rows that intersect the visible area have cells. Cells are subviews of the
// table positioned in content coordinates (a row's frame is its rectangle, full table width).
// A row that leaves the visible area gives its cell back to the reuse pool of its identifier;
// dequeueReusableCell hands pooled cells out again (after prepareForReuse) before creating new
// ones with the factory registered for the identifier.
//
// Loading: the data source is first asked on the first layout pass (or the first call that
// needs the counts); reloadData forgets everything and asks again on the next layout pass.
// Layout (layoutSubviews, which also runs when the offset changes) places the cells and section
// headers for the current bounds, so a table sized by constraints fills correctly.
//
// Heights: row heights are asked lazily, only for rows that come near the visible area; the
// others count with their estimate (the delegate's estimatedHeightForRowAt, else
// estimatedRowHeight(), default 44). A row's real height, once asked, replaces its estimate; when
// rows above the visible ones are refined, the offset is corrected so that what is on screen does
// not jump. A delegate that answers automaticDimension (the default) gets rowHeight() (44).
// Section headers and footers: the delegate's height, else sectionHeaderHeight() /
// sectionFooterHeight() (default 0 in both styles); a view is asked for only when the section is
// near the visible area and its height is positive.
//
// Styles: plain and grouped. The grouped style leaves a gap of groupedGap points above the first
// section when there is no tableHeaderView, and below the last section when there is no
// tableFooterView; a header/footer view of the smallest positive height removes the gap.
//
// Updates: insertRows / deleteRows / reloadRows, alone or between beginUpdates and endUpdates
// (or inside performBatchUpdates). In a batch, deletions and reloads name rows as they were
// before the batch, insertions as they are after it. At the end the data source's counts must
// equal the old counts plus insertions minus deletions in every section; a batch that does not
// add up (or names rows that do not exist) is reported at error level and answered with a full
// reload, never a crash. Inserted rows animate in (fade: alpha 0 to 1; right/left/top/bottom:
// slide in from that side) and deleted rows animate out, then their cells go back to the pool;
// rows that move slide to their new places. Animations use View::animate (0.3 s).
//
// Touches: the table scrolls by its pan recogniser but does not track touches itself, so a tap
// on a row reaches the tap recognisers of the views around it (a panel that closes on a tap
// closes when a row is tapped, as on the platform). Controls inside cells track their own
// touches. Selection is made with selectRow.
//
// Section headers scroll with their sections (they do not float in the plain style).
//
// Bad input (an index path that does not exist, a cell the data source did not give) is ignored
// with a debug-level diagnostic. Dequeuing with an identifier that was never registered is a
// programming error: the program stops with a message, as on the platform.
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/table/IndexPath.h"
#include "ui/table/RowHeights.h"
#include "ui/table/ScrollView.h"
#include "ui/table/TableViewCell.h"

namespace ui {

class TableView;

enum class TableViewStyle { plain, grouped };
enum class RowAnimation { fade, right, left, top, bottom, none, middle, automatic };
enum class ScrollPosition { none, top, middle, bottom };
enum class SeparatorStyle { none, singleLine };

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSections(TableView&) { return 1; }
  virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
  // Usually tableView.dequeueReusableCell(identifier, indexPath) configured for the row.
  virtual std::shared_ptr<TableViewCell> cellForRowAt(TableView& tableView, const IndexPath& indexPath) = 0;
};

// Every requirement is optional; the defaults say "no opinion" (automaticDimension, no view).
class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
  virtual double heightForRowAt(TableView& tableView, const IndexPath& indexPath);
  virtual double estimatedHeightForRowAt(TableView& tableView, const IndexPath& indexPath);
  // The estimates of the rows firstRow, firstRow + 1, ... of a section, one into each entry of
  // `out`, as estimatedHeightForRowAt would give them (which the default asks row by row). The
  // table asks so when it loads, so that a delegate of a long table can answer in one pass.
  virtual void estimatedHeightsForRows(TableView& tableView, int section, int firstRow, std::span<double> out);
  // Whether every row of a section has one estimate, and which (into `height`; automaticDimension
  // stands for the table's own). Asked first when the table loads: the rows of a run of such
  // sections at the end of the table then take no storage of their own until they are reached,
  // so loading costs the same however many they are. The default: no.
  virtual bool estimatedHeightIsUniform(TableView& tableView, int section, double& height);
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView& tableView, int section);
  virtual double heightForHeaderInSection(TableView& tableView, int section);
  virtual std::shared_ptr<View> viewForFooterInSection(TableView& tableView, int section);
  virtual double heightForFooterInSection(TableView& tableView, int section);
  // Just before a row's cell becomes visible (added to the table).
  virtual void willDisplay(TableView& tableView, TableViewCell& cell, const IndexPath& indexPath);
  virtual void didSelectRowAt(TableView& tableView, const IndexPath& indexPath);
};

class TableView : public ScrollView {
 public:
  // A delegate answer meaning "use the table's own value".
  static constexpr double automaticDimension = -1;
  // The grouped style's gap above the first and below the last section (see above).
  static constexpr double groupedGap = 18;
  // Duration of row and scroll animations.
  static constexpr double animationDuration = 0.3;

  using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;

  static std::shared_ptr<TableView> create(TableViewStyle style = TableViewStyle::plain);
  static std::shared_ptr<TableView> create(const Rect& frame, TableViewStyle style);
  ~TableView() override;

  TableViewStyle style() const { return style_; }

  // Held weakly; a gone data source reads as an empty table, a gone delegate as defaults.
  // Setting either reloads on the next layout pass.
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const std::weak_ptr<TableViewDataSource>& dataSource);
  std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::weak_ptr<TableViewDelegate>& delegate);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  double estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(double height);
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height);

  SeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(SeparatorStyle style) { separatorStyle_ = style; }
  Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(Color color) { separatorColor_ = color; }

  // Views above the first and below the last section, full table width, their own height.
  std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> view);

  // --- Cells ---
  // Registering again under the same identifier replaces the factory (pooled cells of the old
  // kind are dropped).
  void registerCell(const std::string& reuseIdentifier, CellFactory factory);
  template <class T>
  void registerCell(const std::string& reuseIdentifier) {
    registerCell(reuseIdentifier, [](const std::string& id) -> std::shared_ptr<TableViewCell> {
      return T::create(CellStyle::default_, id);
    });
  }
  // A pooled cell of that identifier (prepareForReuse called) or a new one, sized for the row.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath);
  template <class T>
  std::shared_ptr<T> dequeueReusableCellAs(const std::string& reuseIdentifier, const IndexPath& indexPath) {
    return std::dynamic_pointer_cast<T>(dequeueReusableCell(reuseIdentifier, indexPath));
  }

  // --- Data ---
  void reloadData();
  void insertRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation);
  void deleteRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation);
  void reloadRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation);
  // Asks again for the sections' row counts, heights, headers and footers; inside a batch the
  // counts of a reloaded section are not checked.
  void reloadSections(const std::vector<int>& sections, RowAnimation animation);
  // Batches nest; the changes apply when the outermost endUpdates runs.
  void beginUpdates();
  void endUpdates();
  // beginUpdates, updates(), endUpdates; completion(true) on the main queue when the row
  // animations have finished.
  void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = {});

  // Scrolls so that the row sits at `position` of the visible area (inside the content inset);
  // none scrolls as little as makes the row fully visible. The offset stays in the resting range.
  void scrollToRow(const IndexPath& indexPath, ScrollPosition position, bool animated);

  // --- Queries ---
  int numberOfSections();
  int numberOfRows(int section);  // 0 for a section that does not exist
  // The visible cell of that row, or null.
  std::shared_ptr<TableViewCell> cellForRow(const IndexPath& indexPath) const;
  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;  // in row order
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
  // The row at a point in content coordinates, if any.
  std::optional<IndexPath> indexPathForRow(Point point);
  // The row's rectangle in content coordinates (its real height is asked for if not yet known).
  // A zero rectangle for a row that does not exist.
  Rect rectForRow(const IndexPath& indexPath);
  Rect rectForHeader(int section);
  Rect rectForFooter(int section);
  // The visible header/footer view of a section, or null.
  std::shared_ptr<View> headerView(int section) const;
  std::shared_ptr<View> footerView(int section) const;

  // Selection, as a tap on the row does: selects it (highlight per the cell's selection style)
  // and tells the delegate. Ignored for rows that do not exist.
  void selectRow(const IndexPath& indexPath);
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  void deselectRow(const IndexPath& indexPath);

  // Hands the cells the table holds (those shown and those pooled for reuse) to the caller, out
  // of the table, and forgets its rows, which the next layout pass loads again. Cells fading out
  // after a deletion stay with the table. For a table going away: another table showing rows of
  // the same kind can take the cells up (through its factory) instead of building new ones.
  std::vector<std::shared_ptr<TableViewCell>> takeCells();

  // How many cells the factories ever created (tests and benchmarks).
  size_t createdCellCount() const { return createdCellCount_; }
  // How many times the delegate was asked for a row height (tests and benchmarks).
  size_t heightQueryCount() const { return heightQueryCount_; }

  void layoutSubviews() override;
  std::string className() const override { return "TableView"; }

 protected:
  // Made only through create() (or a subclass's).
  explicit TableView(TableViewStyle style);
  void contentOffsetDidChange() override;
  void contentOffsetWillAnimate(Point from, Point to, double duration) override;
  void boundsSizeDidChange(Size oldSize) override;

 private:
  struct Section {
    int rows = 0;
    int first = 0;  // index of the section's first row in heights_
    double header = 0;
    double footer = 0;
  };
  enum class UpdateKind { insert, remove, reload, reloadSection };
  struct Update {
    UpdateKind kind;
    IndexPath indexPath;
    RowAnimation animation;
  };
  // How the rows of one layout pass came to be where they are (for animating an update).
  struct Transition;

  void loadIfNeeded();
  void loadCounts();
  double estimateFor(const IndexPath& indexPath);
  double askHeight(const IndexPath& indexPath);
  double headerHeightFor(int section);
  double footerHeightFor(int section);
  void resolveHeight(int section, int row);
  int globalIndex(const IndexPath& indexPath) const;
  bool exists(const IndexPath& indexPath) const;
  void updateContentSize();

  double topOfSections() const;
  double sectionTop(int section) const;  // the top of the section's header
  double rowTop(int section, int row) const;
  // The first row whose bottom is below y (or the section's end).
  IndexPath rowAtOrAfter(double y) const;
  std::vector<IndexPath> rowsIn(double top, double bottom) const;

  void layoutRows(const Transition* transition);
  void refineHeightsNear(double top, double bottom);
  void placeHeaderFooterViews(bool animated);
  void placeTableHeaderFooter();
  void enqueue(const std::shared_ptr<TableViewCell>& cell);
  void retire(const std::shared_ptr<TableViewCell>& cell, RowAnimation animation);
  void scheduleLeavingSweep();
  void sweepLeaving();
  std::shared_ptr<TableViewCell> cellFromDataSource(const IndexPath& indexPath);
  // Batch updates, phase by phase (ui/table/TableViewBatchUpdates.cpp).
  struct BatchPlan;
  void applyUpdates(std::vector<Update> updates);
  std::optional<std::string> planBatch(const std::vector<Update>& updates, BatchPlan& plan) const;
  std::optional<std::string> checkBatch(TableViewDataSource& source, BatchPlan& plan);
  std::vector<Section> editRowModel(const BatchPlan& plan, Transition& transition);
  std::vector<Section> rebuildRowModel(const BatchPlan& plan, Transition& transition);
  void moveCellsForBatch(const BatchPlan& plan);
  void finishBatch(const Transition& transition);
  void recoverWithReload(const std::string& reason);
  // Recomputes extraPrefix_ from sections_.
  void rebuildExtraPrefix();
  // Asks the real height of each of `rows` still holding an estimate; true when any was asked.
  bool askUnknownHeights(const std::vector<IndexPath>& rows);

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = 44;
  double estimatedRowHeight_ = 44;
  double sectionHeaderHeight_ = 0;
  double sectionFooterHeight_ = 0;
  SeparatorStyle separatorStyle_ = SeparatorStyle::singleLine;
  Color separatorColor_ = Color::white(0.78);
  std::shared_ptr<View> tableHeaderView_;
  std::shared_ptr<View> tableFooterView_;

  std::unordered_map<std::string, CellFactory> factories_;
  std::unordered_map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;

  bool loaded_ = false;
  std::vector<Section> sections_;
  std::vector<double> extraPrefix_;  // headers + footers of the sections before each section
  RowHeights heights_;
  std::vector<unsigned char> known_;  // 1 once a row's real height replaced its estimate

  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<int, std::shared_ptr<View>> headers_;
  std::map<int, std::shared_ptr<View>> footers_;
  // Cells animating out after a deletion, oldest first, with the time their animation ends. One
  // sweep on the main queue puts away those whose time has come, however many there are.
  struct Leaving {
    std::shared_ptr<TableViewCell> cell;
    double until;
  };
  std::deque<Leaving> leaving_;
  bool sweepScheduled_ = false;
  std::optional<IndexPath> selected_;

  int updateDepth_ = 0;
  std::vector<Update> pending_;
  bool inLayout_ = false;
  // While an animated scroll runs, the rows between where it started and where it ends keep
  // their cells, so that the content on screen is there all the way.
  double keepTop_ = 0, keepBottom_ = 0, keepUntil_ = -1;

  size_t createdCellCount_ = 0;
  size_t heightQueryCount_ = 0;
};

}  // namespace ui
