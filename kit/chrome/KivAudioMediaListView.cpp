/*
 * Lists audio devices in a centred table over a translucent grey backdrop and reports to its
 * delegate when it is closed. Delegate and entries are in place before set-up, which installs the
 * closing tap and schedules the table for 0.1 s later. Closing may come first, so the delayed step
 * checks a closed flag before building anything. Once built, the table calls back into the picker
 * for its rows, and each row takes its entry from the list by index.
 */
#include "kit/chrome/KivAudioMediaListView.h"

#include "kit/chrome/KivAudioMediaTableViewCell.h"
#include "kit/core/KivPanelTransition.h"
#include "kit/settings/KivAudioMediaModel.h"
#include "ui/core/Gesture.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/layout/Constraint.h"

namespace kiv {

KivAudioMediaListView::KivAudioMediaListView() = default;

std::shared_ptr<KivAudioMediaListView> KivAudioMediaListView::self() {
  return std::static_pointer_cast<KivAudioMediaListView>(shared_from_this());
}

std::shared_ptr<KivAudioMediaListView> KivAudioMediaListView::create(
    std::weak_ptr<KivMediaDelegate> delegate, std::vector<std::shared_ptr<KivAudioMediaModel>> entries) {
  auto picker = std::make_shared<KivAudioMediaListView>();
  picker->delegate = std::move(delegate);
  picker->audioMediaOptions = std::move(entries);
  // Must follow make_shared: set-up takes weak references to the picker through shared_from_this,
  // which does not work inside a constructor.
  picker->setUp();
  return picker;
}

// Set-up is skipped here, so such a picker has no backdrop colour, no closing tap and no scheduled
// table.
std::shared_ptr<KivAudioMediaListView> KivAudioMediaListView::createFromArchive() {
  return std::make_shared<KivAudioMediaListView>();
}

void KivAudioMediaListView::setUp() {
  setBackgroundColor(ui::Color::gray().withAlpha(0.7));
  addGestureRecognizer(ui::TapGestureRecognizer::create(
      std::weak_ptr<const ui::View>(self()),
      ui::weakly(self(), [](KivAudioMediaListView& picker, ui::GestureRecognizer&) { picker.tapToHideAudioViewView(); })));
  // By then the owner has started growing the picker to its full size.
  ui::asyncAfter(0.1, ui::weakly(self(), [](KivAudioMediaListView& picker) { picker.createListView(); }));
}

void KivAudioMediaListView::createListView() {
  if (closed_) {
    // Closed before the table was due: a table now would only appear on a picker going away.
    ui::log::debug("audio device picker closed before its table was built");
    return;
  }
  // A second call keeps the existing table, so there is never a duplicate subview.
  if (listView) return;
  const double width = bounds().width();
  const size_t n = audioMediaOptions.size();
  // Up to four entries the table grows by 72 points each (3 entries give 216, none gives 0); from
  // five on it stays at 350.
  const double tableHeight = n > 4 ? 350 : 72 * static_cast<double>(n);
  const double tableWidth = centredPanelTableWidth(width);

  listView = ui::TableView::create({bounds().origin, {tableWidth, tableHeight}}, ui::TableViewStyle::grouped);
  addSubview(listView);
  listView->setClipsToBounds(true);
  listView->setCornerRadius(16);
  listView->setAlpha(0);  // the owner reveals it once the picker has grown

  // Without this the initial frame would be turned into constraints of its own, which would
  // conflict with the size and centring below.
  listView->setTranslatesAutoresizingMaskIntoConstraints(false);
  ui::Constraint::activate({listView->widthAnchor().constraintEqualToConstant(tableWidth),
                            listView->heightAnchor().constraintEqualToConstant(tableHeight),
                            listView->centerXAnchor().constraintEqualTo(centerXAnchor()),
                            listView->centerYAnchor().constraintEqualTo(centerYAnchor())});

  listView->registerCell<KivAudioMediaTableViewCell>(cellId);
  auto me = self();
  // The picker owns the table, so the table refers back only weakly; strong references both ways
  // would keep the two alive forever.
  listView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(std::shared_ptr<ui::TableViewDataSource>(me)));
  listView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(std::shared_ptr<ui::TableViewDelegate>(me)));
  listView->setSeparatorStyle(ui::SeparatorStyle::none);
  listView->setBackgroundColor(ui::Color::gray());
  removeGroupedGaps(*listView, tableWidth);
}

void KivAudioMediaListView::tapToHideAudioViewView() { hideAudioList(); }

void KivAudioMediaListView::hideAudioList() {
  // Set before anything else, so a table step still pending finds it and builds nothing. The table
  // is removed even when the delegate is gone.
  closed_ = true;
  if (auto d = delegate.lock()) d->didCloseAudioMediaList();
  if (listView) listView->removeFromSuperview();
}

int KivAudioMediaListView::numberOfSections(ui::TableView&) { return 1; }

int KivAudioMediaListView::numberOfRowsInSection(ui::TableView&, int section) {
  return section == 0 ? static_cast<int>(audioMediaOptions.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> KivAudioMediaListView::cellForRowAt(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellAs<KivAudioMediaTableViewCell>(cellId, indexPath);
  if (!cell) return nullptr;
  if (indexPath.section == 0 && indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < audioMediaOptions.size()) {
    cell->audioData = audioMediaOptions[static_cast<size_t>(indexPath.row)];
  } else {
    ui::log::debug("audio device picker: no entry for row {}", indexPath.row);
    // A reused row may still hold another device's entry, so it is cleared explicitly before the
    // row is configured.
    cell->audioData = nullptr;
  }
  cell->configureRow();
  cell->setSelectionStyle(ui::CellSelectionStyle::none);
  cell->delegate = std::weak_ptr<KivAudioMediaDelegate>(std::shared_ptr<KivAudioMediaDelegate>(self()));
  return cell;
}

double KivAudioMediaListView::heightForRowAt(ui::TableView&, const ui::IndexPath&) { return rowHeight; }

void KivAudioMediaListView::willDisplay(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  // Lets the table's own grey show through the row.
  cell.setBackgroundColor(ui::Color::clear());
}

}  // namespace kiv
