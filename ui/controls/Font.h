#pragma once
// Fonts as the platform's UIFont: a family, a point size and a weight. "DejaVu Sans" stands for
// the system font. A font is a small value; Pango descriptions are made from it on demand.
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace ui {

enum class FontWeight { regular, bold };

class Font {
 public:
  static constexpr const char* kSystemFamily = "DejaVu Sans";

  // The system font at `size` points (sizes are kept between 1 and 1000).
  static Font systemFont(double size);
  static Font boldSystemFont(double size);

  Font() : Font(kSystemFamily, 17, FontWeight::regular) {}  // the platform's default label font
  Font(std::string family, double pointSize, FontWeight weight);

  const std::string& familyName() const { return family_; }
  double pointSize() const { return pointSize_; }
  FontWeight weight() const { return weight_; }
  bool isBold() const { return weight_ == FontWeight::bold; }

  // Height of one line (ascent + descent) as Pango lays it out, in points.
  double lineHeight() const;

  // A new Pango description for this font; the caller frees it with pango_font_description_free.
  PangoFontDescription* newPangoDescription() const;

  friend bool operator==(const Font&, const Font&) = default;

 private:
  std::string family_;
  double pointSize_;
  FontWeight weight_;
};

}  // namespace ui
