/*
 * Draws the room's participants as flat coloured tiles with cairo and Pango. drawContent() divides
 * the view's bounds into rectangles according to the stored tiles, layout and leader, and tile()
 * paints each one, using text() for its two lines of writing. Nothing is kept between draws, so
 * each draw works from what the setters last stored.
 */
#include "janus/RemoteView.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace kiv::janus {
namespace {

// A run of spaces counts as one break, so "Ada  Lovelace" gives "AL". The limit of 8 counts bytes
// and is tested before a letter is added, so a letter of several bytes goes in whole even when it
// passes the limit.
std::string initials(const std::string& name) {
  std::string out;
  bool start = true;
  for (size_t i = 0; i < name.size() && out.size() < 8; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == ' ') {
      start = true;
    } else if (start) {
      // The whole UTF-8 sequence of the first letter of each word.
      size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
      out += name.substr(i, len);
      i += len - 1;
      start = false;
    }
  }
  return out;
}

// Here y is the top of the line, not its baseline. Centring and the ellipsis both work against the
// layout width, so neither takes effect without it.
void text(cairo_t* cr, const std::string& s, double x, double y, double w, double size) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, s.c_str(), -1);
  pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

void tile(cairo_t* cr, const RemoteView::Tile& t, const ui::Rect& r) {
  cairo_set_source_rgb(cr, 0.22, 0.25, 0.3);
  cairo_rectangle(cr, r.x() + 2, r.y() + 2, r.width() - 4, r.height() - 4);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.92);
  // A quarter of the shorter side, but at least 10: a 320 by 240 tile gets 60, and its initials
  // start 42 above the middle.
  const double big = std::max(10.0, std::min(r.width(), r.height()) / 4);
  text(cr, initials(t.name), r.x(), r.y() + r.height() / 2 - big * 0.7, r.width(), big);
  text(cr, t.name + (t.audioMuted ? "  (muted)" : ""), r.x() + 6, r.y() + r.height() - 22, r.width() - 12, 12);
}

}  // namespace

std::shared_ptr<RemoteView> RemoteView::create() {
  auto view = std::make_shared<RemoteView>();
  view->setBackgroundColor(ui::Color::rgba(0.08, 0.09, 0.11));
  return view;
}

void RemoteView::drawContent(cairo_t* cr, const ui::Rect& bounds, double) const {
  if (tiles_.empty()) return;
  if (layout_ == Layout::leader && tiles_.size() > 1) {
    auto lead = std::find_if(tiles_.begin(), tiles_.end(), [&](const Tile& t) { return t.clientId == leader_; });
    // The leader's id may match no tile, and then the first one takes the large place.
    if (lead == tiles_.end()) lead = tiles_.begin();
    const double strip = bounds.height() / 5;
    tile(cr, *lead, ui::Rect(bounds.x(), bounds.y(), bounds.width(), bounds.height() - strip));
    // More than one tile is certain here, so the divisor is at least 1. Five tiles in 1000 by 500
    // give a strip 100 high with four tiles 250 wide.
    const double w = bounds.width() / static_cast<double>(tiles_.size() - 1);
    double x = bounds.x();
    for (auto it = tiles_.begin(); it != tiles_.end(); ++it) {
      if (it == lead) continue;
      tile(cr, *it, ui::Rect(x, bounds.y() + bounds.height() - strip, w, strip));
      x += w;
    }
    return;
  }
  const int n = static_cast<int>(tiles_.size());
  // The smallest square grid that holds n, less the rows it does not need: 5 tiles give 3 columns
  // and (5 + 2) / 3 = 2 rows.
  const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const int rows = (n + cols - 1) / cols;
  const double w = bounds.width() / cols, h = bounds.height() / rows;
  for (int i = 0; i < n; ++i)
    tile(cr, tiles_[static_cast<size_t>(i)], ui::Rect(bounds.x() + (i % cols) * w, bounds.y() + (i / cols) * h, w, h));
}

}  // namespace kiv::janus
