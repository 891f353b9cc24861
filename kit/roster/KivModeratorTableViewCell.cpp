/*
 * Turns touches on a moderator row's four buttons into calls on the panel. The factory builds the
 * row and ties each button to one handler; a handler locks the weak delegate, reads the row's
 * current client id and passes it on.
 */
#include "kit/roster/KivModeratorTableViewCell.h"

#include "ui/core/Log.h"

namespace kiv {

KivModeratorTableViewCell::KivModeratorTableViewCell(ui::CellStyle style, std::string reuseIdentifier)
    : KivRosterTableViewCell(style, std::move(reuseIdentifier), 20) {}

std::shared_ptr<KivModeratorTableViewCell> KivModeratorTableViewCell::create(ui::CellStyle style,
                                                                             const std::string& reuseIdentifier) {
  auto cell = std::shared_ptr<KivModeratorTableViewCell>(new KivModeratorTableViewCell(style, reuseIdentifier));
  cell->setUpRow();
  const std::weak_ptr<const ui::View> target = cell;
  // Entries here and in names pair up by position, and the loop below counts to 4, so a new button
  // needs a change in all three places.
  const std::pair<ui::Button*, void (KivModeratorTableViewCell::*)()> actions[] = {
      {cell->audioButton.get(), &KivModeratorTableViewCell::audioEventTap},
      {cell->videoButton.get(), &KivModeratorTableViewCell::videoEventTap},
      {cell->chatButton.get(), &KivModeratorTableViewCell::chatEventTap},
      {cell->disconnectButton.get(), &KivModeratorTableViewCell::disconnectEventTap}};
  const char* names[] = {"audioEventTap", "videoEventTap", "chatEventTap", "disconnectEventTap"};
  for (size_t i = 0; i < 4; ++i) {
    // Copied to a local so that the handler holds the member pointer by value; the actions array
    // is gone once create returns.
    auto method = actions[i].second;
    actions[i].first->addTarget(target, names[i], ui::ControlEvent::touchDown,
                                ui::weakly(cell, [method](KivModeratorTableViewCell& row, ui::Control&) { (row.*method)(); }));
  }
  return cell;
}

void KivModeratorTableViewCell::audioEventTap() {
  if (auto panel = delegate.lock()) {
    // The id is read at the touch, so a reused row reports the record it shows now. The selected
    // state is passed as it stands: a muted participant's button sends true.
    panel->audioButtonTapped(rowClientId(), audioButton->isSelected());
  } else {
    ui::log::debug("moderator row: audio touched without a panel");
  }
}

void KivModeratorTableViewCell::videoEventTap() {
  if (auto panel = delegate.lock()) {
    panel->videoButtonTapped(rowClientId(), videoButton->isSelected());
  } else {
    ui::log::debug("moderator row: video touched without a panel");
  }
}

void KivModeratorTableViewCell::chatEventTap() {
  if (auto panel = delegate.lock()) {
    panel->chatButtonTapped(rowClientId());
  } else {
    ui::log::debug("moderator row: chat touched without a panel");
  }
}

void KivModeratorTableViewCell::disconnectEventTap() {
  if (auto panel = delegate.lock()) {
    panel->disconnectButtonTapped(rowClientId());
  } else {
    ui::log::debug("moderator row: disconnect touched without a panel");
  }
}

}  // namespace kiv
