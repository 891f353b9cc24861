/*
 * Shows one audio device as a name and a switch on a white card, and turns a change of the switch
 * into a choice of that device. The picker fills in the entry and the delegate, then calls
 * configureRow to copy the entry into the controls. A change of the switch goes through the picker
 * to the picker's own delegate. Reuse clears the entry and the delegate, so both have to be set
 * again for the next row.
 */
#include "kit/chrome/KivAudioMediaTableViewCell.h"

#include "kit/chrome/KivAudioMediaListView.h"
#include "kit/common/Anchor.h"
#include "kit/settings/KivAudioMediaModel.h"
#include "ui/controls/Font.h"
#include "ui/core/Log.h"
#include "ui/layout/Constraint.h"

namespace kiv {

KivAudioMediaTableViewCell::KivAudioMediaTableViewCell(ui::CellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)),
      nameLabel(ui::Label::create()),
      menuSwitch(ui::Switch::create()) {
  nameLabel->setTextColor(ui::Color::black());
  nameLabel->setFont(ui::Font::boldSystemFont(16));
  nameLabel->setTextAlignment(ui::TextAlignment::left);
}

std::shared_ptr<KivAudioMediaTableViewCell> KivAudioMediaTableViewCell::create(ui::CellStyle style,
                                                                               const std::string& reuseIdentifier) {
  auto cell = std::shared_ptr<KivAudioMediaTableViewCell>(new KivAudioMediaTableViewCell(style, reuseIdentifier));
  // Kept out of the constructor because setUp calls shared_from_this, which works only once a
  // shared_ptr owns the cell.
  cell->setUp();
  return cell;
}

void KivAudioMediaTableViewCell::setUp() {
  const auto& content = contentView();
  content->addSubview(nameLabel);
  anchor(*nameLabel, topAnchor(), leftAnchor(), bottomAnchor(), std::nullopt, 10, 20, 10, 0, 120);

  content->addSubview(menuSwitch);
  menuSwitch->setTranslatesAutoresizingMaskIntoConstraints(false);
  // In a 70-point row the top and bottom pins and the height cannot all hold; the bottom pin
  // gives way, so the switch keeps its 40 points below the top pin, at the row's right edge.
  auto bottomPin = menuSwitch->bottomAnchor().constraintEqualTo(bottomAnchor(), 0);
  // The top pin and the height end the switch at 20 + 40 = 60 points, while the bottom pin asks
  // for 70; at equal priority the constraints would conflict.
  bottomPin->setPriority(ui::kPriorityDefaultLow);
  ui::Constraint::activate({menuSwitch->topAnchor().constraintEqualTo(topAnchor(), 20), bottomPin,
                            menuSwitch->rightAnchor().constraintEqualTo(rightAnchor(), -20),
                            menuSwitch->widthAnchor().constraintEqualToConstant(40),
                            menuSwitch->heightAnchor().constraintEqualToConstant(40)});

  content->setClipsToBounds(true);
  content->setCornerRadius(8);
  content->setBackgroundColor(ui::Color::white());

  auto weakCell = std::weak_ptr<KivAudioMediaTableViewCell>(
      std::static_pointer_cast<KivAudioMediaTableViewCell>(shared_from_this()));
  // The cell owns the switch and the switch keeps this handler, so the handler captures the cell
  // weakly to avoid an ownership cycle.
  menuSwitch->addTarget(std::weak_ptr<const ui::View>(weakCell.lock()), "switchAction", ui::ControlEvent::valueChanged,
                        [weakCell](ui::Control&) {
                          if (auto cell = weakCell.lock()) cell->switchAction();
                        });
}

void KivAudioMediaTableViewCell::configureRow() {
  nameLabel->setText(audioData && audioData->mediaName ? *audioData->mediaName : std::string());
  menuSwitch->setOn(audioData && audioData->isSelected);
}

void KivAudioMediaTableViewCell::switchAction() {
  // The row's delegate type has no methods for reporting a choice, so the cast recovers the picker
  // to reach its delegate. The cast gives null when the picker is gone.
  auto picker = std::dynamic_pointer_cast<KivAudioMediaListView>(delegate.lock());
  if (!picker || !audioData) {
    ui::log::debug("audio device row: switch changed without an entry or a picker, ignored");
    return;
  }
  // On or off does not matter: any change picks this row's device.
  if (auto d = picker->delegate.lock()) d->didSelectAudioMedia(audioData);
}

void KivAudioMediaTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const auto& content = contentView();
  // The inset starts from the current frame, so it relies on the base call above having set that
  // frame anew; otherwise each pass would shrink the card further. A content height of 70 becomes
  // 63.
  content->setFrame(content->frame().inset({5, 5, 2, 5}));
}

void KivAudioMediaTableViewCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
  audioData = nullptr;
  delegate.reset();
  // Runs after the entry is cleared, so the old name and switch state do not linger in the waiting
  // row.
  configureRow();
}

}  // namespace kiv
