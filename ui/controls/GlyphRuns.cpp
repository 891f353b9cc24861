#include "ui/controls/GlyphRuns.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace ui {
namespace {

// Attributes that only choose fonts, shape or break the text: what they do is in the glyphs.
// Any other (colours, underlines, strikethrough, shapes, rise) makes Pango's renderer draw more
// than glyphs, so a run carrying one is left to it.
bool onlyShapes(const PangoAttribute* attr) {
  switch (attr->klass->type) {
    case PANGO_ATTR_LANGUAGE:
    case PANGO_ATTR_FAMILY:
    case PANGO_ATTR_STYLE:
    case PANGO_ATTR_WEIGHT:
    case PANGO_ATTR_VARIANT:
    case PANGO_ATTR_STRETCH:
    case PANGO_ATTR_SIZE:
    case PANGO_ATTR_FONT_DESC:
    case PANGO_ATTR_SCALE:
    case PANGO_ATTR_FALLBACK:
    case PANGO_ATTR_LETTER_SPACING:
    case PANGO_ATTR_ABSOLUTE_SIZE:
    case PANGO_ATTR_GRAVITY:
    case PANGO_ATTR_GRAVITY_HINT:
    case PANGO_ATTR_FONT_FEATURES:
    case PANGO_ATTR_ALLOW_BREAKS:
    case PANGO_ATTR_SHOW:
    case PANGO_ATTR_INSERT_HYPHENS:
    case PANGO_ATTR_LINE_HEIGHT:
    case PANGO_ATTR_ABSOLUTE_LINE_HEIGHT:
    case PANGO_ATTR_WORD:
    case PANGO_ATTR_SENTENCE:
    case PANGO_ATTR_FONT_SCALE:
    case PANGO_ATTR_TEXT_TRANSFORM:
      return true;
    default:
      return false;
  }
}

// Pango adds up advances in int; kept here in 32 bits the same way, wrapping where it would
// (a line wider than two million points), without the undefined overflow of signed ints.
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

}  // namespace

std::shared_ptr<const GlyphRuns> GlyphRuns::fromLayout(PangoLayout* layout) {
  std::shared_ptr<GlyphRuns> out(new GlyphRuns);
  auto fontIndex = [&out](cairo_scaled_font_t* font) {
    auto it = std::find(out->fonts_.begin(), out->fonts_.end(), font);
    if (it != out->fonts_.end()) return static_cast<uint32_t>(it - out->fonts_.begin());
    out->fonts_.push_back(cairo_scaled_font_reference(font));
    return static_cast<uint32_t>(out->fonts_.size() - 1);
  };
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  bool drawable = true;
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    Line line{logical.x, logical.y, logical.height, pango_layout_iter_get_baseline(it),
              static_cast<uint32_t>(out->runs_.size()), 0};
    const PangoLayoutLine* layoutLine = pango_layout_iter_get_line_readonly(it);
    // As Pango's renderer walks a line: each run starts where the previous one's advances end,
    // moved by its own start and end offsets, its baseline moved by its own offset.
    int32_t xOff = 0;
    for (GSList* l = layoutLine->runs; l && drawable; l = l->next) {
      const auto* run = static_cast<const PangoGlyphItem*>(l->data);
      const PangoAnalysis& analysis = run->item->analysis;
      if (analysis.flags & PANGO_ANALYSIS_FLAG_CENTERED_BASELINE) drawable = false;
      for (GSList* a = analysis.extra_attrs; a && drawable; a = a->next)
        drawable = onlyShapes(static_cast<const PangoAttribute*>(a->data));
      if (!drawable || !analysis.font || !PANGO_IS_CAIRO_FONT(analysis.font)) {
        drawable = false;
        break;
      }
      cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(analysis.font));
      if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
        drawable = false;  // Pango would draw every glyph of the run as a box
        break;
      }
      xOff = add(xOff, run->start_x_offset);
      Run r{fontIndex(font), xOff, -run->y_offset, static_cast<uint32_t>(out->glyphs_.size()), 0};
      int32_t position = 0;
      for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& gi = run->glyphs->glyphs[i];
        if (gi.glyph != PANGO_GLYPH_EMPTY) {
          if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
            drawable = false;
            break;
          }
          out->glyphs_.push_back({gi.glyph, add(position, gi.geometry.x_offset), gi.geometry.y_offset});
        }
        position = add(position, gi.geometry.width);
      }
      r.end = static_cast<uint32_t>(out->glyphs_.size());
      if (r.end > r.begin) out->runs_.push_back(r);
      xOff = add(add(xOff, position), run->end_x_offset);
    }
    line.end = static_cast<uint32_t>(out->runs_.size());
    out->lines_.push_back(line);
  } while (drawable && pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  if (!drawable) return nullptr;
  out->lines_.shrink_to_fit();
  out->runs_.shrink_to_fit();
  out->glyphs_.shrink_to_fit();
  return out;
}

GlyphRuns::~GlyphRuns() {
  for (cairo_scaled_font_t* font : fonts_) cairo_scaled_font_destroy(font);
}

size_t GlyphRuns::bytes() const {
  return sizeof(*this) + lines_.capacity() * sizeof(Line) + runs_.capacity() * sizeof(Run) +
         glyphs_.capacity() * sizeof(Glyph) + fonts_.capacity() * sizeof(cairo_scaled_font_t*);
}

void GlyphRuns::draw(cairo_t* cr, double x, double y, int shiftUnits, double clipTop, double clipBottom) const {
  // One buffer per thread, grown to the longest run drawn on it.
  thread_local std::vector<cairo_glyph_t> buffer;
  for (const Line& line : lines_) {
    const double top = y + static_cast<double>(line.y) / PANGO_SCALE;
    const double bottom = top + static_cast<double>(line.height) / PANGO_SCALE;
    if (top > clipBottom) break;
    if (bottom < clipTop) continue;
    // Pango's renderer starts from the current point as Cairo gives it back (rounded to Cairo's
    // fixed point in device space), so the line's origin goes through the same round trip.
    cairo_move_to(cr, x + static_cast<double>(line.x + shiftUnits) / PANGO_SCALE,
                  y + static_cast<double>(line.baseline) / PANGO_SCALE);
    double originX = 0, originY = 0;
    cairo_get_current_point(cr, &originX, &originY);
    for (uint32_t r = line.begin; r < line.end; ++r) {
      const Run& run = runs_[r];
      const double baseX = originX + static_cast<double>(run.x) / PANGO_SCALE;
      const double baseY = originY + static_cast<double>(run.y) / PANGO_SCALE;
      buffer.resize(run.end - run.begin);
      for (uint32_t g = run.begin; g < run.end; ++g) {
        const Glyph& glyph = glyphs_[g];
        cairo_glyph_t& out = buffer[g - run.begin];
        out.index = glyph.index;
        out.x = baseX + static_cast<double>(glyph.x) / PANGO_SCALE;
        out.y = glyph.y == 0 ? baseY : baseY + static_cast<double>(glyph.y) / PANGO_SCALE;
      }
      cairo_set_scaled_font(cr, fonts_[run.font]);
      cairo_show_glyphs(cr, buffer.data(), static_cast<int>(buffer.size()));
    }
  }
}

}  // namespace ui
