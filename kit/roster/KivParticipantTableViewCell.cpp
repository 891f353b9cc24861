/*
 * Makes the row and turns touches on its chat and disconnect buttons into calls on the panel,
 * passing the client id of the row's record. The panel is held weakly, so a touch that comes after
 * it is gone is logged and dropped.
 */
#include "kit/roster/KivParticipantTableViewCell.h"

#include "ui/core/Log.h"

namespace kiv {

KivParticipantTableViewCell::KivParticipantTableViewCell(ui::CellStyle style, std::string reuseIdentifier)
    : KivRosterTableViewCell(style, std::move(reuseIdentifier), 40) {}

std::shared_ptr<KivParticipantTableViewCell> KivParticipantTableViewCell::create(ui::CellStyle style,
                                                                                 const std::string& reuseIdentifier) {
  // The weak target below can only be taken from an object that a shared_ptr already owns, so the
  // wiring happens here and not in the constructor.
  auto cell = std::shared_ptr<KivParticipantTableViewCell>(new KivParticipantTableViewCell(style, reuseIdentifier));
  cell->setUpRow();
  const std::weak_ptr<const ui::View> target = cell;
  cell->chatButton->addTarget(target, "chatEventTap", ui::ControlEvent::touchDown,
                               ui::weakly(cell, [](KivParticipantTableViewCell& row, ui::Control&) { row.chatEventTap(); }));
  cell->disconnectButton->addTarget(
      target, "disconnectEventTap", ui::ControlEvent::touchDown,
      ui::weakly(cell, [](KivParticipantTableViewCell& row, ui::Control&) { row.disconnectEventTap(); }));
  return cell;
}

void KivParticipantTableViewCell::chatEventTap() {
  // The locked pointer keeps the panel alive until the call returns, even if closing it drops the
  // other references.
  auto panel = delegate.lock();
  if (!panel) {
    ui::log::debug("participant row: chat touched without a panel");
    return;
  }
  panel->chatButtonTapped(rowClientId());
}

void KivParticipantTableViewCell::disconnectEventTap() {
  auto panel = delegate.lock();
  if (!panel) {
    ui::log::debug("participant row: disconnect touched without a panel");
    return;
  }
  panel->disconnectButtonTapped(rowClientId());
}

}  // namespace kiv
