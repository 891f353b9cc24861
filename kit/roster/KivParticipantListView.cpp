/*
 * Keeps a two-section participant table in step with a changing roster. participantList holds the
 * records and their placing by role, and the table's counts, rows and header titles are all read
 * from it. Notifications therefore change the list first and then tell the table which rows moved.
 * Rows report touches to the panel, which forwards them to its weak delegate. Closing drops the
 * roster subscriptions before the panel is concealed.
 */
#include "kit/roster/KivParticipantListView.h"

#include <algorithm>
#include <any>

#include "kit/roster/KivModeratorTableViewCell.h"
#include "kit/roster/KivParticipantTableViewCell.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "ui/controls/Font.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/layout/Constraint.h"

namespace kiv {
namespace {

using Record = std::shared_ptr<KivParticipantModelObject>;

// The record a roster notification carries, or null (with a debug line) for any other object.
Record recordOf(const ui::Notification& notification) {
  // A notification can carry the right type and still hold a null pointer, so both are tested;
  // callers need only check the result for null.
  if (const auto* record = std::any_cast<Record>(&notification.object); record && *record) return *record;
  ui::log::debug("participant panel: \"{}\" without a participant record, ignored", notification.name);
  return nullptr;
}


}  // namespace

KivParticipantListView::KivParticipantListView() = default;

std::shared_ptr<KivParticipantListView> KivParticipantListView::self() {
  return std::static_pointer_cast<KivParticipantListView>(shared_from_this());
}

std::optional<int> KivParticipantListView::sectionOf(const std::optional<std::string>& role) {
  const uint8_t section = KivRosterRows::sectionOf(role);
  // Translates the list's sentinel into an empty optional, so that callers cannot use it as a
  // table section by mistake.
  if (section == KivRosterRows::kNoSection) return std::nullopt;
  return section;
}

std::shared_ptr<KivParticipantListView> KivParticipantListView::create(std::deque<Record> participants,
                                                                       std::weak_ptr<KivParticipantViewDelegate> delegate,
                                                                       std::optional<std::string> userRole,
                                                                       std::optional<std::string> clientID) {
  auto panel = std::shared_ptr<KivParticipantListView>(new KivParticipantListView());
  panel->participantList.assign(participants);
  panel->delegate = std::move(delegate);
  panel->userRole = std::move(userRole);
  panel->clientID = std::move(clientID);
  // Comes last: setUp needs a panel already owned by a shared_ptr, and the handlers it registers
  // read the fields set above.
  panel->setUp();
  return panel;
}

std::shared_ptr<KivParticipantListView> KivParticipantListView::createWithRows(
    const KivRosterRows& participants, std::weak_ptr<KivParticipantViewDelegate> delegate,
    std::optional<std::string> userRole, std::optional<std::string> clientID) {
  auto panel = std::shared_ptr<KivParticipantListView>(new KivParticipantListView());
  // Takes over rows that are already placed in sections, where create has the list place each
  // record of a plain deque.
  panel->participantList = participants;
  panel->delegate = std::move(delegate);
  panel->userRole = std::move(userRole);
  panel->clientID = std::move(clientID);
  panel->setUp();
  return panel;
}

std::shared_ptr<KivParticipantListView> KivParticipantListView::createFromArchive() {
  // Without setUp there are no roster subscriptions, so a panel made this way does not follow the
  // roster by itself.
  return std::shared_ptr<KivParticipantListView>(new KivParticipantListView());
}

void KivParticipantListView::reload(const std::deque<Record>& roster) {
  // The list is brought up to date even when there is no table yet; a table built later reads its
  // counts from it.
  participantList.reconcile(roster);
  if (!listView) return;
  listView->reloadData();
  // The header labels are kept up separately from the rows, so both titles are rewritten here with
  // the new counts.
  for (int section = 0; section < 2; ++section) refreshHeader(section);
}

void KivParticipantListView::setUp() {
  auto me = self();

  auto& center = ui::NotificationCenter::defaultCenter();
  const std::weak_ptr<const void> observer = me;
  // The handlers hold the panel weakly, so being subscribed does not keep it alive. The
  // subscriptions are stored because close() ends them by clearing this vector.
  rosterSubscriptions_.push_back(center.addObserver(
      observer, UserUpdateNotification,
      ui::weakly(me, [](KivParticipantListView& panel, const ui::Notification& n) { panel.updateCellWithNotification(n); })));
  rosterSubscriptions_.push_back(center.addObserver(
      observer, userConnectedNotification, ui::weakly(me, [](KivParticipantListView& panel, const ui::Notification& n) {
        panel.newUserConnectedWithNotification(n);
      })));
  rosterSubscriptions_.push_back(center.addObserver(
      observer, userDisconnectedNotification, ui::weakly(me, [](KivParticipantListView& panel, const ui::Notification& n) {
        panel.userDisconnectedWithNotification(n);
      })));
  setUpPanel();
}

void KivParticipantListView::createListView() {
  if (isConcealed() || listView) return;  // closed before the table was due, or built
  const ui::Rect area = bounds();
  // The limit itself counts as narrow: a 400-point panel gets 380, a 401-point one 350, and a
  // 390-point one 370.
  const double width = area.width() > 400 ? 350 : area.width() - 20;
  listView = ui::TableView::create({area.origin, {width, area.height()}}, ui::TableViewStyle::grouped);
  addSubview(listView);
  listView->setAlpha(0);  // revealed by the call view's opening sequence
  // From here the constraints below decide the table's place; the frame given at creation only
  // serves until they are applied.
  listView->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto& safe = safeAreaLayoutGuide();
  ui::Constraint::activate({listView->bottomAnchor().constraintEqualTo(safe.bottomAnchor(), 1),
                            listView->widthAnchor().constraintEqualToConstant(width),
                            listView->topAnchor().constraintEqualTo(safe.topAnchor(), 1),
                            listView->leadingAnchor().constraintEqualTo(leadingAnchor(), 1)});
  // Rows of the kind this viewer gets: a spare one of a closed panel first, else a new one.
  auto rows = [spare = spareRows]<class Row>(Row*) {
    // Each factory keeps its own copy of the handle to the spare rows, because the table may ask
    // for rows long after this method has returned.
    return [spare](const std::string& id) -> std::shared_ptr<ui::TableViewCell> {
      if (spare) {
        if (auto row = spare->take<Row>(id)) return row;
      }
      return Row::create(ui::CellStyle::default_, id);
    };
  };
  if (isModeratorViewer()) {
    // The null pointer is never followed; its type alone tells the generic lambda which row class
    // to make. The viewer's role is read once, so a table keeps one kind of row for its lifetime.
    listView->registerCell(cellId, rows(static_cast<KivModeratorTableViewCell*>(nullptr)));
  } else {
    listView->registerCell(cellId, rows(static_cast<KivParticipantTableViewCell*>(nullptr)));
  }
  auto me = self();
  listView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(std::shared_ptr<ui::TableViewDelegate>(me)));
  listView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(std::shared_ptr<ui::TableViewDataSource>(me)));
  listView->setBackgroundColor(ui::Color::gray());
}

void KivParticipantListView::tapToHideView() { hideView(); }

void KivParticipantListView::hideView() {
  if (auto d = delegate.lock()) d->closeParticipantList();
  close({});
}

void KivParticipantListView::close(std::function<void()> then) {
  // Done before concealing, so that people joining or leaving while the panel closes no longer
  // cause row updates in it.
  rosterSubscriptions_.clear();
  conceal(0.5, std::move(then));
}

// --- Notifications ---

void KivParticipantListView::updateCellWithNotification(const ui::Notification& notification) {
  auto changed = recordOf(notification);
  if (!changed) return;
  // Every shown record with that client id is reloaded where the table shows it: in the section
  // it was placed in, at its place there. Records shown nowhere have no row to reload, so every
  // index is one the table has.
  std::vector<ui::IndexPath> rows;
  participantList.eachWithHash(KivRosterRows::hashOf(changed.get()), [&](size_t i) {
    const uint8_t section = participantList.sectionAt(i);
    if (section == KivRosterRows::kNoSection) return;
    const auto& record = participantList[i];
    // A shared hash does not prove a shared id, so the ids are compared as well. The changed
    // object itself passes without that comparison.
    if (record.get() != changed.get() && record->clientId != changed->clientId) return;
    rows.emplace_back(static_cast<int>(participantList.rowOf(i)), static_cast<int>(section));
  });
  if (rows.empty() || !listView) return;
  // Groups the rows by section, and being stable it keeps rows within a section in the order they
  // were found.
  std::stable_sort(rows.begin(), rows.end(), [](const ui::IndexPath& a, const ui::IndexPath& b) { return a.section < b.section; });
  listView->reloadRows(rows, ui::RowAnimation::fade);
}

void KivParticipantListView::newUserConnectedWithNotification(const ui::Notification& notification) {
  auto record = recordOf(notification);
  if (!record) return;
  // The record joins the list before any early return, so one without a known role, or one that
  // arrives before the table exists, is still held.
  participantList.push_back(record);
  auto section = sectionOf(record->role);
  if (!section) {
    ui::log::debug("participant panel: a record without a known role joined; listed, not shown");
    return;
  }
  if (!listView) return;
  const auto rows = participantList.sectionSize(*section);
  listView->beginUpdates();
  // The list already counts the newcomer, and an appended record is last in its section. If three
  // moderators were shown, the size is now 4 and the new row is 3.
  listView->insertRows({ui::IndexPath(static_cast<int>(rows) - 1, *section)}, ui::RowAnimation::automatic);
  listView->endUpdates();
  refreshHeader(*section);
}

void KivParticipantListView::userDisconnectedWithNotification(const ui::Notification& notification) {
  auto record = recordOf(notification);
  if (!record) return;
  std::optional<size_t> listed;
  // The hint spares a search but may be out of date. It counts only if it names this very record,
  // its index is still in range and the list holds the record at that index.
  if (departureHint_.first == record.get() && departureHint_.second < participantList.size() &&
      participantList[departureHint_.second] == record)
    listed = departureHint_.second;
  // A hint serves one departure at most. It is cleared even when it did not match, since the erase
  // below can shift the positions it refers to.
  departureHint_ = {nullptr, 0};
  if (!listed) listed = participantList.find(record.get());
  if (!listed) {
    ui::log::debug("participant panel: a record it does not hold left, ignored");
    return;
  }
  // The record leaves the section it was placed in, whatever its role says now.
  const uint8_t section = participantList.sectionAt(*listed);
  // Section and row are looked up before the erase, because afterwards the list can no longer tell
  // where the record stood. The 0 for an unplaced record is a filler: the method returns before
  // using it.
  const size_t row = section == KivRosterRows::kNoSection ? 0 : participantList.rowOf(*listed);
  participantList.erase(*listed);
  if (section == KivRosterRows::kNoSection || !listView) return;
  listView->beginUpdates();
  listView->deleteRows({ui::IndexPath(static_cast<int>(row), section)}, ui::RowAnimation::automatic);
  listView->endUpdates();
  refreshHeader(section);
}

void KivParticipantListView::refreshHeader(int section) {
  // Expects section 0 or 1, as it indexes the label array directly. The labels are held weakly; if
  // a header is gone there is nothing to update, and its replacement gets the current count in
  // viewForHeaderInSection.
  if (auto label = headerLabels_[static_cast<size_t>(section)].lock()) label->setText(headerTitle(section));
}

// --- Queries ---

std::string KivParticipantListView::headerTitle(int section) const {
  // The count is joined to a fixed text that does not change with the number: two records in
  // section 0 give "2 Moderator's", one in section 1 gives "1 Participant's".
  return std::to_string(sectionRecords(section).size()) + (section == 0 ? " Moderator's" : " Participant's");
}

bool KivParticipantListView::isOwnRecord(const KivParticipantModelObject& record) const {
  return record.clientId == clientID;
}

// --- Table ---

int KivParticipantListView::numberOfSections(ui::TableView&) { return 2; }

int KivParticipantListView::numberOfRowsInSection(ui::TableView&, int section) {
  return static_cast<int>(sectionRecords(section).size());
}

std::shared_ptr<ui::TableViewCell> KivParticipantListView::cellForRowAt(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
  const auto& shown = sectionRecords(indexPath.section);
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= shown.size()) {
    ui::log::debug("participant panel: no record for row {} of section {}", indexPath.row, indexPath.section);
    return nullptr;
  }
  // The cast goes to the shared base class, so either kind of row can be filled here; the kind
  // matters only when the delegate is set below.
  auto cell = std::dynamic_pointer_cast<KivRosterTableViewCell>(tableView.dequeueReusableCell(cellId, indexPath));
  if (!cell) return nullptr;
  const auto& record = shown[static_cast<size_t>(indexPath.row)];
  cell->setUserData(record);
  // Chat with anyone but oneself; the disconnect button leaves for oneself, and drops others
  // only for a moderator.
  const bool own = isOwnRecord(*record);
  // The last two values are chat and disconnect. The viewer's own row gets false and true; another
  // person's row gets true and true for a moderator, true and false for a participant.
  cell->showButtons(true, true, !own, own || isModeratorViewer());
  cell->setSelectionStyle(ui::CellSelectionStyle::none);
  auto me = self();
  if (auto row = std::dynamic_pointer_cast<KivModeratorTableViewCell>(cell)) {
    // The panel implements both row interfaces, and each kind of row takes its own. The link is
    // weak because the panel holds the table that shows the row.
    row->delegate = std::weak_ptr<KivModeratorDelegate>(std::shared_ptr<KivModeratorDelegate>(me));
  } else if (auto row = std::dynamic_pointer_cast<KivParticipantTableViewCell>(cell)) {
    row->delegate = std::weak_ptr<KivParticipantDelegate>(std::shared_ptr<KivParticipantDelegate>(me));
  }
  return cell;
}

void KivParticipantListView::willDisplay(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  cell.setBackgroundColor(ui::Color::clear());
}

double KivParticipantListView::heightForRowAt(ui::TableView&, const ui::IndexPath&) { return rowHeight; }

void KivParticipantListView::estimatedHeightsForRows(ui::TableView&, int, int, std::span<double> out) {
  // Fills the whole span whatever range is asked for, in line with the uniform answer below.
  std::fill(out.begin(), out.end(), ui::TableView::automaticDimension);
}

bool KivParticipantListView::estimatedHeightIsUniform(ui::TableView&, int, double& height) {
  height = ui::TableView::automaticDimension;  // every row: the table's own estimate
  return true;
}

std::shared_ptr<ui::View> KivParticipantListView::viewForHeaderInSection(ui::TableView& tableView, int section) {
  auto header = ui::View::create();
  header->setFrame({0, 0, tableView.bounds().width(), headerHeight});
  header->setBackgroundColor(ui::Color::lightGray());
  auto label = ui::Label::create();
  label->setFrame({20, 10, 200, 20});
  label->setFont(ui::Font::systemFont(16));
  label->setText(headerTitle(section));
  header->addSubview(label);
  titleLBL = label;
  // The label is remembered by section so that refreshHeader can rewrite its text without
  // rebuilding the header. titleLBL, by contrast, is overwritten by whichever header was built
  // last.
  if (section == 0 || section == 1) headerLabels_[static_cast<size_t>(section)] = label;
  return header;
}

double KivParticipantListView::heightForHeaderInSection(ui::TableView&, int) { return headerHeight; }

// --- Row reports ---

void KivParticipantListView::audioButtonTapped(const std::string& clientId, bool isSelected) {
  // The state goes on as the row reported it, without inversion, so the delegate receives the
  // state before the touch and decides what to request.
  if (auto d = delegate.lock()) d->switchParticipantAudio(clientId, isSelected);
}

void KivParticipantListView::videoButtonTapped(const std::string& clientId, bool isSelected) {
  if (auto d = delegate.lock()) d->switchParticipantVideo(clientId, isSelected);
}

void KivParticipantListView::disconnectButtonTapped(const std::string& clientId) {
  if (auto d = delegate.lock()) d->disconnectParticipant(clientId);
}

void KivParticipantListView::chatButtonTapped(const std::string& clientId) {
  if (auto d = delegate.lock()) d->closeParticipantList();
  // The delegate is asked even if this panel is gone by then: the chat was asked for.
  std::weak_ptr<KivParticipantViewDelegate> weakDelegate = delegate;
  // The id is captured by value because the reference belongs to the caller and may be gone when
  // this runs. The panel itself is not captured, so the pending chat does not prolong its life.
  close([weakDelegate, clientId] {
    // The wait starts only when close() reports that it is done, so the chat opens half a second
    // after that point, not after the touch.
    ui::asyncAfter(0.5, [weakDelegate, clientId] {
      if (auto d = weakDelegate.lock()) d->openPrivateChat(clientId);
    });
  });
}

}  // namespace kiv
