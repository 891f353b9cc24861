/*
 * Keeps a text and its style, and leaves measuring and drawing to TextLayout. Both use the same
 * style_, so the size reported belongs to the text drawn. Setters here that can change that size
 * invalidate the intrinsic size, but return early when the value is unchanged.
 */
#include "ui/controls/Label.h"

#include <cmath>

namespace ui {

std::shared_ptr<Label> Label::create() { return std::shared_ptr<Label>(new Label()); }

Label::Label() { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  invalidateIntrinsicContentSize();
}

void Label::setFont(const Font& font) {
  if (font == style_.font) return;
  style_.font = font;
  invalidateIntrinsicContentSize();
}

void Label::setNumberOfLines(int lines) {
  lines = lines < 0 ? 0 : lines;
  if (lines == style_.numberOfLines) return;
  style_.numberOfLines = lines;
  invalidateIntrinsicContentSize();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  if (mode == style_.lineBreakMode) return;
  style_.lineBreakMode = mode;
  invalidateIntrinsicContentSize();
}

void Label::setPreferredMaxLayoutWidth(double width) {
  // Negative, infinite and NaN widths become 0; a stored NaN would differ from itself and
  // invalidate on every call.
  width = (width > 0 && std::isfinite(width)) ? width : 0;
  if (width == preferredMaxLayoutWidth_) return;
  preferredMaxLayoutWidth_ = width;
  invalidateIntrinsicContentSize();
}

Size Label::sizeThatFits(Size size) const {
  // A one-line label reports its whole line, however narrow the offer, as the platform does.
  double width = style_.numberOfLines == 1 ? 0 : size.width;
  return TextLayout::measure(text_, style_, width);
}

Size Label::intrinsicContentSize() const {
  // With one line the preferred width is ignored; 0 asks for a measurement without a width limit.
  double width = style_.numberOfLines == 1 ? 0 : preferredMaxLayoutWidth_;
  return TextLayout::measure(text_, style_, width);
}

void Label::drawText(cairo_t* cr, const Rect& rect) const {
  TextLayout::draw(cr, text_, style_, textColor_, rect, TextVerticalAlignment::center);
}

}  // namespace ui
