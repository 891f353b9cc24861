#pragma once
// The raw pixels of text drawn at a scale, for the text tests that compare two ways of drawing.
#include <cairo.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "ui/controls/TextLayout.h"

namespace ui::testing {

// `text` drawn in `rect` at `scale` into a fresh image reaching two points past the rectangle's
// right and bottom edges, as the image's bytes.
inline std::vector<unsigned char> textPixels(std::string_view text, const TextStyle& style, Color color, const Rect& rect,
                                             double scale,
                                             TextVerticalAlignment vertical = TextVerticalAlignment::center) {
  const int w = static_cast<int>(std::ceil((rect.maxX() + 2) * scale));
  const int h = static_cast<int>(std::ceil((rect.maxY() + 2) * scale));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  TextLayout::draw(cr, text, style, color, rect, vertical);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<unsigned char> pixels(data, data + static_cast<size_t>(cairo_image_surface_get_stride(surface)) * h);
  cairo_surface_destroy(surface);
  return pixels;
}

}  // namespace ui::testing
