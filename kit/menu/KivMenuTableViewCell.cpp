#include "kit/menu/KivMenuTableViewCell.h"

#include "kit/common/Anchor.h"
#include "kit/settings/KivMenuOptionObject.h"
#include "kit/settings/KivResources.h"
#include "kit/settings/KivSetting.h"
#include "ui/controls/Font.h"
#include "ui/core/Log.h"
#include "ui/layout/Constraint.h"

namespace kiv {
namespace {

// A size the row's edges already fix (top and bottom pinned in a 70-point row); it gives way
// instead of over-determining the row.
void addYieldingHeight(ui::View& view, double height) {
  auto constraint = view.heightAnchor().constraintEqualToConstant(height);
  constraint->setPriority(ui::kPriorityDefaultHigh);
  constraint->setActive(true);
}

}  // namespace

KivMenuTableViewCell::KivMenuTableViewCell(ui::CellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)),
      nameLabel(ui::Label::create()),
      menuImage(ui::ImageView::create()),
      menuSwitch(ui::Switch::create()) {
  menuImage->setContentMode(ui::ContentMode::aspectFit);
  nameLabel->setTextColor(ui::Color::black());
  nameLabel->setFont(ui::Font::boldSystemFont(16));
  nameLabel->setTextAlignment(ui::TextAlignment::left);
  menuSwitch->setOn(false);
}

std::shared_ptr<KivMenuTableViewCell> KivMenuTableViewCell::create(ui::CellStyle style,
                                                                   const std::string& reuseIdentifier) {
  auto cell = std::shared_ptr<KivMenuTableViewCell>(new KivMenuTableViewCell(style, reuseIdentifier));
  cell->setUpRow();
  cell->menuSwitch->addTarget(std::weak_ptr<const ui::View>(cell), "switchAction", ui::ControlEvent::valueChanged,
                              ui::weakly(cell, [](KivMenuTableViewCell& row, ui::Control&) { row.switchAction(); }));
  return cell;
}

void KivMenuTableViewCell::setUpRow() {
  // Built at a row's size, so that the constraints below hold from the start (the table gives
  // every row 70 points and its own width before showing it).
  setFrame({0, 0, 370, 70});
  const auto& content = contentView();
  content->setClipsToBounds(true);
  content->setCornerRadius(8);
  content->setBackgroundColor(ui::Color::white());
  content->addSubview(menuImage);
  content->addSubview(nameLabel);
  content->addSubview(menuSwitch);

  // The icon is 50 points tall between its margins; aspect fit draws it 30 x 30 at the middle.
  anchor(*menuImage, topAnchor(), leftAnchor(), bottomAnchor(), std::nullopt, 10, 20, 10, 0, 30, 0);
  addYieldingHeight(*menuImage, 30);
  anchor(*nameLabel, topAnchor(), menuImage->rightAnchor(), bottomAnchor(), std::nullopt, 10, 20, 10, 0, 180, 0);
  // The switch is drawn at its standard size from the top of its frame, 20 points down.
  anchor(*menuSwitch, topAnchor(), std::nullopt, bottomAnchor(), rightAnchor(), 20, 0, 0, 20, 40, 0);
  addYieldingHeight(*menuSwitch, 40);
}

std::optional<std::string> KivMenuTableViewCell::iconName(const KivMenuOptionObject& entry) {
  if (!entry.optionTag) return std::nullopt;
  switch (*entry.optionTag) {
    case MenuOptions::muteRoom: return entry.isSelected ? "moderator-mute" : "moderator-unmute";
    case MenuOptions::recording: return entry.isSelected ? "recording-on" : "recording";
    case MenuOptions::switchAT: return entry.isSelected ? "presentorview" : "gridview";
  }
  return std::nullopt;
}

void KivMenuTableViewCell::setMenuData(std::shared_ptr<KivMenuOptionObject> entry) {
  menuData_ = std::move(entry);
  nameLabel->setText(menuData_ && menuData_->name ? *menuData_->name : std::string());
  menuSwitch->setOn(menuData_ && menuData_->isSelected, false);

  if (!KivSetting::shared().getPath()) {
    ui::log::debug("menu row: no resource bundle; icon left as it was");
    return;
  }
  const auto name = menuData_ ? iconName(*menuData_) : std::nullopt;
  menuImage->setImage(name ? loadImage(*name) : nullptr);
}

void KivMenuTableViewCell::switchAction() {
  auto panel = delegate.lock();
  if (!panel) return;
  if (!menuData_) {
    ui::log::debug("menu row: switch flipped on a row without an entry");
    return;
  }
  panel->menuSwitchChanged(menuData_);
}

void KivMenuTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const ui::Rect area = bounds();
  contentView()->setFrame({area.x() + 5, area.y() + 2, area.width() - 10, area.height() - 4});
}

}  // namespace kiv
