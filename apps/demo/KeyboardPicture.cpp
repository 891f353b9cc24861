/*
 * Paints a plain letter keyboard with cairo into an already rendered window surface, at the frame
 * the toolkit's keyboard reports. Three centred letter rows are followed by one row of wide keys.
 */
#include "apps/demo/KeyboardPicture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/controls/Keyboard.h"
#include "ui/core/Window.h"

namespace kiv::demo {

void drawKeyboard(const ui::render::Surface& surface, const ui::Window& window, double scale) {
  const auto& keyboard = ui::Keyboard::shared();
  if (!keyboard.isVisible() || !surface.valid()) return;
  const ui::Rect k = keyboard.frame();
  // A frame that starts at or below the window's bottom edge has slid out of view.
  if (k.height() <= 0 || k.y() >= window.bounds().height()) return;
  cairo_t* cr = cairo_create(surface.get());
  // From here on coordinates are window points, not pixels.
  cairo_scale(cr, scale, scale);
  cairo_rectangle(cr, k.x(), k.y(), k.width(), k.height());
  cairo_set_source_rgb(cr, 0.82, 0.83, 0.86);
  cairo_fill(cr);
  const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  const double gap = 6;
  // Ten keys and eleven gaps fill the width: 386 points give keys of 32.
  const double keyW = (k.width() - gap * 11) / 10;
  const double keyH = std::min(42.0, (k.height() - gap * 6) / 5);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, keyH * 0.45);
  auto key = [&](double x, double y, double w, const std::string& label, double shade) {
    const double r = 5;
    // Starts a fresh path, so no line is drawn from the previous label's end to the first corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + keyH - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + keyH - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, shade, shade, shade);
    cairo_fill(cr);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, label.c_str(), &ext);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    // Subtracting the bearings centres the inked shape, not the text origin.
    cairo_move_to(cr, x + (w - ext.width) / 2 - ext.x_bearing, y + (keyH - ext.height) / 2 - ext.y_bearing);
    cairo_show_text(cr, label.c_str());
  };
  double y = k.y() + gap + 2;
  for (int row = 0; row < 3; ++row) {
    const std::string letters = rows[row];
    const double rowW = letters.size() * keyW + (letters.size() - 1) * gap;
    double x = k.x() + (k.width() - rowW) / 2;
    for (char c : letters) {
      key(x, y, keyW, std::string(1, c), 1.0);
      x += keyW + gap;
    }
    y += keyH + gap * 1.8;
  }
  const double side = keyW * 2 + gap;
  key(k.x() + gap, y, side, "123", 0.68);
  // Takes what the side keys and four gaps leave: 386 - 140 - 24 = 222.
  key(k.x() + gap * 2 + side, y, k.width() - 2 * side - gap * 4, "space", 1.0);
  key(k.x() + k.width() - gap - side, y, side, "send", 0.68);
  cairo_destroy(cr);
  cairo_surface_mark_dirty(surface.get());
}

}  // namespace kiv::demo
