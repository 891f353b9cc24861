#include "ui/controls/Font.h"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>

#include "ui/controls/TextLayout.h"

namespace ui {

namespace {
constexpr double kMaxPointSize = 1000;  // far beyond any screen; keeps Pango's units in range
}  // namespace

Font::Font(std::string family, double pointSize, FontWeight weight)
    : family_(std::move(family)), pointSize_(std::clamp(pointSize, 1.0, kMaxPointSize)), weight_(weight) {
  if (std::isnan(pointSize)) pointSize_ = 1;
  if (family_.empty()) family_ = kSystemFamily;
}

Font Font::systemFont(double size) { return Font(kSystemFamily, size, FontWeight::regular); }

Font Font::boldSystemFont(double size) { return Font(kSystemFamily, size, FontWeight::bold); }

double Font::lineHeight() const {
  TextStyle style;
  style.font = *this;
  return TextLayout::measure("Ag", style, 0).height;
}

PangoFontDescription* Font::newPangoDescription() const {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family_.c_str());
  // Absolute size: one point of ours is one unit of the layout, whatever the resolution.
  pango_font_description_set_absolute_size(desc, pointSize_ * PANGO_SCALE);
  pango_font_description_set_weight(desc, weight_ == FontWeight::bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  return desc;
}

}  // namespace ui
