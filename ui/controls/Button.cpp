#include "ui/controls/Button.h"

#include <algorithm>
#include <vector>

namespace ui {

std::shared_ptr<Button> Button::create(ButtonType type) {
  auto button = std::shared_ptr<Button>(new Button(type));
  // Subviews need the button's shared ownership in place, so they are added after construction.
  button->addSubview(button->imageView_);
  button->addSubview(button->titleLabel_);
  button->updateContent();
  return button;
}

Button::Button(ButtonType type) : type_(type), imageView_(ImageView::create()), titleLabel_(Label::create()) {
  // Both start hidden because neither has content yet; updateContent shows them once a value
  // exists.
  imageView_->setHidden(true);
  titleLabel_->setHidden(true);
  titleLabel_->setFont(Font::systemFont(15));  // the platform's button title font
  titleLabel_->setTextAlignment(TextAlignment::center);
  titleLabel_->setLineBreakMode(LineBreakMode::byTruncatingMiddle);
}

// Each flag adds its own state, so a disabled and selected button tries disabled, then selected,
// then normal. The three flags plus normal fill the four slots at most. The returned pointer
// refers into the map and is valid only while that entry stays there.
template <class T>
const T* Button::lookup(const PerState<T>& values) const {
  // The most specific state first, then the ones it falls back to, ending with normal.
  ControlState chain[4];
  int n = 0;
  if (!isEnabled()) chain[n++] = ControlState::disabled;
  if (isHighlighted()) chain[n++] = ControlState::highlighted;
  if (isSelected()) chain[n++] = ControlState::selected;
  chain[n++] = ControlState::normal;
  for (int i = 0; i < n; ++i)
    if (auto it = values.find(chain[i]); it != values.end()) return &it->second;
  return nullptr;
}

namespace {
// Absence is stored as a missing entry and not as an empty value, since lookup stops at the first
// entry it finds.
template <class Map, class V>
void store(Map& map, ControlState state, V&& value, bool present) {
  if (present)
    map[state] = std::forward<V>(value);
  else
    map.erase(state);
}
}  // namespace

void Button::setImage(std::shared_ptr<Image> image, ControlState state) {
  bool present = image != nullptr;
  store(images_, state, std::move(image), present);
  invalidateIntrinsicContentSize();
  updateContent();
}

std::shared_ptr<Image> Button::image(ControlState state) const {
  auto it = images_.find(state);
  return it == images_.end() ? nullptr : it->second;
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
  bool present = title.has_value();
  // An empty string counts as present: setting "" for highlighted blanks the title in that state,
  // while nullopt lets a fallback title through.
  store(titles_, state, std::move(title).value_or(std::string()), present);
  invalidateIntrinsicContentSize();
  updateContent();
}

std::optional<std::string> Button::title(ControlState state) const {
  auto it = titles_.find(state);
  if (it == titles_.end()) return std::nullopt;
  return it->second;
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
  store(titleColors_, state, color.value_or(Color{}), color.has_value());
  // Colour does not affect the size, so the intrinsic size is not invalidated.
  updateContent();
}

std::optional<Color> Button::titleColor(ControlState state) const {
  auto it = titleColors_.find(state);
  if (it == titleColors_.end()) return std::nullopt;
  return it->second;
}

void Button::setBackgroundColor(std::optional<Color> color, ControlState state) {
  store(backgroundColors_, state, color.value_or(Color{}), color.has_value());
}

std::optional<Color> Button::backgroundColor(ControlState state) const {
  auto it = backgroundColors_.find(state);
  if (it == backgroundColors_.end()) return std::nullopt;
  return it->second;
}

std::shared_ptr<Image> Button::currentImage() const {
  const auto* image = lookup(images_);
  return image ? *image : nullptr;
}

std::optional<std::string> Button::currentTitle() const {
  const auto* title = lookup(titles_);
  return title ? std::optional<std::string>(*title) : std::nullopt;
}

Color Button::currentTitleColor() const {
  if (const auto* color = lookup(titleColors_)) return *color;
  return type_ == ButtonType::system ? Color::rgba(0, 122.0 / 255, 1) : Color::white();
}

std::optional<Color> Button::currentBackgroundColor() const {
  if (const auto* color = lookup(backgroundColors_)) return *color;
  // Qualified because the per-state overload in this class hides the base getter.
  return View::backgroundColor();
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
  contentEdgeInsets_ = insets;
  invalidateIntrinsicContentSize();
  layoutContent();
}

void Button::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  updateContent();
}

void Button::setSelected(bool selected) {
  Control::setSelected(selected);
  updateContent();
}

void Button::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  updateContent();
}

Size Button::titleSize() const {
  if (titleLabel_->text().empty()) return {};
  Size s = titleLabel_->sizeThatFits({});
  return {s.width, s.height + 12};
}

// A 20 by 20 image beside a 50 by 18 title gives 70 by 30 before insets, as titleSize raises the
// title's height to 30.
Size Button::intrinsicContentSize() const {
  auto image = currentImage();
  Size is = image ? image->size() : Size{};
  Size ts = titleSize();
  if (!image && ts.width == 0) return {30, 34};
  return {is.width + ts.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
          std::max(is.height, ts.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
}

Size Button::sizeThatFits(Size) const { return intrinsicContentSize(); }

void Button::layoutSubviews() {
  Control::layoutSubviews();
  layoutContent();
}

void Button::boundsSizeDidChange(Size oldSize) {
  Control::boundsSizeDidChange(oldSize);
  layoutContent();
}

void Button::updateContent() {
  auto image = currentImage();
  imageView_->setImage(image);
  imageView_->setHidden(!image);
  auto title = currentTitle();
  titleLabel_->setText(title.value_or(std::string()));
  titleLabel_->setHidden(!title || title->empty());
  titleLabel_->setTextColor(currentTitleColor());
  layoutContent();
}

void Button::layoutContent() {
  Rect content = Rect{0, 0, bounds().width(), bounds().height()}.inset(contentEdgeInsets_);
  // Insets larger than the bounds would leave a negative width or height, so both stop at zero.
  content.size.width = std::max(0.0, content.width());
  content.size.height = std::max(0.0, content.height());
  auto image = imageView_->image();
  Size is = image ? image->size() : Size{};
  Size ts = titleLabel_->text().empty() ? Size{} : titleLabel_->sizeThatFits({});
  // Too wide: the title gives way first, then the image.
  ts.width = std::min(ts.width, std::max(0.0, content.width() - is.width));
  // In 100 points, a 40 wide image and an 80 wide title become 40 and 60. A 120 wide image leaves
  // the title nothing and is itself cut to 100.
  is.width = std::min(is.width, content.width());
  is.height = std::min(is.height, content.height());
  ts.height = std::min(ts.height, content.height());
  // Computed after the sizes are limited, so the group is centred by the widths it really takes
  // up.
  double x = content.x() + (content.width() - is.width - ts.width) / 2;
  imageView_->setFrame({x, content.midY() - is.height / 2, is.width, is.height});
  titleLabel_->setFrame({x + is.width, content.midY() - ts.height / 2, ts.width, ts.height});
}

}  // namespace ui
