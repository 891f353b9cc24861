#include "sim/Picture.h"

#include <cctype>
#include <cmath>
#include <sstream>

namespace kiv::sim {
namespace {

// Channels in cairo's 0 to 1 range.
struct Rgb {
  double r, g, b;
};

// A saturated colour around the hue wheel, picked by the seed.
Rgb hue(uint32_t seed, double shift) {
  // Position on the wheel in sixths, 0 up to but not including 6. With seed % 360 = 90 and no
  // shift, h is 1.5, x is 0.5 and case 1 gives (0.325, 0.65, 0), which m lifts to (0.525, 0.85,
  // 0.2).
  double h = std::fmod((seed % 360) + shift, 360.0) / 60.0;
  double x = 1 - std::fabs(std::fmod(h, 2.0) - 1);
  // c is the spread between the strongest and weakest channel and m the floor under them, so
  // results stay within 0.2 to 0.85.
  const double c = 0.65, m = 0.2;
  Rgb out{0, 0, 0};
  switch (static_cast<int>(h) % 6) {
    case 0: out = {c, x * c, 0}; break;
    case 1: out = {x * c, c, 0}; break;
    case 2: out = {0, c, x * c}; break;
    case 3: out = {0, x * c, c}; break;
    case 4: out = {x * c, 0, c}; break;
    default: out = {c, 0, x * c}; break;
  }
  return {out.r + m, out.g + m, out.b + m};
}

}  // namespace

uint32_t stableSeed(const std::string& text) {
  uint32_t h = 2166136261u;
  // The unsigned type matters: a signed char above 127 would sign-extend and flip the upper bits
  // of h. The multiplication wraps modulo 2^32 by design.
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::string initials(const std::string& name) {
  std::istringstream words(name);
  // Extraction skips whitespace and succeeds only with a non-empty word, so word[0] exists. A
  // blank name gives an empty result.
  std::string word, out;
  while (out.size() < 2 && words >> word) out += static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
  return out;
}

void drawPersonPicture(cairo_t* cr, const ui::Rect& rect, double time, uint32_t seed) {
  if (rect.isEmpty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_clip(cr);

  // The background gradient turns slowly, so the picture is visibly live.
  double angle = time * 0.6 + (seed % 100) * 0.0628;
  // Half the diagonal, so the gradient line reaches past the edges at any angle: a 300 by 400 tile
  // gives 250.
  double cx = rect.midX(), cy = rect.midY(), reach = std::hypot(rect.width(), rect.height()) / 2;
  cairo_pattern_t* bg = cairo_pattern_create_linear(cx - std::cos(angle) * reach, cy - std::sin(angle) * reach,
                                                    cx + std::cos(angle) * reach, cy + std::sin(angle) * reach);
  Rgb a = hue(seed, 0), b = hue(seed, 70);
  cairo_pattern_add_color_stop_rgb(bg, 0, a.r, a.g, a.b);
  cairo_pattern_add_color_stop_rgb(bg, 1, b.r * 0.6, b.g * 0.6, b.b * 0.6);
  cairo_set_source(cr, bg);
  cairo_paint(cr);
  // Drops this function's own reference; the context holds another while the pattern is its
  // source.
  cairo_pattern_destroy(bg);

  // Head and shoulders, swaying a little.
  double unit = std::min(rect.width(), rect.height());
  double sway = std::sin(time * 1.7 + (seed % 17)) * unit * 0.04;
  double nod = std::sin(time * 2.3 + (seed % 11)) * unit * 0.02;
  // One of five tones, from (0.93, 0.76, 0.62) down to (0.53, 0.40, 0.30) when seed % 5 is 4.
  Rgb skin = {0.93 - (seed % 5) * 0.1, 0.76 - (seed % 5) * 0.09, 0.62 - (seed % 5) * 0.08};
  Rgb shirt = hue(seed, 180);
  cairo_set_source_rgb(cr, shirt.r, shirt.g, shirt.b);
  // The scale turns a unit half circle into a wide half ellipse for the shoulders. Restoring
  // before the fill undoes only the transform, since cairo keeps the path outside the saved state.
  cairo_save(cr);
  cairo_translate(cr, cx + sway * 0.5, rect.maxY());
  cairo_scale(cr, unit * 0.42, unit * 0.3);
  cairo_arc(cr, 0, 0, 1, M_PI, 2 * M_PI);
  cairo_restore(cr);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, skin.r, skin.g, skin.b);
  // The head sits on the shoulders whatever the tile's shape.
  cairo_arc(cr, cx + sway, rect.maxY() - unit * 0.5 + nod, unit * 0.19, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_restore(cr);
}

void drawScenePicture(cairo_t* cr, const ui::Rect& rect, double time) {
  if (rect.isEmpty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_clip(cr);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, rect.y(), 0, rect.maxY());
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.25, 0.5, 0.85);
  // The stops at 0.6 and 0.61 nearly touch, which makes a sharp horizon instead of a blend from
  // sky to grass.
  cairo_pattern_add_color_stop_rgb(sky, 0.6, 0.7, 0.85, 0.95);
  cairo_pattern_add_color_stop_rgb(sky, 0.61, 0.3, 0.55, 0.3);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.2, 0.4, 0.2);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  // A sun that drifts across and a hill line that pans, as when the phone moves.
  double unit = std::min(rect.width(), rect.height());
  // The sun wraps while out of sight: its centre runs from 0.15 unit left of the tile to 0.15 unit
  // right of it, and its radius is only 0.1 unit. At 400 by 300 it moves 45 a second and comes
  // round after 490, about 11 seconds.
  double sunX = rect.x() + std::fmod(time * unit * 0.15, rect.width() + unit * 0.3) - unit * 0.15;
  cairo_set_source_rgb(cr, 1.0, 0.9, 0.4);
  cairo_arc(cr, sunX, rect.y() + rect.height() * 0.25, unit * 0.1, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.15, 0.35, 0.2);
  cairo_move_to(cr, rect.x(), rect.maxY());
  // About 40 segments on a wide tile, but never steps under 2, which also keeps the loop advancing
  // on a very narrow one.
  for (double x = 0; x <= rect.width(); x += std::max(2.0, rect.width() / 40)) {
    double y = rect.y() + rect.height() * (0.62 + 0.06 * std::sin((x / unit) * 4 + time * 0.8));
    cairo_line_to(cr, rect.x() + x, y);
  }
  cairo_line_to(cr, rect.maxX(), rect.maxY());
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

void drawCameraOff(cairo_t* cr, const ui::Rect& rect, const std::string& name, uint32_t seed) {
  if (rect.isEmpty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_set_source_rgb(cr, 0.13, 0.13, 0.15);
  cairo_fill(cr);
  double unit = std::min(rect.width(), rect.height());
  Rgb c = hue(seed, 0);
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
  cairo_arc(cr, rect.midX(), rect.midY(), unit * 0.22, 0, 2 * M_PI);
  cairo_fill(cr);
  auto text = initials(name);
  double size = unit * 0.18;
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // Centres the inked box, not the baseline. With height 14 and y_bearing -14 the baseline lands 7
  // below the middle.
  cairo_move_to(cr, rect.midX() - ext.width / 2 - ext.x_bearing, rect.midY() - ext.height / 2 - ext.y_bearing);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

void drawMutedMicrophone(cairo_t* cr, double x, double y, double size) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  cairo_arc(cr, x + size / 2, y + size / 2, size / 2, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, size * 0.08);
  // The microphone capsule and its stand.
  cairo_move_to(cr, x + size * 0.5, y + size * 0.22);
  cairo_line_to(cr, x + size * 0.5, y + size * 0.52);
  cairo_set_line_width(cr, size * 0.18);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
  cairo_set_line_width(cr, size * 0.07);
  // Angles grow clockwise because y points down, so 0 to pi draws the cradle under the capsule.
  cairo_arc(cr, x + size * 0.5, y + size * 0.48, size * 0.2, 0, M_PI);
  cairo_move_to(cr, x + size * 0.5, y + size * 0.68);
  cairo_line_to(cr, x + size * 0.5, y + size * 0.8);
  cairo_stroke(cr);
  // The strike-through.
  cairo_set_source_rgb(cr, 1, 0.25, 0.25);
  cairo_set_line_width(cr, size * 0.09);
  cairo_move_to(cr, x + size * 0.22, y + size * 0.22);
  cairo_line_to(cr, x + size * 0.78, y + size * 0.78);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void drawText(cairo_t* cr, const std::string& text, double x, double y, double size, bool bold) {
  cairo_save(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  cairo_move_to(cr, x + 1, y + 1);
  cairo_show_text(cr, text.c_str());
  cairo_set_source_rgb(cr, 1, 1, 1);
  // Showing text moves the current point to its end, so the white pass must be placed again over
  // the shadow.
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

}  // namespace kiv::sim
