/*
 * Runs the moderator menu from its first set-up to its close. Construction stores the entries and
 * the delegate, subscribes to "updateMenu" and leaves the table to a later createListView, which
 * the closing tap can pre-empt. From then on rows are filled straight from the shared entry
 * objects. A flipped switch travels from the row through menuSwitchChanged to the delegate, and
 * the answer comes back separately as a notification that reloads the matching rows.
 */
#include "kit/menu/KivMenuView.h"

#include "kit/common/KivPanelTransition.h"
#include "kit/menu/KivMenuTableViewCell.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivMenuOptionObject.h"
#include "ui/core/Log.h"
#include "ui/core/NotificationCenter.h"

namespace kiv {

using Entry = std::shared_ptr<KivMenuOptionObject>;

KivMenuView::KivMenuView() = default;

std::shared_ptr<KivMenuView> KivMenuView::self() { return std::static_pointer_cast<KivMenuView>(shared_from_this()); }

double KivMenuView::listHeight(size_t entryCount) {
  // Three entries give 3 x 70 = 210. Five give 350 by either branch, so the cap first hides
  // content at six, where 420 points of rows sit in 350.
  return entryCount > 4 ? 350 : rowHeight * static_cast<double>(entryCount);
}

double KivMenuView::listWidth(double panelWidth) { return centredPanelTableWidth(panelWidth); }

std::shared_ptr<KivMenuView> KivMenuView::create(std::vector<Entry> menuOption, std::weak_ptr<KivMenuViewDelegate> delegate) {
  auto panel = std::shared_ptr<KivMenuView>(new KivMenuView());
  panel->menuOption = std::move(menuOption);
  panel->delegate = std::move(delegate);
  // Must follow the construction: setUp calls self(), and shared_from_this works only once a
  // shared_ptr owns the panel. The fields are filled first so that no handler meets a half-filled
  // panel.
  panel->setUp();
  return panel;
}

std::shared_ptr<KivMenuView> KivMenuView::createFromArchive() { return std::shared_ptr<KivMenuView>(new KivMenuView()); }

void KivMenuView::setUp() {
  auto me = self();
  menuSubscription_ = ui::NotificationCenter::defaultCenter().addObserver(
      std::weak_ptr<const ui::View>(me), updateMenuNotification,
      ui::weakly(me, [](KivMenuView& panel, const ui::Notification& n) { panel.updateCellWithNotification(n); }));
  setUpPanel();
}

void KivMenuView::createListView() {
  if (isConcealed() || listView) return;  // closed before the table was due, or built
  const ui::Rect area = frame();
  // Both sizes are taken once, here. With the zero frame the panel starts with, the width would
  // come out as 0 - 30 = -30, so the owner has to size the panel before this runs.
  const ui::Size size{listWidth(area.width()), listHeight(menuOption.size())};
  makeCentredTable(size);
  listView->registerCell<KivMenuTableViewCell>(cellId);
  auto me = self();
  listView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(std::shared_ptr<ui::TableViewDelegate>(me)));
  listView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(std::shared_ptr<ui::TableViewDataSource>(me)));
  listView->setSeparatorStyle(ui::SeparatorStyle::none);
}

void KivMenuView::tapToHideMenuView() {
  if (auto d = delegate.lock()) d->hideMenuView();
  conceal();
}

void KivMenuView::updateCellWithNotification(const ui::Notification& notification) {
  // The pointer form of any_cast yields null on another type instead of throwing. It matches the
  // exact type only, so a poster must hand over a shared_ptr to a non-const entry.
  const Entry* posted = std::any_cast<Entry>(&notification.object);
  if (!posted || !*posted) {
    ui::log::debug("menu panel: \"updateMenu\" without a menu entry, ignored");
    return;
  }
  if (!listView) {
    ui::log::debug("menu panel: \"updateMenu\" before the table exists, ignored");
    return;
  }
  if (!hasListInPanel()) {
    ui::log::debug("menu panel: \"updateMenu\" after the menu closed, ignored");
    return;
  }
  std::vector<ui::IndexPath> rows;
  for (size_t i = 0; i < menuOption.size(); ++i)
    if (menuOption[i] && menuOption[i]->optionTag == (*posted)->optionTag) rows.emplace_back(static_cast<int>(i), 0);
  // The reload passes through cellForRowAt, which reads isSelected from the panel's own entry. The
  // posted object therefore serves only to name the tag.
  if (!rows.empty()) listView->reloadRows(rows, ui::RowAnimation::fade);
}

// --- Table ---

int KivMenuView::numberOfRowsInSection(ui::TableView&, int section) {
  return section == 0 ? static_cast<int>(menuOption.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> KivMenuView::cellForRowAt(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  if (indexPath.section != 0 || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= menuOption.size()) {
    ui::log::debug("menu panel: no entry for row {} of section {}", indexPath.row, indexPath.section);
    return nullptr;
  }
  auto cell = tableView.dequeueReusableCellAs<KivMenuTableViewCell>(cellId, indexPath);
  if (!cell) return nullptr;
  cell->setMenuData(menuOption[static_cast<size_t>(indexPath.row)]);
  cell->setSelectionStyle(ui::CellSelectionStyle::none);
  // Set on every hand-out because the row may be a reused one. The link is weak, so a row does not
  // keep its panel alive.
  cell->delegate = std::weak_ptr<KivMoreDelegate>(std::shared_ptr<KivMoreDelegate>(self()));
  return cell;
}

double KivMenuView::heightForRowAt(ui::TableView&, const ui::IndexPath&) { return rowHeight; }

void KivMenuView::willDisplay(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  cell.setBackgroundColor(ui::Color::clear());
}

// --- Row report ---

void KivMenuView::menuSwitchChanged(const Entry& menuData) {
  if (!menuData) return;
  auto d = delegate.lock();
  if (!d) {
    ui::log::debug("menu panel: switch flipped with no delegate, not forwarded");
    return;
  }
  // This is the state before the flip, since the row leaves the entry alone. With isSelected
  // false, a recording entry sends toggleRecording(false), which starts recording, while a layout
  // entry sends switchLayout(true), the state wanted next.
  const bool state = menuData->isSelected;
  if (menuData->optionTag == MenuOptions::recording) {
    d->toggleRecording(state);
  } else if (menuData->optionTag == MenuOptions::muteRoom) {
    d->toggleRoomMute(state);
  } else {
    d->switchLayout(!state);
  }
}

}  // namespace kiv
