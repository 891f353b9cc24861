/*
 * Keeps a row's content view and separator line attached and sized to the cell. Attaching needs an
 * owning shared_ptr, so create() does it after construction, and contentView() and
 * layoutSubviews() try again for subclasses built by their own factories.
 */
#include "ui/table/TableViewCell.h"

#include <algorithm>

namespace ui {

std::shared_ptr<TableViewCell> TableViewCell::create(CellStyle style, const std::string& reuseIdentifier) {
  auto cell = std::shared_ptr<TableViewCell>(new TableViewCell(style, reuseIdentifier));
  cell->attachContentView();
  return cell;
}

TableViewCell::TableViewCell(CellStyle style, std::string reuseIdentifier)
    : style_(style), reuseIdentifier_(std::move(reuseIdentifier)), contentView_(View::create()) {
  setBackgroundColor(Color::white());
}

TableViewCell::~TableViewCell() = default;

const std::shared_ptr<View>& TableViewCell::contentView() {
  attachContentView();
  return contentView_;
}

void TableViewCell::attachContentView() {
  if (contentView_->superview().get() == this) return;
  // Inside the constructor there is no owner yet; the content view is attached on a later call.
  if (weak_from_this().expired()) return;
  contentView_->setFrame(bounds());
  insertSubview(contentView_, 0);
}

void TableViewCell::prepareForReuse() {
  // Writes the fields directly, so a subclass's setSelected or setHighlighted override does not
  // run here.
  selected_ = false;
  highlighted_ = false;
}

void TableViewCell::setSeparator(bool visible, Color color) {
  if (!visible) {
    // Only detaches the line; the view is kept and added back by the next visible call.
    if (separator_) separator_->removeFromSuperview();
    return;
  }
  if (!separator_) {
    separator_ = View::create();
    separator_->setUserInteractionEnabled(false);
  }
  separator_->setBackgroundColor(color);
  placeSeparator();
  if (separator_->superview().get() != this) addSubview(separator_);
}

void TableViewCell::placeSeparator() {
  if (!separator_) return;
  const Rect b = bounds();
  constexpr double kInset = 15, kHairline = 0.5;
  // With bounds 320 by 44 at origin 0, the line sits at x 15, y 43.5 and is 305 wide; a cell
  // narrower than the inset gets width 0, not a negative one.
  separator_->setFrame({b.x() + kInset, b.maxY() - kHairline, std::max(0.0, b.width() - kInset), kHairline});
}

void TableViewCell::layoutSubviews() {
  attachContentView();
  contentView_->setFrame(bounds());
  placeSeparator();
}

}  // namespace ui
