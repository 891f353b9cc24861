/*
 * Builds and feeds the table of an overlay in which the user picks an audio device. Creation
 * stores the delegate and the entries, and the base panel later calls back to have the table
 * built, sized from the number of entries. The table then asks this object for its rows, and a row
 * gets its entry plus a weak link to the picker. A row reports a choice through the picker's
 * delegate; a tap on the backdrop closes the picker and tells the same delegate.
 */
#include "kit/chrome/KivAudioMediaListView.h"

#include "kit/chrome/KivAudioMediaTableViewCell.h"
#include "kit/common/KivPanelTransition.h"
#include "kit/settings/KivAudioMediaModel.h"
#include "ui/core/Log.h"

namespace kiv {

KivAudioMediaListView::KivAudioMediaListView() = default;

std::shared_ptr<KivAudioMediaListView> KivAudioMediaListView::self() {
  return std::static_pointer_cast<KivAudioMediaListView>(shared_from_this());
}

std::shared_ptr<KivAudioMediaListView> KivAudioMediaListView::create(
    std::weak_ptr<KivMediaDelegate> delegate, std::vector<std::shared_ptr<KivAudioMediaModel>> entries) {
  auto picker = std::shared_ptr<KivAudioMediaListView>(new KivAudioMediaListView());
  picker->delegate = std::move(delegate);
  picker->audioMediaOptions = std::move(entries);
  // Comes last because the table's height is taken from the entries, and because createListView
  // calls self(), which needs the picker to be owned by a shared_ptr already.
  picker->setUpPanel();
  return picker;
}

std::shared_ptr<KivAudioMediaListView> KivAudioMediaListView::createFromArchive() {
  return std::shared_ptr<KivAudioMediaListView>(new KivAudioMediaListView());
}

void KivAudioMediaListView::createListView() {
  if (isConcealed() || listView) return;  // closed before the table was due, or built
  const size_t n = audioMediaOptions.size();
  // Four entries give 288 points, room for four 70-point rows; five rows fill the fixed 350
  // exactly, and from six on the table scrolls.
  makeCentredTable({centredPanelTableWidth(bounds().width()), n > 4 ? 350 : 72 * static_cast<double>(n)});
  listView->registerCell<KivAudioMediaTableViewCell>(cellId);
  auto me = self();
  // The picker owns the table, so the table gets only weak references back; strong ones would keep
  // both alive.
  listView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(std::shared_ptr<ui::TableViewDataSource>(me)));
  listView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(std::shared_ptr<ui::TableViewDelegate>(me)));
  listView->setSeparatorStyle(ui::SeparatorStyle::none);
}

void KivAudioMediaListView::tapToHideAudioViewView() { hideAudioList(); }

void KivAudioMediaListView::hideAudioList() {
  conceal();  // first: the delegate's answer finds the picker closed
  if (auto d = delegate.lock()) d->didCloseAudioMediaList();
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
    cell->audioData = nullptr;
  }
  // Must follow the assignment of audioData, which it reads; a null entry leaves an empty name and
  // a switch that is off.
  cell->configureRow();
  cell->setSelectionStyle(ui::CellSelectionStyle::none);
  cell->delegate = std::weak_ptr<KivAudioMediaDelegate>(std::shared_ptr<KivAudioMediaDelegate>(self()));
  return cell;
}

double KivAudioMediaListView::heightForRowAt(ui::TableView&, const ui::IndexPath&) { return rowHeight; }

void KivAudioMediaListView::willDisplay(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  cell.setBackgroundColor(ui::Color::clear());
}

}  // namespace kiv
