#include "ui/table/TableViewCell.h"

namespace ui {

std::shared_ptr<TableViewCell> TableViewCell::create(CellStyle style, const std::string& reuseIdentifier) {
  auto cell = std::make_shared<TableViewCell>(style, reuseIdentifier);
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
  selected_ = false;
  highlighted_ = false;
}

void TableViewCell::layoutSubviews() {
  attachContentView();
  contentView_->setFrame(bounds());
}

}  // namespace ui
