/*
 * Paints a participant's tile in layers: the picture or the initials, then the speaking frame,
 * then the caption. The setters only store state; contentVersion() condenses that state into a
 * number that tells whether the tile has to be drawn again, and drawContent() reads it to paint.
 * The two must stay in step: anything new that drawContent() reads has to be mixed into the
 * version, or the tile goes stale.
 */
#include "janus/FrameView.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <bit>
#include <functional>

namespace kiv::janus {

// "Ann Lee" gives "AL". Only spaces separate words, and several in a row count as one.
std::string initialsOf(const std::string& name) {
  std::string out;
  bool start = true;
  for (size_t i = 0; i < name.size() && out.size() < 8; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == ' ') {
      start = true;
    } else if (start) {
      // The lead byte tells the length of the UTF-8 sequence, so a letter is copied whole. The
      // index then moves to its last byte and the loop steps past it.
      size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
      out += name.substr(i, len);
      i += len - 1;
      start = false;
    }
  }
  return out;
}

// `y` is the top of the text, not its baseline. Text wider than `w` ends in an ellipsis.
void drawCentredText(cairo_t* cr, const std::string& s, double x, double y, double w, double size) {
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

std::shared_ptr<FrameView> FrameView::create() {
  auto view = std::make_shared<FrameView>();
  view->setBackgroundColor(ui::Color::rgba(0.22, 0.25, 0.3));
  return view;
}

void FrameView::show(std::shared_ptr<VideoFrame> frame) {
  // A null frame leaves the last picture up and isn't counted; clear() is the way back to the
  // initials.
  if (!frame) return;
  frame_ = std::move(frame);
  ++shown_;
}

void FrameView::clear() { frame_.reset(); }

namespace {

// One step of a running 64-bit digest (the splitmix finaliser).
std::uint64_t mix(std::uint64_t state, std::uint64_t word) {
  std::uint64_t z = state + 0x9e3779b97f4a7c15ULL + word;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

std::optional<std::uint64_t> FrameView::contentVersion(double) const {
  // What drawContent() reads: the picture (0: none), the name (initials and caption), the
  // caption's muted mark, the green frame, and the size everything is laid out in.
  std::uint64_t v = mix(0x6a09e667f3bcc908ULL, frame_ ? frame_->number() : 0);
  v = mix(v, std::hash<std::string>{}(name_));
  v = mix(v, name_.size());
  // One bit per flag keeps the combinations apart: caption and speaking without muted give 1 | 4 =
  // 5.
  v = mix(v, (caption_ ? 1u : 0u) | (audioMuted_ ? 2u : 0u) | (speaking_ ? 4u : 0u));
  // Adding 0.0 turns a negative zero into a positive one, so equal sizes have equal bits.
  v = mix(v, std::bit_cast<std::uint64_t>(bounds().width() + 0.0));
  v = mix(v, std::bit_cast<std::uint64_t>(bounds().height() + 0.0));
  return v;
}

void FrameView::drawContent(cairo_t* cr, const ui::Rect& r, double) const {
  // The clip and the transform last until the matching restore, so the frame and caption below are
  // drawn in the view's own coordinates.
  cairo_save(cr);
  cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
  cairo_clip(cr);
  if (frame_ && frame_->width() > 0 && frame_->height() > 0) {
    // Aspect fill: the larger scale, centred, the overflow cropped by the clip.
    const double scale = std::max(r.width() / frame_->width(), r.height() / frame_->height());
    // A 320x180 picture in a 200x200 view gets scale 1.11 and becomes about 356x200, so the offset
    // is -78 and that much is cropped on either side.
    const double w = frame_->width() * scale, h = frame_->height() * scale;
    cairo_translate(cr, r.x() + (r.width() - w) / 2, r.y() + (r.height() - h) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, frame_->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_identity_matrix(cr);
  } else if (!name_.empty()) {
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.92);
    const double big = std::max(10.0, std::min(r.width(), r.height()) / 4);
    drawCentredText(cr, initialsOf(name_), r.x(), r.y() + r.height() / 2 - big * 0.7, r.width(), big);
  }
  cairo_restore(cr);
  if (speaking_) {
    cairo_set_source_rgb(cr, 0.2, 0.85, 0.35);
    cairo_set_line_width(cr, 3);
    // The 3-pixel line is centred on its path, so an inset of 1.5 keeps all of it inside the view.
    cairo_rectangle(cr, r.x() + 1.5, r.y() + 1.5, r.width() - 3, r.height() - 3);
    cairo_stroke(cr);
  }
  if (caption_ && !name_.empty()) {
    // A pill at the top left, with the name (and the muted mark), over whatever the picture shows.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans Bold");
    pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, (name_ + (audioMuted_ ? "  (muted)" : "")).c_str(), -1);
    // The 24 is 6 of margin and 6 of padding on both sides: in a view 200 wide the text gets at
    // most 176 and the pill ends 6 short of the edge. The floor of 10 keeps the width positive, as
    // Pango takes -1 for no limit.
    pango_layout_set_width(layout, static_cast<int>(std::max(10.0, r.width() - 24) * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    int tw = 0, th = 0;
    // Measured before anything is painted, because the pill is sized from the text yet must lie
    // beneath it.
    pango_layout_get_pixel_size(layout, &tw, &th);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_rectangle(cr, r.x() + 6, r.y() + 6, tw + 12, th + 6);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, r.x() + 12, r.y() + 9);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
  }
}

}  // namespace kiv::janus
