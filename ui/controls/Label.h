#pragma once
// A text label (the platform's UILabel): plain text in one font and colour, aligned and wrapped
// by numberOfLines and lineBreakMode. Sizes come from Pango through TextLayout. A label does not
// take touches by default (userInteractionEnabled is false), so a touch passes to the view below.
#include <cairo.h>

#include <memory>
#include <string>

#include "ui/controls/TextLayout.h"
#include "ui/core/View.h"

namespace ui {

class Label : public View {
 public:
  static std::shared_ptr<Label> create();

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const Font& font() const { return style_.font; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color) { textColor_ = color; }
  TextAlignment textAlignment() const { return style_.alignment; }
  void setTextAlignment(TextAlignment alignment) { style_.alignment = alignment; }
  // 0 = as many lines as the text needs; the default is 1.
  int numberOfLines() const { return style_.numberOfLines; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return style_.lineBreakMode; }
  void setLineBreakMode(LineBreakMode mode);
  // The width at which a multi-line label wraps for its intrinsic size (0 = none: one line).
  double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double width);
  const TextStyle& textStyle() const { return style_; }

  // The text's size when wrapped at size.width (0 or infinite width: no limit); the height given
  // is not a limit, as on the platform.
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;

  // Draws the text into `rect` (usually the label's bounds) as the platform does: vertically
  // centred, clipped to the rect. For the renderer.
  void drawText(cairo_t* cr, const Rect& rect) const;

  std::string className() const override { return "Label"; }

 protected:
  // Made only through create() (or a subclass's).
  Label();

 private:
  std::string text_;
  TextStyle style_;
  Color textColor_ = Color::black();
  double preferredMaxLayoutWidth_ = 0;
};

}  // namespace ui
