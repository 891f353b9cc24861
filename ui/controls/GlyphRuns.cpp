#include "ui/controls/GlyphRuns.h"

#include <pango/pangocairo.h>
#include <pixman.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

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

namespace {

// Cairo's fixed point (24.8), as it turns device coordinates into it: to the nearest 1/256,
// halves to even.
int64_t toFixed(double v) { return static_cast<int64_t>(std::nearbyint(v * 256)); }
int64_t floorPixel(int64_t fixed) { return fixed >= 0 ? fixed / 256 : -((-fixed + 255) / 256); }
int64_t ceilPixel(int64_t fixed) { return -floorPixel(-fixed); }

// A glyph's image for one scaled font, as Cairo composites it: its coverage (A8), where it lies
// from the glyph's position rounded to whole pixels, and the box of its outline (Cairo's fixed
// point, from the glyph's origin) by which Cairo decides whether glyphs overlap.
struct GlyphImage {
  pixman_image_t* image = nullptr;  // null: no ink
  int left = 0, top = 0, width = 0, height = 0;
  int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool coloured = false;  // a glyph with colours of its own: left to Cairo
};

struct GlyphKey {
  cairo_scaled_font_t* font;
  unsigned long index;
  bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    return std::hash<const void*>()(k.font) * 31 + std::hash<unsigned long>()(k.index);
  }
};

// One thread's glyph images, so that threads composite text without sharing a lock. Each font
// is referenced while its glyphs are kept, so that its address names it alone.
class GlyphImages {
 public:
  ~GlyphImages() { clear(); }

  // The image of `index` in `font`, drawn on first use; null when Cairo fails to draw it.
  const GlyphImage* get(cairo_scaled_font_t* font, unsigned long index) {
    auto it = images_.find({font, index});
    if (it != images_.end()) return &it->second;
    if (images_.size() >= kCapacity) clear();
    if (fonts_.insert(font).second) cairo_scaled_font_reference(font);
    GlyphImage image;
    if (!make(font, index, image)) return nullptr;
    return &images_.emplace(GlyphKey{font, index}, image).first->second;
  }

  size_t size() const { return images_.size(); }

 private:
  static constexpr size_t kCapacity = 1 << 16;

  void clear() {
    for (auto& [key, image] : images_)
      if (image.image) pixman_image_unref(image.image);
    images_.clear();
    for (cairo_scaled_font_t* font : fonts_) cairo_scaled_font_destroy(font);
    fonts_.clear();
  }

  // Draws the glyph alone with Cairo at a whole pixel, white on transparent: its coverage is the
  // alpha, and a glyph that does not draw white has colours of its own.
  static bool make(cairo_scaled_font_t* font, unsigned long index, GlyphImage& out) {
    cairo_matrix_t scale;
    cairo_scaled_font_get_scale_matrix(font, &scale);
    cairo_matrix_t fontMatrix;
    cairo_scaled_font_get_font_matrix(font, &fontMatrix);
    cairo_matrix_t ctm;
    cairo_scaled_font_get_ctm(font, &ctm);
    cairo_glyph_t glyph{index, 0, 0};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(font, &glyph, 1, &e);
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return false;
    // The outline's box in device space, as Cairo keeps it: the font-space box through the
    // font's scale.
    if (e.width != 0 && e.height != 0) {
      const double fx1 = e.x_bearing / fontMatrix.xx, fy1 = e.y_bearing / fontMatrix.yy;
      const double fx2 = (e.x_bearing + e.width) / fontMatrix.xx, fy2 = (e.y_bearing + e.height) / fontMatrix.yy;
      out.x1 = toFixed(std::min(fx1 * scale.xx, fx2 * scale.xx));
      out.x2 = toFixed(std::max(fx1 * scale.xx, fx2 * scale.xx));
      out.y1 = toFixed(std::min(fy1 * scale.yy, fy2 * scale.yy));
      out.y2 = toFixed(std::max(fy1 * scale.yy, fy2 * scale.yy));
    }
    const double dx1 = e.x_bearing * ctm.xx, dy1 = e.y_bearing * ctm.yy;
    const double dx2 = (e.x_bearing + e.width) * ctm.xx, dy2 = (e.y_bearing + e.height) * ctm.yy;
    for (int margin = 4; margin <= 256; margin *= 4) {
      const int originX = static_cast<int>(-std::floor(std::min(dx1, dx2))) + margin;
      const int originY = static_cast<int>(-std::floor(std::min(dy1, dy2))) + margin;
      const int w = originX + static_cast<int>(std::ceil(std::max(dx1, dx2))) + margin;
      const int h = originY + static_cast<int>(std::ceil(std::max(dy1, dy2))) + margin;
      if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
      cairo_t* cr = cairo_create(surface);
      cairo_matrix_t at = ctm;
      at.x0 = originX;
      at.y0 = originY;
      cairo_set_matrix(cr, &at);
      cairo_set_scaled_font(cr, font);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_show_glyphs(cr, &glyph, 1);
      const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
      cairo_destroy(cr);
      cairo_surface_flush(surface);
      const unsigned char* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      int left = w, top = h, right = 0, bottom = 0;
      bool coloured = false;
      for (int row = 0; row < h; ++row) {
        const auto* px = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(row) * stride);
        for (int col = 0; col < w; ++col) {
          const uint32_t p = px[col];
          if (!p) continue;
          const uint32_t a = p >> 24;
          coloured = coloured || ((p >> 16) & 0xff) != a || ((p >> 8) & 0xff) != a || (p & 0xff) != a;
          left = std::min(left, col);
          right = std::max(right, col + 1);
          top = std::min(top, row);
          bottom = std::max(bottom, row + 1);
        }
      }
      const bool touchesEdge = right > left && (left == 0 || top == 0 || right == w || bottom == h);
      if (!drawn || touchesEdge) {
        cairo_surface_destroy(surface);
        if (!drawn) return false;
        continue;  // ink reaches the edge: drawn again with more room
      }
      out.coloured = coloured;
      if (right > left) {
        out.left = left - originX;
        out.top = top - originY;
        out.width = right - left;
        out.height = bottom - top;
        out.image = pixman_image_create_bits(PIXMAN_a8, out.width, out.height, nullptr, 0);
        auto* bits = reinterpret_cast<unsigned char*>(pixman_image_get_data(out.image));
        const int bitsStride = pixman_image_get_stride(out.image);
        for (int row = 0; row < out.height; ++row) {
          const auto* px = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(row + top) * stride);
          for (int col = 0; col < out.width; ++col)
            bits[static_cast<ptrdiff_t>(row) * bitsStride + col] = static_cast<unsigned char>(px[col + left] >> 24);
        }
      }
      cairo_surface_destroy(surface);
      return true;
    }
    return false;
  }

  std::unordered_map<GlyphKey, GlyphImage, GlyphKeyHash> images_;
  std::unordered_set<cairo_scaled_font_t*> fonts_;
};

thread_local GlyphImages glyphImages;

// Cairo's rounding of a glyph's position to the whole pixel its image is placed at: to the
// nearest, halves up (not away from zero: a glyph left of a group's origin differs).
int roundPosition(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// A box in Cairo's fixed point.
struct FixedBox {
  int64_t x1, y1, x2, y2;
};

// Whether Cairo's clip holds the point (fx, fy) of the target (fixed point); (tx, ty) and the
// scales turn user space into the target's pixels.
bool inClip(cairo_t* cr, double xx, double yy, double tx, double ty, int64_t fx, int64_t fy) {
  return cairo_in_clip(cr, (static_cast<double>(fx) / 256 - tx) / xx, (static_cast<double>(fy) / 256 - ty) / yy) != 0;
}

enum class ClipShape { box, convex };

// The box Cairo clips to, in fixed point, when its clip is one box: its edges found between the
// whole pixels of its extents by asking Cairo which points the clip holds (along the lines
// through its middle), its corners checked. A clip whose corners are left out (a rounded one) is
// taken as convex, within that box; so is one whose edges are not found so (within its
// extents). The clips views set are boxes, rounded rectangles and regions of whole pixels.
ClipShape findClipBox(cairo_t* cr, double xx, double yy, double tx, double ty, const FixedBox& within,
                      FixedBox& out) {
  auto in = [&](int64_t fx, int64_t fy) { return inClip(cr, xx, yy, tx, ty, fx, fy); };
  double ux1 = 0, uy1 = 0, ux2 = 0, uy2 = 0;
  cairo_clip_extents(cr, &ux1, &uy1, &ux2, &uy2);
  const int64_t ex1 = std::llround(ux1 * xx + tx), ey1 = std::llround(uy1 * yy + ty);
  const int64_t ex2 = std::llround(ux2 * xx + tx), ey2 = std::llround(uy2 * yy + ty);
  if (ex2 <= ex1 || ey2 <= ey1 || within.x2 <= ex1 * 256 || within.x1 >= ex2 * 256 || within.y2 <= ey1 * 256 ||
      within.y1 >= ey2 * 256) {
    out = {0, 0, 0, 0};  // all clipped, or the text outside it
    return ClipShape::box;
  }
  const int64_t midX = (ex1 + ex2) * 128, midY = (ey1 + ey2) * 128;
  // The first point in, from the pixel's start, and the last, to its end; a clip's extents end
  // before a point on their far edge, so an edge a point short of it is taken as on it.
  auto first = [&](int64_t from, auto&& in) {
    int64_t lo = from, hi = from + 255;
    if (!in(hi)) return INT64_MIN;
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (in(mid)) hi = mid; else lo = mid + 1;
    }
    return lo;
  };
  auto last = [&](int64_t to, auto&& in) {
    int64_t lo = to - 255, hi = to - 1;
    if (!in(lo)) return INT64_MIN;
    if (in(hi)) return to;
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo + 1) / 2;
      if (in(mid)) lo = mid; else hi = mid - 1;
    }
    return lo;
  };
  const int64_t x1 = first(ex1 * 256, [&](int64_t f) { return in(f, midY); });
  const int64_t x2 = last(ex2 * 256, [&](int64_t f) { return in(f, midY); });
  const int64_t y1 = first(ey1 * 256, [&](int64_t f) { return in(midX, f); });
  const int64_t y2 = last(ey2 * 256, [&](int64_t f) { return in(midX, f); });
  if (x1 == INT64_MIN || x2 == INT64_MIN || y1 == INT64_MIN || y2 == INT64_MIN) {
    out = {ex1 * 256, ey1 * 256, ex2 * 256, ey2 * 256};  // narrower than its extents in the middle
    return ClipShape::convex;
  }
  const int64_t cx2 = std::min(x2, ex2 * 256 - 1), cy2 = std::min(y2, ey2 * 256 - 1);
  out = {x1, y1, x2, y2};
  return in(x1, y1) && in(cx2, y1) && in(x1, cy2) && in(cx2, cy2) ? ClipShape::box : ClipShape::convex;
}

// A glyph placed in the target: its image and its rounded position.
struct Placed {
  const GlyphImage* image;
  int x, y;
};

// Cairo's 16-bit colour channel from a double in [0, 1].
uint16_t colourShort(double d) { return static_cast<uint16_t>(d * 65535.0 + 0.5); }

}  // namespace

template <class Visit>
bool GlyphRuns::forEachLineIn(cairo_t* cr, double x, double y, int shiftUnits, double clipTop, double clipBottom,
                              Visit&& visit) const {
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
    if (!visit(line, originX, originY)) return false;
  }
  return true;
}

bool GlyphRuns::composite(cairo_t* cr, double x, double y, int shiftUnits, const cairo_rectangle_t* clips,
                          int clipCount, Drawn& why) const {
  why = Drawn::byCairo;
  if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
  cairo_pattern_t* source = cairo_get_source(cr);
  double red = 0, green = 0, blue = 0, alpha = 0;
  if (cairo_pattern_get_type(source) != CAIRO_PATTERN_TYPE_SOLID ||
      cairo_pattern_get_rgba(source, &red, &green, &blue, &alpha) != CAIRO_STATUS_SUCCESS)
    return false;
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  double deviceScaleX = 0, deviceScaleY = 0, offsetX = 0, offsetY = 0;
  cairo_surface_get_device_scale(target, &deviceScaleX, &deviceScaleY);
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  if (deviceScaleX != 1 || deviceScaleY != 1 || offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY) ||
      std::fabs(offsetX) > 1e6 || std::fabs(offsetY) > 1e6)
    return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return false;
  const int surfaceWidth = cairo_image_surface_get_width(target), surfaceHeight = cairo_image_surface_get_height(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  if (!data || surfaceWidth <= 0 || surfaceHeight <= 0) return false;

  // The text's own clips as Cairo makes them: each rectangle's corner turned to device space and
  // to fixed point, its size likewise, the boxes intersected.
  FixedBox box{INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX};
  for (int i = 0; i < clipCount; ++i) {
    const cairo_rectangle_t& c = clips[i];
    if (!(c.width > 0) || !(c.height > 0)) {
      box = {0, 0, 0, 0};
      break;
    }
    const int64_t x1 = toFixed(c.x * m.xx + m.x0 + offsetX), y1 = toFixed(c.y * m.yy + m.y0 + offsetY);
    const int64_t x2 = x1 + toFixed(c.width * m.xx), y2 = y1 + toFixed(c.height * m.yy);
    box = {std::max(box.x1, x1), std::max(box.y1, y1), std::min(box.x2, x2), std::min(box.y2, y2)};
  }
  // The pixels the box reaches into.
  const int64_t reachX1 = floorPixel(box.x1), reachY1 = floorPixel(box.y1), reachX2 = ceilPixel(box.x2),
                reachY2 = ceilPixel(box.y2);
  if (reachX2 <= reachX1 || reachY2 <= reachY1 || reachX1 < -(1 << 23) || reachX2 > (1 << 23) ||
      reachY1 < -(1 << 23) || reachY2 > (1 << 23)) {
    why = Drawn::composited;  // nothing to draw
    return true;
  }

  // The clip the caller set, as boxes in fixed point. Cairo gives it as rectangles when it is
  // whole pixels; a single box with edges between pixels (a view clipping to its bounds) is
  // found by asking Cairo which points it holds.
  thread_local std::vector<FixedBox> outer;
  outer.clear();
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, static_cast<double>(reachX1) - offsetX, static_cast<double>(reachY1) - offsetY,
                  static_cast<double>(reachX2 - reachX1), static_cast<double>(reachY2 - reachY1));
  cairo_clip(cr);
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  cairo_restore(cr);
  const bool listed = list->status == CAIRO_STATUS_SUCCESS;
  for (int i = 0; listed && i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& r = list->rectangles[i];
    const double x1 = r.x + offsetX, y1 = r.y + offsetY, x2 = x1 + r.width, y2 = y1 + r.height;
    outer.push_back({toFixed(x1), toFixed(y1), toFixed(x2), toFixed(y2)});
  }
  cairo_rectangle_list_destroy(list);
  const double tx = m.x0 + offsetX, ty = m.y0 + offsetY;
  // A convex clip that is not a box (rounded): Cairo composites through a mask of its coverage,
  // whole where a pixel is wholly within it, so glyphs are drawn only where their ink is.
  bool convex = false;
  if (!listed) {
    FixedBox found{};
    convex = findClipBox(cr, m.xx, m.yy, tx, ty, box, found) == ClipShape::convex;
    outer.push_back(found);
  }
  // Cairo's clip: the caller's boxes cut by the text's. It is a region (whole pixels) when all
  // their edges are whole pixels.
  int32_t extX1 = INT32_MAX, extY1 = INT32_MAX, extX2 = INT32_MIN, extY2 = INT32_MIN;
  bool region = true;
  thread_local std::vector<pixman_box32_t> full;    // the pixels the clip covers whole
  thread_local std::vector<pixman_box32_t> strips;  // the pixels its edges between pixels cross
  thread_local std::vector<FixedBox> boxes;
  full.clear();
  strips.clear();
  boxes.clear();
  for (const FixedBox& r : outer) {
    const int64_t x1 = std::max(r.x1, box.x1), y1 = std::max(r.y1, box.y1);
    const int64_t x2 = std::min(r.x2, box.x2), y2 = std::min(r.y2, box.y2);
    if (x2 <= x1 || y2 <= y1) continue;
    boxes.push_back({x1, y1, x2, y2});
    region = region && x1 % 256 == 0 && y1 % 256 == 0 && x2 % 256 == 0 && y2 % 256 == 0;
    const auto px1 = static_cast<int32_t>(floorPixel(x1)), py1 = static_cast<int32_t>(floorPixel(y1));
    const auto px2 = static_cast<int32_t>(ceilPixel(x2)), py2 = static_cast<int32_t>(ceilPixel(y2));
    extX1 = std::min(extX1, px1);
    extY1 = std::min(extY1, py1);
    extX2 = std::max(extX2, px2);
    extY2 = std::max(extY2, py2);
    const auto fx1 = static_cast<int32_t>(ceilPixel(x1)), fy1 = static_cast<int32_t>(ceilPixel(y1));
    const auto fx2 = static_cast<int32_t>(floorPixel(x2)), fy2 = static_cast<int32_t>(floorPixel(y2));
    if (fx2 > fx1 && fy2 > fy1) full.push_back({fx1, fy1, fx2, fy2});
    if (x1 % 256) strips.push_back({px1, py1, px1 + 1, py2});
    if (x2 % 256) strips.push_back({px2 - 1, py1, px2, py2});
    if (y1 % 256) strips.push_back({px1, py1, px2, py1 + 1});
    if (y2 % 256) strips.push_back({px1, py2 - 1, px2, py2});
  }
  extX1 = std::max(extX1, 0);
  extY1 = std::max(extY1, 0);
  extX2 = std::min(extX2, surfaceWidth);
  extY2 = std::min(extY2, surfaceHeight);
  if (extX2 <= extX1 || extY2 <= extY1) {
    why = Drawn::composited;  // all clipped
    return true;
  }
  // Pixels the clip covers in part: a glyph with ink there is left to Cairo.
  auto inPart = [&](const Placed& p) {
    if (!p.image->image) return false;
    const int32_t gx1 = p.x + p.image->left, gy1 = p.y + p.image->top;
    const int32_t gx2 = gx1 + p.image->width, gy2 = gy1 + p.image->height;
    for (const pixman_box32_t& s : strips)
      if (gx1 < s.x2 && s.x1 < gx2 && gy1 < s.y2 && s.y1 < gy2) return true;
    return false;
  };

  // Gathered first, drawn once all are known to be exact: one list of glyphs per run, as Cairo
  // composites a run (one cairo_show_glyphs) at a time.
  thread_local std::vector<Placed> placed;
  thread_local std::vector<std::pair<uint32_t, bool>> runEnds;  // end in `placed`, whether Cairo masks it
  // Whether the ink of the glyphs placed from `first` on lies in pixels wholly within a convex
  // clip: their box's corners within it, or else each glyph's.
  auto cornersIn = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return inClip(cr, m.xx, m.yy, tx, ty, int64_t{x1} * 256, int64_t{y1} * 256) &&
           inClip(cr, m.xx, m.yy, tx, ty, int64_t{x2} * 256, int64_t{y1} * 256) &&
           inClip(cr, m.xx, m.yy, tx, ty, int64_t{x1} * 256, int64_t{y2} * 256) &&
           inClip(cr, m.xx, m.yy, tx, ty, int64_t{x2} * 256, int64_t{y2} * 256);
  };
  auto inkWithin = [&](size_t first) {
    int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
    for (size_t i = first; i < placed.size(); ++i) {
      const Placed& p = placed[i];
      if (!p.image->image) continue;
      x1 = std::min(x1, p.x + p.image->left);
      y1 = std::min(y1, p.y + p.image->top);
      x2 = std::max(x2, p.x + p.image->left + p.image->width);
      y2 = std::max(y2, p.y + p.image->top + p.image->height);
    }
    if (x2 <= x1 || cornersIn(x1, y1, x2, y2)) return true;
    for (size_t i = first; i < placed.size(); ++i) {
      const Placed& p = placed[i];
      if (!p.image->image) continue;
      const int32_t gx = p.x + p.image->left, gy = p.y + p.image->top;
      // Wholly outside the clip's box: no ink drawn there.
      if (gx + p.image->width <= extX1 || gx >= extX2 || gy + p.image->height <= extY1 || gy >= extY2) continue;
      if (!cornersIn(gx, gy, gx + p.image->width, gy + p.image->height)) return false;
    }
    return true;
  };

  // The lines that reach into the clip's extents, as cairo_clip_extents gives them.
  double clipLeft = extX1 - offsetX, clipTop = extY1 - offsetY, clipRight = extX2 - offsetX, clipBottom = extY2 - offsetY;
  cairo_device_to_user(cr, &clipLeft, &clipTop);
  cairo_device_to_user(cr, &clipRight, &clipBottom);

  placed.clear();
  runEnds.clear();
  const bool walked = forEachLineIn(cr, x, y, shiftUnits, clipTop, clipBottom, [&](const Line& line, double originX,
                                                                                     double originY) {
    for (uint32_t r = line.begin; r < line.end; ++r) {
      const Run& run = runs_[r];
      cairo_set_scaled_font(cr, fonts_[run.font]);
      cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
      if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return false;
      cairo_matrix_t fontMatrix, scale;
      cairo_scaled_font_get_font_matrix(font, &fontMatrix);
      cairo_scaled_font_get_scale_matrix(font, &scale);
      if (fontMatrix.x0 != 0 || fontMatrix.y0 != 0 || fontMatrix.xy != 0 || fontMatrix.yx != 0 || scale.xy != 0 ||
          scale.yx != 0)
        return false;
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_scaled_font_get_font_options(font, options);
      const cairo_antialias_t antialias = cairo_font_options_get_antialias(options);
      cairo_font_options_destroy(options);
      if (antialias != CAIRO_ANTIALIAS_GRAY && antialias != CAIRO_ANTIALIAS_DEFAULT) return false;
      // Cairo leaves out glyphs whose origin is more than ten times the font's size outside the
      // clip's extents.
      const double scale10 = 10 * std::max(std::fabs(scale.xx) + std::fabs(scale.xy), std::fabs(scale.yx) + std::fabs(scale.yy));
      const double keepX1 = extX1 - scale10, keepY1 = extY1 - scale10, keepX2 = extX2 + scale10,
                   keepY2 = extY2 + scale10;
      const double baseX = originX + static_cast<double>(run.x) / PANGO_SCALE;
      const double baseY = originY + static_cast<double>(run.y) / PANGO_SCALE;
      const size_t first = placed.size();
      FixedBox all{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
      bool overlap = false;
      for (uint32_t g = run.begin; g < run.end; ++g) {
        const Glyph& glyph = glyphs_[g];
        const double gx = baseX + static_cast<double>(glyph.x) / PANGO_SCALE;
        const double gy = glyph.y == 0 ? baseY : baseY + static_cast<double>(glyph.y) / PANGO_SCALE;
        const double dx = gx * m.xx + tx, dy = gy * m.yy + ty;
        if (!(keepX1 <= dx && dx <= keepX2 && keepY1 <= dy && dy <= keepY2)) continue;
        const GlyphImage* image = glyphImages.get(font, glyph.index);
        if (!image) return false;
        if (image->coloured) {
          why = Drawn::byCairoColour;
          return false;
        }
        const Placed p{image, roundPosition(dx), roundPosition(dy)};
        if (inPart(p)) {
          why = Drawn::byCairoClip;
          return false;
        }
        // Cairo's test: a glyph's outline box at its rounded position against the box of those
        // before it.
        const int64_t fx = int64_t{p.x} * 256, fy = int64_t{p.y} * 256;
        const int64_t bx1 = fx + image->x1, bx2 = fx + image->x2;
        const int64_t by1 = fy + image->y1, by2 = fy + image->y2;
        if (!overlap && bx1 != bx2 && by1 != by2)
          overlap = bx2 > all.x1 && bx1 < all.x2 && by2 > all.y1 && by1 < all.y2;
        all = {std::min(all.x1, bx1), std::min(all.y1, by1), std::max(all.x2, bx2), std::max(all.y2, by2)};
        placed.push_back(p);
      }
      if (convex && placed.size() > first && !inkWithin(first)) {
        why = Drawn::byCairoClip;
        return false;
      }
      if (placed.size() > first) {
        // Cairo draws straight into the target, masking only glyphs that may overlap, when its
        // clip is whole pixels, or when one of its boxes holds the glyphs' extents (it then
        // clips to those alone); otherwise it adds the glyphs into a mask and composites that.
        bool straight = region && !convex;
        if (!straight && !convex) {
          const int64_t rx1 = std::max<int64_t>(floorPixel(all.x1), extX1), ry1 = std::max<int64_t>(floorPixel(all.y1), extY1);
          const int64_t rx2 = std::min<int64_t>(ceilPixel(all.x2), extX2), ry2 = std::min<int64_t>(ceilPixel(all.y2), extY2);
          for (const FixedBox& b : boxes)
            if (b.x1 <= rx1 * 256 && b.y1 <= ry1 * 256 && b.x2 >= rx2 * 256 && b.y2 >= ry2 * 256) {
              straight = true;
              break;
            }
        }
        runEnds.push_back({static_cast<uint32_t>(placed.size()), overlap || !straight});
      }
    }
    return true;
  });
  if (!walked) return false;
  why = Drawn::composited;
  if (placed.empty() || full.empty()) return true;

  cairo_surface_flush(target);
  const int stride = cairo_image_surface_get_stride(target);
  pixman_image_t* dest =
      pixman_image_create_bits_no_clear(format == CAIRO_FORMAT_ARGB32 ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, surfaceWidth,
                                        surfaceHeight, reinterpret_cast<uint32_t*>(data), stride);
  pixman_region32_t clipRegion;
  pixman_region32_init_rects(&clipRegion, full.data(), static_cast<int>(full.size()));
  pixman_image_set_clip_region32(dest, &clipRegion);
  const pixman_color_t colour{colourShort(red * alpha), colourShort(green * alpha), colourShort(blue * alpha),
                              colourShort(alpha)};
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  int32_t drawnX1 = INT32_MAX, drawnY1 = INT32_MAX, drawnX2 = INT32_MIN, drawnY2 = INT32_MIN;
  uint32_t begin = 0;
  for (const auto& [end, masked] : runEnds) {
    int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
    for (uint32_t i = begin; i < end; ++i) {
      const Placed& p = placed[i];
      if (!p.image->image) continue;
      x1 = std::min(x1, p.x + p.image->left);
      y1 = std::min(y1, p.y + p.image->top);
      x2 = std::max(x2, p.x + p.image->left + p.image->width);
      y2 = std::max(y2, p.y + p.image->top + p.image->height);
    }
    x1 = std::max(x1, extX1);
    y1 = std::max(y1, extY1);
    x2 = std::min(x2, extX2);
    y2 = std::min(y2, extY2);
    if (x2 > x1 && y2 > y1) {
      if (masked) {
        // The glyphs added up in a mask of their extents, then composited once, as Cairo does
        // where glyphs may overlap or the clip is not whole pixels.
        pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, x2 - x1, y2 - y1, nullptr, 0);
        for (uint32_t i = begin; i < end; ++i) {
          const Placed& p = placed[i];
          if (!p.image->image) continue;
          pixman_image_composite32(PIXMAN_OP_ADD, p.image->image, nullptr, mask, 0, 0, 0, 0, p.x + p.image->left - x1,
                                   p.y + p.image->top - y1, p.image->width, p.image->height);
        }
        pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, dest, 0, 0, 0, 0, x1, y1, x2 - x1, y2 - y1);
        pixman_image_unref(mask);
      } else {
        for (uint32_t i = begin; i < end; ++i) {
          const Placed& p = placed[i];
          if (!p.image->image) continue;
          pixman_image_composite32(PIXMAN_OP_OVER, solid, p.image->image, dest, 0, 0, 0, 0, p.x + p.image->left,
                                   p.y + p.image->top, p.image->width, p.image->height);
        }
      }
      drawnX1 = std::min(drawnX1, x1);
      drawnY1 = std::min(drawnY1, y1);
      drawnX2 = std::max(drawnX2, x2);
      drawnY2 = std::max(drawnY2, y2);
    }
    begin = end;
  }
  pixman_image_unref(solid);
  pixman_region32_fini(&clipRegion);
  pixman_image_unref(dest);
  if (drawnX2 > drawnX1)
    cairo_surface_mark_dirty_rectangle(target, drawnX1 - static_cast<int>(offsetX), drawnY1 - static_cast<int>(offsetY),
                                       drawnX2 - drawnX1, drawnY2 - drawnY1);
  return true;
}

void GlyphRuns::showGlyphs(cairo_t* cr, double x, double y, int shiftUnits, double clipTop, double clipBottom) const {
  // One buffer per thread, grown to the longest run drawn on it.
  thread_local std::vector<cairo_glyph_t> buffer;
  forEachLineIn(cr, x, y, shiftUnits, clipTop, clipBottom, [&](const Line& line, double originX, double originY) {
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
    return true;
  });
}

GlyphRuns::Drawn GlyphRuns::draw(cairo_t* cr, double x, double y, int shiftUnits, const cairo_rectangle_t* clips,
                                 int clipCount) const {
  Drawn why = Drawn::composited;
  if (composite(cr, x, y, shiftUnits, clips, clipCount, why)) return why;
  for (int i = 0; i < clipCount; ++i) {
    cairo_rectangle(cr, clips[i].x, clips[i].y, clips[i].width, clips[i].height);
    cairo_clip(cr);
  }
  // Only the lines that reach into the clip are drawn: a tall text on a screen shows a few of
  // its lines, and drawing the others would cost as much as the ones seen.
  double clipTop = 0, clipBottom = 0, unused = 0;
  cairo_clip_extents(cr, &unused, &clipTop, &unused, &clipBottom);
  // Cairo composites glyphs into image surfaces under a process-wide lock of its own (its glyph
  // cache's), taken and let go for every run and around every glyph it has not rendered yet:
  // threads drawing text at once would hand it to each other many times a draw. One lock around
  // a draw's glyphs makes that one wait a draw.
  static std::mutex compositing;
  std::lock_guard drawing(compositing);
  showGlyphs(cr, x, y, shiftUnits, clipTop, clipBottom);
  return why;
}

}  // namespace ui
