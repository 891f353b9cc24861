/*
 * Keeps the panel's request list and its table in step, and passes row touches on to the delegate.
 * Creation fills the list and delegate before setUpPanel; the table is built later from whatever
 * the list then holds, so updates arriving in between change only the list. Once a table exists,
 * each update changes the list first and the table's rows second, because the table takes its row
 * count and contents from that list. Removals and status changes end in applyClosingRule, which
 * either resizes the table or closes the panel.
 */
#include "kit/floor/KivrequestPopOverView.h"

#include <algorithm>

#include "kit/common/KivPanelTransition.h"
#include "kit/floor/KivRequestTableViewCell.h"
#include "kit/settings/KivRequestModel.h"
#include "ui/core/Log.h"
#include "ui/layout/Constraint.h"

namespace kiv {

using Request = std::shared_ptr<KivRequestModel>;

KivrequestPopOverView::KivrequestPopOverView() = default;

// Works only once a shared pointer owns the panel, so it can't be called from the constructor.
std::shared_ptr<KivrequestPopOverView> KivrequestPopOverView::self() {
  return std::static_pointer_cast<KivrequestPopOverView>(shared_from_this());
}

double KivrequestPopOverView::listHeight(size_t requestCount) {
  // Three requests give 150 points, five give 250 and six still 250. The 250 is five times
  // rowHeight written out, so a new row height needs a new cap as well.
  return requestCount > 5 ? 250 : rowHeight * static_cast<double>(requestCount);
}

double KivrequestPopOverView::listWidth(double panelWidth) { return centredPanelTableWidth(panelWidth); }

std::shared_ptr<KivrequestPopOverView> KivrequestPopOverView::create(std::vector<Request> requests,
                                                                     std::weak_ptr<KivRequestPopOverDelegates> delegate) {
  auto panel = std::shared_ptr<KivrequestPopOverView>(new KivrequestPopOverView());
  for (auto& request : requests) panel->requestsList.push_back(std::move(request));
  panel->delegate = std::move(delegate);
  panel->setUpPanel();
  return panel;
}

std::shared_ptr<KivrequestPopOverView> KivrequestPopOverView::create(const List& requests,
                                                                     std::weak_ptr<KivRequestPopOverDelegates> delegate) {
  auto panel = std::shared_ptr<KivrequestPopOverView>(new KivrequestPopOverView());
  panel->requestsList = requests;
  panel->delegate = std::move(delegate);
  panel->setUpPanel();
  return panel;
}

std::shared_ptr<KivrequestPopOverView> KivrequestPopOverView::createFromArchive() {
  return std::shared_ptr<KivrequestPopOverView>(new KivrequestPopOverView());
}

void KivrequestPopOverView::createListView() {
  if (isConcealed() || listView) return;  // closed before the table was due, or built
  const ui::Rect area = frame();
  listHeight_ = makeCentredTable({listWidth(area.width()), listHeight(requestsList.size())});
  // The spare rows are captured by value when the table is built. The call view sets spareRows
  // right after create(), ahead of the delayed build; setting it after the build would not affect
  // this table.
  listView->registerCell(cellId, [spare = spareRows](const std::string& id) -> std::shared_ptr<ui::TableViewCell> {
    if (spare) {
      if (auto row = spare->take<KivRequestTableViewCell>(id)) return row;
    }
    return KivRequestTableViewCell::create(ui::CellStyle::default_, id);
  });
  auto me = self();
  // The panel owns the table, so the table gets weak pointers back; strong ones would keep both
  // alive forever.
  listView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(std::shared_ptr<ui::TableViewDelegate>(me)));
  listView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(std::shared_ptr<ui::TableViewDataSource>(me)));
}

void KivrequestPopOverView::resizeListView() {
  if (!hasListInPanel()) return;
  ui::Rect area = listView->frame();
  area.size.height = listHeight(requestsList.size());
  // Frame and height constraint get the same value, so the next layout pass doesn't undo the new
  // height.
  listView->setFrame(area);
  listHeight_->setConstant(area.height());
  layoutIfNeeded();
}

void KivrequestPopOverView::appendRequests(const std::vector<Request>& requests) {
  std::vector<ui::IndexPath> rows;
  for (const auto& request : requests) {
    if (!request) continue;
    requestsList.push_back(request);
    // The index is taken after the push: appending two requests to a list of two yields rows 2 and
    // 3. Null requests are skipped and use up no row.
    rows.emplace_back(static_cast<int>(requestsList.size()) - 1, 0);
  }
  if (listView && !rows.empty()) listView->insertRows(rows, ui::RowAnimation::fade);
  resizeListView();
}

void KivrequestPopOverView::refreshRequest(const std::string& clientId, const std::string& status) {
  if (auto at = requestsList.first(clientId)) {
    const ui::IndexPath row(static_cast<int>(*at), 0);
    if (status == "approved") {
      // The call view's list holds the same request object and may have set this already; writing
      // it again is harmless. The reload is what makes the row swap Accept and Deny for Release.
      requestsList[*at]->status = "accepted";
      if (listView) listView->reloadRows({row}, ui::RowAnimation::fade);
    } else {
      requestsList.erase(*at);
      if (listView) listView->deleteRows({row}, ui::RowAnimation::fade);
    }
  }
  applyClosingRule();
}

void KivrequestPopOverView::removeRequest(const std::string& clientId) {
  std::vector<size_t> positions;
  requestsList.all(clientId, positions);
  std::vector<ui::IndexPath> rows;
  // Row indexes are collected before anything is erased, so they describe the table as it still
  // stands when deleteRows gets them in one batch.
  for (size_t i : positions) rows.emplace_back(static_cast<int>(i), 0);
  // Erasing from the back keeps the remaining positions valid: for 1 and 3, erasing 1 first would
  // move the second match to 2.
  for (auto at = positions.rbegin(); at != positions.rend(); ++at) requestsList.erase(*at);
  if (listView && !rows.empty()) listView->deleteRows(rows, ui::RowAnimation::fade);
  applyClosingRule();
}

// Runs even when the update matched no request. The concealed check stops a closed panel whose
// list empties later from telling the delegate a second time.
void KivrequestPopOverView::applyClosingRule() {
  if (!requestsList.empty()) {
    resizeListView();
  } else if (!isConcealed()) {
    close();
  }
}

void KivrequestPopOverView::tapToHideView() { close(); }

void KivrequestPopOverView::close() {
  conceal();  // first: whatever the delegate does, the panel is closed and asks no more
  if (auto d = delegate.lock()) d->closeRequestPopOver();
}

// --- Table ---

int KivrequestPopOverView::numberOfRowsInSection(ui::TableView&, int section) {
  return section == 0 ? static_cast<int>(requestsList.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> KivrequestPopOverView::cellForRowAt(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) {
  // The sign is checked before the cast, since a negative row would turn into a huge size_t.
  if (indexPath.section != 0 || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= requestsList.size()) {
    ui::log::debug("request panel: no request for row {} of section {}", indexPath.row, indexPath.section);
    return nullptr;
  }
  auto cell = tableView.dequeueReusableCellAs<KivRequestTableViewCell>(cellId, indexPath);
  if (!cell) return nullptr;
  cell->setReqData(requestsList[static_cast<size_t>(indexPath.row)]);
  // Set on every dequeue because a spare row may come from an earlier panel and still point to
  // that one.
  cell->delegate = std::weak_ptr<KivFloorRequestDelegate>(std::shared_ptr<KivFloorRequestDelegate>(self()));
  cell->setSelectionStyle(ui::CellSelectionStyle::none);
  return cell;
}

double KivrequestPopOverView::heightForRowAt(ui::TableView&, const ui::IndexPath&) { return rowHeight; }

void KivrequestPopOverView::willDisplay(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  cell.setBackgroundColor(ui::Color::clear());
}

// --- Row reports ---

void KivrequestPopOverView::floorRequestAccepted(const std::string& clientID) {
  // Nothing changes here yet: the call view asks the room to grant the floor, and the row follows
  // when the answer comes back through refreshRequest.
  if (auto d = delegate.lock()) d->acceptRequest(clientID);
}

void KivrequestPopOverView::floorRequestDenied(const std::string& clientID) {
  if (auto d = delegate.lock()) d->denyRequest(clientID);
}

void KivrequestPopOverView::floorRequestReleased(const std::string& clientID) {
  if (auto d = delegate.lock()) d->releaseRequest(clientID);
}

}  // namespace kiv
