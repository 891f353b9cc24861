/*
 * Lays out one request row and turns a touch on its buttons into a call on the panel. The static
 * create() builds the row in two stages: the constructor makes the controls, then the layout and
 * touch handlers are attached once a shared pointer owns the row. setReqData picks the name and
 * buttons from the request, and a touch later reads the client id from that same stored request.
 * The row never edits the request, so its buttons change only when a request is assigned again.
 */
#include "kit/floor/KivRequestTableViewCell.h"

#include "kit/common/Anchor.h"
#include "kit/settings/KivRequestModel.h"
#include "ui/controls/Font.h"
#include "ui/core/Log.h"
#include "ui/layout/Constraint.h"

namespace kiv {
namespace {

std::shared_ptr<ui::Button> titledButton(const std::string& title, ui::Color background) {
  auto button = ui::Button::create(ui::ButtonType::custom);
  button->setTitle(title, ui::ControlState::normal);
  button->setTitleColor(ui::Color::black(), ui::ControlState::normal);
  button->titleLabel()->setFont(ui::Font::systemFont(16));
  button->setBackgroundColor(background);
  button->setClipsToBounds(true);
  button->setCornerRadius(8);
  return button;
}

}  // namespace

KivRequestTableViewCell::KivRequestTableViewCell(ui::CellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)),
      nameLabel(ui::Label::create()),
      acceptButton(titledButton("Accept", ui::Color::green())),
      denyButton(titledButton("Deny", ui::Color::red())),
      releaseButton(titledButton("Release", ui::Color::red())) {
  nameLabel->setTextColor(ui::Color::black());
  nameLabel->setFont(ui::Font::boldSystemFont(16));
  nameLabel->setTextAlignment(ui::TextAlignment::center);
  nameLabel->setBackgroundColor(ui::Color::clear());
}

std::shared_ptr<KivRequestTableViewCell> KivRequestTableViewCell::create(ui::CellStyle style,
                                                                         const std::string& reuseIdentifier) {
  // The handlers below need a shared pointer to the row, which doesn't exist inside the
  // constructor. They hold the row weakly because the row owns its buttons; a strong capture would
  // form a cycle and keep the row alive.
  auto cell = std::shared_ptr<KivRequestTableViewCell>(new KivRequestTableViewCell(style, reuseIdentifier));
  cell->setUpRow();
  const std::weak_ptr<const ui::View> target = cell;
  cell->acceptButton->addTarget(target, "acceptFloorRequest", ui::ControlEvent::touchDown,
                                ui::weakly(cell, [](KivRequestTableViewCell& row, ui::Control&) { row.acceptFloorRequest(); }));
  cell->denyButton->addTarget(target, "denyFloorRequest", ui::ControlEvent::touchDown,
                              ui::weakly(cell, [](KivRequestTableViewCell& row, ui::Control&) { row.denyFloorRequest(); }));
  cell->releaseButton->addTarget(
      target, "releaseFloorRequest", ui::ControlEvent::touchDown,
      ui::weakly(cell, [](KivRequestTableViewCell& row, ui::Control&) { row.releaseFloorRequest(); }));
  return cell;
}

void KivRequestTableViewCell::setUpRow() {
  // Built at a row's size, so that the constraints below hold from the start (the table gives
  // every row 50 points and its own width before showing it).
  setFrame({0, 0, 410, 50});
  const auto& content = contentView();
  for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{nameLabel, acceptButton, denyButton, releaseButton})
    content->addSubview(view);

  // The fixed widths add up to 410 points, more than the 345 or 370 the panel's table is wide:
  // the name's 200 points give way first, so that Deny keeps its size and its 20-point margin.
  anchor(*nameLabel, topAnchor(), leftAnchor(), bottomAnchor(), std::nullopt, 5, 20, 5, 0);
  // On a 370-point row the name ends up 160 points wide, on a 345-point row 135: what remains
  // after the 210 points of margins, gaps and the two buttons.
  auto nameWidth = nameLabel->widthAnchor().constraintEqualToConstant(200);
  nameWidth->setPriority(ui::kPriorityDefaultHigh);
  nameWidth->setActive(true);

  anchor(*acceptButton, topAnchor(), nameLabel->rightAnchor(), bottomAnchor(), std::nullopt, 5, 10, 5, 0, 80, 40);
  anchor(*denyButton, topAnchor(), acceptButton->rightAnchor(), bottomAnchor(), rightAnchor(), 5, 20, 5, 20, 60, 40);
  // Starts at the same place as Accept, 10 points right of the name, so the two would overlap if
  // both were visible; setReqData shows one or the other.
  anchor(*releaseButton, topAnchor(), nameLabel->rightAnchor(), bottomAnchor(), std::nullopt, 5, 10, 5, 0, 100, 40);
}

// The status is read only here. Changing it later on the shared request leaves the buttons as they
// were until the panel reloads the row, which assigns the request again.
void KivRequestTableViewCell::setReqData(std::shared_ptr<KivRequestModel> request) {
  reqData_ = std::move(request);
  nameLabel->setText(reqData_ && reqData_->name ? *reqData_->name : std::string());
  const bool granted = reqData_ && reqData_->status == "accepted";
  acceptButton->setHidden(granted);
  denyButton->setHidden(granted);
  releaseButton->setHidden(!granted);
}

// Callers check the delegate first, so the debug line appears only when a panel was there to
// receive the report.
std::optional<std::string> KivRequestTableViewCell::reportableId(const char* action) const {
  if (!reqData_ || !reqData_->clientID) {
    ui::log::debug("request row: {} touched on a row without a client id", action);
    return std::nullopt;
  }
  return reqData_->clientID;
}

void KivRequestTableViewCell::acceptFloorRequest() {
  // The locked pointer keeps the panel alive for the whole call, even if its owner drops it
  // meanwhile.
  auto panel = delegate.lock();
  if (!panel) return;
  if (auto id = reportableId("Accept")) panel->floorRequestAccepted(*id);
}

void KivRequestTableViewCell::denyFloorRequest() {
  auto panel = delegate.lock();
  if (!panel) return;
  if (auto id = reportableId("Deny")) panel->floorRequestDenied(*id);
}

void KivRequestTableViewCell::releaseFloorRequest() {
  auto panel = delegate.lock();
  if (!panel) return;
  if (auto id = reportableId("Release")) panel->floorRequestReleased(*id);
}

void KivRequestTableViewCell::layoutSubviews() {
  // The base class lays out first, so the inset frame set afterwards is the one that stays. With
  // bounds of 370 by 50 the content view becomes 360 by 48 at (5, 1).
  ui::TableViewCell::layoutSubviews();
  const ui::Rect area = bounds();
  contentView()->setFrame({area.x() + 5, area.y() + 1, area.width() - 10, area.height() - 2});
}

}  // namespace kiv
