#include "ui/render/Renderer.h"

#include "ui/render/Drawing.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <numbers>
#include <system_error>
#include <utility>
#include <vector>

#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/Button.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Label.h"
#include "ui/controls/Switch.h"
#include "ui/controls/TextView.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/table/TableViewCell.h"

namespace ui::render {

// --- Surface ---

Surface Surface::create(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  // Cairo reports a failed allocation through an error surface rather than null, so callers must
  // still test the result.
  return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

Surface::~Surface() {
  if (surface_) cairo_surface_destroy(surface_);
}

Surface::Surface(const Surface& other) : surface_(other.surface_ ? cairo_surface_reference(other.surface_) : nullptr) {}

Surface& Surface::operator=(const Surface& other) {
  if (this != &other) {
    // The new reference is taken before the old one is dropped; the old surface is released when
    // the temporary goes out of scope.
    Surface copy(other);
    std::swap(surface_, copy.surface_);
  }
  return *this;
}

Surface::Surface(Surface&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this != &other) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = std::exchange(other.surface_, nullptr);
  }
  return *this;
}

// A null test alone would accept Cairo's non-null error surfaces, such as the one it returns for
// an unreadable PNG.
bool Surface::valid() const { return surface_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }

int Surface::width() const { return valid() ? cairo_image_surface_get_width(surface_) : 0; }
int Surface::height() const { return valid() ? cairo_image_surface_get_height(surface_) : 0; }

uint32_t Surface::pixel(int x, int y) const {
  if (!valid() || x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  // Pending drawing must reach the image memory before it is read directly.
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  // Rows are stride bytes apart, which may exceed four times the width, so y steps in bytes and x
  // in 32-bit words after the cast. The widening to ptrdiff_t keeps the product from overflowing
  // int on large images.
  return reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x];
}

Color Surface::colorAt(int x, int y) const {
  const uint32_t p = pixel(x, y);
  const double a = ((p >> 24) & 0xff) / 255.0;
  if (a <= 0) return Color::clear();
  // Divides the stored channel by alpha to undo premultiplication: in 0x80800000 both alpha and
  // red are 128/255, so red comes back as 1. The min holds back rounding that would exceed 1.
  auto channel = [&](int shift) { return std::min(1.0, ((p >> shift) & 0xff) / 255.0 / a); };
  return Color::rgba(channel(16), channel(8), channel(0), a);
}

Surface Surface::clone() const {
  if (!valid()) return {};
  Surface copy = create(width(), height());
  cairo_t* cr = cairo_create(copy.get());
  // SOURCE copies colour and alpha as they are instead of blending them over the target.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

// --- Drawing ---

namespace {

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

Color mix(const Color& a, const Color& b, double t) {
  return Color::rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

void roundedRect(cairo_t* cr, const Rect& r, double radius) {
  // Limits the radius to half the shorter side, so a radius of 100 on a rectangle 30 high gives
  // round ends of 15. A negative radius becomes 0. The rectangle must not have a negative size, as
  // std::clamp needs its upper bound at or above the lower one.
  radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (radius <= 0) {
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    return;
  }
  const double pi = std::numbers::pi;
  // Without a new sub-path the first arc would be joined by a line to any current point. The arcs
  // run clockwise from the top right, and Cairo adds the straight edges between them.
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -pi / 2, 0);
  cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, pi / 2);
  cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, pi / 2, pi);
  cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

}  // namespace

// A button's background is per state, and a selected or highlighted row shows the platform's grey
// selection background in place of its own.
std::optional<Color> detail::backgroundOf(const View& view) {
  if (auto* button = dynamic_cast<const Button*>(&view)) {
    if (auto color = button->currentBackgroundColor()) return color;
  } else if (auto* cell = dynamic_cast<const TableViewCell*>(&view)) {
    if (cell->selectionStyle() == CellSelectionStyle::default_ && (cell->isSelected() || cell->isHighlighted())) {
      return Color::white(0.85);
    }
  }
  return view.backgroundColor();
}

namespace {

// The platform's switch: a pill-shaped track at its standard size, green when on, a light grey
// outline when off, and a white knob that slides between the ends.
void drawSwitch(cairo_t* cr, const Switch& control, const Rect& rect, double time) {
  const Size size = Switch::kStandardSize;
  const Rect track{rect.x(), rect.y(), size.width, size.height};
  // 0 is off and 1 is on, with values between during a slide; this one number drives the fill
  // colour, the fading outline and the knob's position.
  const double p = std::clamp(control.thumbPosition(time), 0.0, 1.0);
  const Color onColor = control.onTintColor().value_or(Color::rgba(0.298, 0.851, 0.392));
  const Color offFill = Color::white(0.91);
  const Color offBorder = Color::white(0.80);

  roundedRect(cr, track, size.height / 2);
  setColor(cr, mix(offFill, onColor, p));
  cairo_fill(cr);
  if (p < 1) {
    // Inset by half the 1.5 line width, so the outline stays inside the track.
    roundedRect(cr, track.inset(0.75, 0.75), size.height / 2 - 0.75);
    setColor(cr, offBorder.withAlpha(1 - p));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }

  const double inset = 2;
  const double knob = size.height - 2 * inset;
  // The knob's centre travels the track's width minus its height: on a 50 by 30 track it goes from
  // 15 to 35, leaving the 2 point inset at both ends.
  const double cx = track.x() + inset + knob / 2 + p * (size.width - size.height);
  const double cy = track.y() + size.height / 2;
  const double pi = std::numbers::pi;
  // A soft shadow under the knob, then the knob with a faint rim so it shows on white.
  cairo_arc(cr, cx, cy + 1, knob / 2 + 0.5, 0, 2 * pi);
  setColor(cr, Color::black().withAlpha(0.12));
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, knob / 2, 0, 2 * pi);
  setColor(cr, control.thumbTintColor().value_or(Color::white()));
  // Keeps the circle's path so that the rim can be stroked along it.
  cairo_fill_preserve(cr);
  setColor(cr, Color::black().withAlpha(0.08));
  cairo_set_line_width(cr, 0.5);
  cairo_stroke(cr);
}

// Twelve spokes round the centre, the leading one solid and the ones behind it fading.
void drawSpinner(cairo_t* cr, const ActivityIndicator& spinner, const Rect& rect, double time) {
  const Size natural = spinner.intrinsicContentSize();
  // The spinner shrinks to fit a small rectangle but does not grow beyond its natural width.
  const double diameter = std::min({natural.width, rect.width(), rect.height()});
  if (diameter <= 0) return;
  const double outer = diameter / 2;
  const double inner = outer * 0.45;
  const double pi = std::numbers::pi;
  const int steps = ActivityIndicator::kSteps;
  const double step = 2 * pi / steps;
  const double lead = spinner.angleAt(time) - pi / 2;  // the leading spoke starts at twelve o'clock

  cairo_save(cr);
  cairo_translate(cr, rect.midX(), rect.midY());
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, std::max(1.0, diameter * 0.09));
  const Color color = spinner.color();
  for (int k = 0; k < steps; ++k) {
    // Angles grow clockwise because y points down, so subtracting puts the later, fainter spokes
    // behind the leading one.
    const double angle = lead - k * step;
    // Falls evenly from 1 for the leading spoke to 0.25 for the last.
    const double fade = 1.0 - 0.75 * k / (steps - 1);
    cairo_move_to(cr, std::cos(angle) * inner, std::sin(angle) * inner);
    cairo_line_to(cr, std::cos(angle) * (outer - 1), std::sin(angle) * (outer - 1));
    setColor(cr, color.withAlpha(color.a * fade));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void drawOwnContent(cairo_t* cr, const View& view, const Rect& rect, double time) {
  if (auto* label = dynamic_cast<const Label*>(&view)) {
    label->drawText(cr, rect);
  } else if (auto* imageView = dynamic_cast<const ImageView*>(&view)) {
    imageView->drawImage(cr, rect, time);
  } else if (auto* control = dynamic_cast<const Switch*>(&view)) {
    drawSwitch(cr, *control, rect, time);
  } else if (auto* spinner = dynamic_cast<const ActivityIndicator*>(&view)) {
    drawSpinner(cr, *spinner, rect, time);
  } else if (auto* textView = dynamic_cast<const TextView*>(&view)) {
    textView->drawText(cr, rect);
  }
  // Separate from the chain above, so a view of one of those classes can also draw content of its
  // own on top. The save and restore keep its context changes away from the subviews.
  if (view.drawsContent()) {
    cairo_save(cr);
    view.drawContent(cr, rect, time);
    cairo_restore(cr);
  }
}

// A rounded clip (a view that clips to its bounds with rounded corners) is applied only where
// it cuts something: drawn under a path, every fill, glyph run and group beneath it goes through
// a mask, which costs several times a plain rectangular clip. Its view clips to its rectangle
// (which it lies in, on whole pixels); each drawing step below it that reaches a pixel the
// corners cut is drawn under the rounded clip as well. Whether a step is cut is
// told from its view's place alone (never from the damaged region), so a frame drawn in part
// makes the same choices as a whole redraw.
struct RoundedClip {
  cairo_matrix_t matrix;  // user space of the clipping view
  Rect local;
  double radius;
  // The device pixels where the rounded outline and the rectangle clip the same way: inside the
  // band between the top and bottom corners, or between the left and right ones.
  cairo_rectangle_int_t tall, wide;
};

struct RoundedClips {
  std::vector<RoundedClip> pending;
};

Rect unite(const Rect& a, const Rect& b) {
  const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
  const double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

cairo_rectangle_int_t devicePixels(cairo_t* cr, const Rect& r, bool interior) {
  double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  if (interior) {
    const int a = static_cast<int>(std::ceil(x0 - 1e-6)), b = static_cast<int>(std::ceil(y0 - 1e-6));
    const int c = static_cast<int>(std::floor(x1 + 1e-6)), d = static_cast<int>(std::floor(y1 + 1e-6));
    return {a, b, std::max(0, c - a), std::max(0, d - b)};
  }
  const int a = static_cast<int>(std::floor(x0 + 1e-6)), b = static_cast<int>(std::floor(y0 + 1e-6));
  const int c = static_cast<int>(std::ceil(x1 - 1e-6)), d = static_cast<int>(std::ceil(y1 - 1e-6));
  return {a, b, c - a, d - b};
}

bool within(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
}

// Whether the current transformation only scales and moves (rounded clips are put off only then).
bool axisAligned(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return m.xy == 0 && m.yx == 0;
}

RoundedClip roundedClipOf(cairo_t* cr, const Rect& local, double radius) {
  const double round = std::clamp(radius, 0.0, std::min(local.width(), local.height()) / 2);
  RoundedClip c;
  cairo_get_matrix(cr, &c.matrix);
  c.local = local;
  c.radius = radius;
  c.tall = devicePixels(cr, Rect{local.x(), local.y() + round, local.width(), local.height() - 2 * round}, true);
  c.wide = devicePixels(cr, Rect{local.x() + round, local.y(), local.width() - 2 * round, local.height()}, true);
  return c;
}

void addRoundedPath(cairo_t* cr, const RoundedClip& c) {
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  cairo_set_matrix(cr, &c.matrix);
  roundedRect(cr, c.local, c.radius);
  cairo_set_matrix(cr, &saved);
}

// Clips to the device pixels of `region` (whole pixels: no mask).
void clipToRegion(cairo_t* cr, const cairo_region_t* region) {
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  cairo_identity_matrix(cr);
  for (int k = 0, n = cairo_region_num_rectangles(region); k < n; ++k) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, k, &r);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
  cairo_set_matrix(cr, &saved);
  cairo_clip(cr);
}

// Paints the current source (a group) under the rounded clip `c` in two parts: on the pixels
// the outline covers whole under a clip of whole pixels, on the others (its corners and its
// edges between pixels) under the outline. Each pixel is painted once, as under the outline.
void paintSplitByOutline(cairo_t* cr, const RoundedClip& c, double alpha) {
  cairo_region_t* inside = cairo_region_create_rectangle(&c.tall);
  cairo_region_union_rectangle(inside, &c.wide);
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  cairo_set_matrix(cr, &c.matrix);
  const cairo_rectangle_int_t outer = devicePixels(cr, c.local, false);
  cairo_set_matrix(cr, &saved);
  cairo_region_t* rim = cairo_region_create_rectangle(&outer);
  cairo_region_subtract(rim, inside);
  if (!cairo_region_is_empty(rim)) {
    cairo_save(cr);
    clipToRegion(cr, rim);
    addRoundedPath(cr, c);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
  }
  if (!cairo_region_is_empty(inside)) {
    cairo_save(cr);
    clipToRegion(cr, inside);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
  }
  cairo_region_destroy(rim);
  cairo_region_destroy(inside);
}

// Draws a step that draws within `area` (user space; none: anywhere) under the pending rounded
// clips that could cut it.
template <class Draw>
void drawStep(cairo_t* cr, const RoundedClips* clips, const std::optional<Rect>& area, Draw&& draw) {
  if (!clips || clips->pending.empty()) return draw();
  std::optional<cairo_rectangle_int_t> px;
  if (area) px = devicePixels(cr, *area, false);
  if (px && (px->width <= 0 || px->height <= 0)) return draw();
  std::vector<const RoundedClip*> cutting;
  for (const auto& c : clips->pending)
    if (!px || !(within(*px, c.tall) || within(*px, c.wide))) cutting.push_back(&c);
  if (cutting.empty()) return draw();
  cairo_save(cr);
  for (const RoundedClip* c : cutting) {
    addRoundedPath(cr, *c);
    cairo_clip(cr);
  }
  draw();
  cairo_restore(cr);
}

// Everything a subtree may draw, in its view's user space (its superview's content coordinates
// for the view itself), hidden views included; clipped by the views that clip.
Rect subtreeBounds(const View& view, double time) {
  const Rect frame = view.presentationFrame(time);
  Rect bounds = frame;
  if (dynamic_cast<const Switch*>(&view)) bounds = unite(bounds, Rect{frame.origin, Switch::kStandardSize}.inset(-2, -2));
  if (view.clipsToBounds()) return bounds;
  const Point origin = view.presentationBounds(time).origin;
  for (const auto& subview : view.subviews()) {
    if (!subview) continue;
    const Rect inner = subtreeBounds(*subview, time);
    bounds = unite(bounds, inner.offset(frame.x() - origin.x, frame.y() - origin.y));
  }
  return bounds;
}

// The key of a group pushed now; none when the clip is not a set of rectangles.
std::optional<detail::GroupKey> groupKeyOf(cairo_t* cr, const RoundedClips* rounded) {
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  if (list->status != CAIRO_STATUS_SUCCESS) {
    cairo_rectangle_list_destroy(list);
    return std::nullopt;
  }
  detail::GroupKey key;
  cairo_get_matrix(cr, &key.matrix);
  double dx = 0, dy = 0;
  cairo_surface_get_device_offset(cairo_get_target(cr), &dx, &dy);
  key.context = {dx, dy};
  // The list is in user space: taken to device space for the comparison.
  for (int k = 0; k < list->num_rectangles; ++k) {
    const cairo_rectangle_t& r = list->rectangles[k];
    double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    key.clip.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  cairo_rectangle_list_destroy(list);
  if (rounded) {
    for (const auto& c : rounded->pending) {
      const cairo_matrix_t& m = c.matrix;
      for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0, c.local.x(), c.local.y(), c.local.width(),
                       c.local.height(), c.radius})
        key.context.push_back(v);
    }
  }
  return key;
}

void drawViewIn(cairo_t* cr, const View& view, double time, bool isRoot, detail::DrawFilter* filter,
                RoundedClips* rounded);

}  // namespace

bool detail::GroupKey::operator==(const GroupKey& other) const {
  const cairo_matrix_t &a = matrix, &b = other.matrix;
  if (a.xx != b.xx || a.yx != b.yx || a.xy != b.xy || a.yy != b.yy || a.x0 != b.x0 || a.y0 != b.y0) return false;
  if (clip.size() != other.clip.size() || context != other.context) return false;
  for (size_t k = 0; k < clip.size(); ++k) {
    const auto &p = clip[k], &q = other.clip[k];
    if (p.x != q.x || p.y != q.y || p.width != q.width || p.height != q.height) return false;
  }
  return true;
}

void detail::drawView(cairo_t* cr, const View& view, double time, bool isRoot, DrawFilter* filter) {
  RoundedClips rounded;
  drawViewIn(cr, view, time, isRoot, filter, &rounded);
}

namespace {

void drawViewIn(cairo_t* cr, const View& view, double time, bool isRoot, detail::DrawFilter* filter,
                RoundedClips* rounded) {
  if (view.isHidden()) return;
  const double alpha = std::min(1.0, view.presentationAlpha(time));
  if (alpha < 0.01) return;
  if (filter && !filter->enter(view)) return;
  const bool own = !filter || filter->ownShows(view);
  const Rect frame = view.presentationFrame(time);
  const Point origin = view.presentationBounds(time).origin;
  const Rect local{0, 0, frame.width(), frame.height()};
  const double radius = view.cornerRadius();

  cairo_save(cr);
  if (!isRoot) cairo_translate(cr, frame.x(), frame.y());
  const bool group = alpha < 1;
  // Each step drawn under the rounded clips that may cut it (nothing pending: no change).
  const bool anyPending = rounded && !rounded->pending.empty();
  auto step = [&](const std::optional<Rect>& area, auto&& draw) {
    if (!anyPending) return draw();
    drawStep(cr, rounded, area, draw);
  };
  if (group) {
    // The group's image need only hold what the subtree draws, when the walk knows where that is.
    if (auto extent = filter ? filter->groupPixels(view) : std::nullopt) {
      cairo_save(cr);
      cairo_identity_matrix(cr);
      cairo_rectangle(cr, extent->x, extent->y, extent->width, extent->height);
      cairo_restore(cr);
      cairo_clip(cr);
    }
  }
  // A group whose image was kept from an earlier frame is painted from it; one that may be kept
  // is drawn as ever and its image handed to the filter.
  std::optional<detail::GroupKey> key;
  cairo_pattern_t* kept = nullptr;
  if (group && filter && filter->keepsGroup(view)) {
    key = groupKeyOf(cr, rounded);
    if (key) kept = filter->keptGroup(view, *key);
  }
  if (group && !kept) cairo_push_group(cr);
  if (kept) filter->skipSubtree(view);
  if (!kept) {

  // What the view draws itself lies within its bounds (a switch a little beyond).
  const Rect ownArea =
      dynamic_cast<const Switch*>(&view) ? unite(local, Rect{{0, 0}, Switch::kStandardSize}.inset(-2, -2)) : local;
  if (auto background = detail::backgroundOf(view); own && background && background->a > 0 && !local.isEmpty()) {
    const auto visible = filter ? filter->backgroundPixels(view) : std::nullopt;
    if (visible) {
      cairo_save(cr);
      cairo_save(cr);
      cairo_identity_matrix(cr);
      for (const auto& r : *visible) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
      cairo_restore(cr);
      cairo_clip(cr);
    }
    if (!visible || !visible->empty()) {
      step(ownArea, [&] {
        roundedRect(cr, local, radius);
        setColor(cr, *background);
        cairo_fill(cr);
      });
    }
    if (visible) cairo_restore(cr);
  }

  const bool clips = view.clipsToBounds();
  if (!(clips && local.isEmpty())) {
    cairo_save(cr);
    const double round = std::clamp(radius, 0.0, std::min(local.width(), local.height()) / 2);
    bool putOff = false;  // the rounded clip waits for the steps it cuts
    if (clips) {
      // Only on whole pixels: a rectangle clip with edges between pixels would cover those edges
      // a little differently together with the curve than the curve does alone.
      putOff = round > 0 && rounded && axisAligned(cr) &&
               [&] {
                 const auto outer = devicePixels(cr, local, false), inner = devicePixels(cr, local, true);
                 return outer.x == inner.x && outer.y == inner.y && outer.width == inner.width &&
                        outer.height == inner.height;
               }();
      if (putOff) {
        cairo_rectangle(cr, 0, 0, local.width(), local.height());
        cairo_clip(cr);
        rounded->pending.push_back(roundedClipOf(cr, local, radius));
      } else {
        roundedRect(cr, local, radius);
        cairo_clip(cr);
      }
    }
    // A rounded clip of this view that was put off counts for its own content too.
    const bool pendingNow = rounded && !rounded->pending.empty();
    cairo_translate(cr, -origin.x, -origin.y);
    const Rect content{origin, frame.size};
    if (own) {
      if (pendingNow) {
        drawStep(cr, rounded, ownArea.offset(origin.x, origin.y), [&] { drawOwnContent(cr, view, content, time); });
      } else {
        drawOwnContent(cr, view, content, time);
      }
    }
    for (const auto& subview : view.subviews()) {
      if (subview) drawViewIn(cr, *subview, time, false, filter, rounded);
    }
    if (putOff) rounded->pending.pop_back();
    cairo_restore(cr);
  }

  const double border = view.borderWidth();
  if (own && border > 0 && view.borderColor().a > 0 && !local.isEmpty()) {
    // The border lies inside the bounds, over the content, as a layer's border does.
    step(ownArea, [&] {
      const double half = std::min(border, std::min(local.width(), local.height()) / 2) / 2;
      roundedRect(cr, local.inset(half, half), radius - half);
      setColor(cr, view.borderColor());
      cairo_set_line_width(cr, 2 * half);
      cairo_stroke(cr);
    });
  }

  }  // !kept

  if (group) {
    if (kept) {
      cairo_set_source(cr, kept);
    } else {
      cairo_pattern_t* image = cairo_pop_group(cr);
      if (key) filter->groupDrawn(view, *key, image);
      cairo_set_source(cr, image);
      cairo_pattern_destroy(image);
    }
    // The group holds what its subtree drew: in the view's own space, its bounds and whatever
    // its subviews draw beyond them.
    std::optional<Rect> area;
    if (anyPending) {
      const Rect whole = subtreeBounds(view, time);
      area = whole.offset(-frame.x(), -frame.y());
    }
    // Under one rounded clip that cuts it, only the group's pixels at the corners and edges go
    // through the outline's mask.
    const RoundedClip* only = nullptr;
    if (anyPending && area && rounded->pending.size() == 1) {
      const auto px = devicePixels(cr, *area, false);
      const RoundedClip& c = rounded->pending.front();
      if (px.width > 0 && px.height > 0 && !within(px, c.tall) && !within(px, c.wide)) only = &c;
    }
    if (only) {
      paintSplitByOutline(cr, *only, alpha);
    } else {
      step(area, [&] { cairo_paint_with_alpha(cr, alpha); });
    }
  }
  cairo_restore(cr);
}

}  // namespace


namespace {
// The small subtraction absorbs floating-point noise: 300.0000000001 gives 300 pixels rather than
// 301, while 300.5 still rounds up to 301.
int pixels(double points, double scale) { return static_cast<int>(std::ceil(points * scale - 1e-6)); }

}  // namespace

Surface renderToSurface(const View& view, const RenderOptions& options) {
  const double scale = options.scale > 0 ? options.scale : 1;
  const Size size = view.bounds().size;
  const int width = pixels(size.width, scale), height = pixels(size.height, scale);
  if (width <= 0 || height <= 0) {
    log::debug("render: {} has no area ({} x {}); nothing drawn", view.className(), size.width, size.height);
    return {};
  }
  Surface surface = Surface::create(width, height);
  if (!surface) return {};
  cairo_t* cr = cairo_create(surface.get());
  if (options.background) {
    setColor(cr, *options.background);
    cairo_paint(cr);
  }
  cairo_scale(cr, scale, scale);
  const double time = options.time.value_or(MainQueue::main().now());
  detail::drawView(cr, view, time, true, nullptr);
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  return surface;
}

bool writePng(const Surface& surface, const std::string& path) {
  if (!surface) {
    log::debug("render: no image to write to {}", path);
    return false;
  }
  const std::filesystem::path file(path);
  if (file.has_parent_path()) {
    std::error_code ec;
    // The error_code overload does not throw. Its result is left unread because a folder that
    // could not be made shows up as a failed write below.
    std::filesystem::create_directories(file.parent_path(), ec);
  }
  const cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    log::debug("render: cannot write {}: {}", path, cairo_status_to_string(status));
    return false;
  }
  return true;
}

Surface readPng(const std::string& path) {
  Surface loaded(cairo_image_surface_create_from_png(path.c_str()));
  if (!loaded) {
    log::debug("render: cannot read {}", path);
    return {};
  }
  if (cairo_image_surface_get_format(loaded.get()) == CAIRO_FORMAT_ARGB32) return loaded;
  // RGB24 and other formats: redraw as ARGB32 so every surface compares alike.
  Surface converted = Surface::create(loaded.width(), loaded.height());
  cairo_t* cr = cairo_create(converted.get());
  // An RGB24 source counts as opaque, so the converted pixels get full alpha.
  cairo_set_source_surface(cr, loaded.get(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(converted.get());
  return converted;
}

bool renderToPng(const View& view, const std::string& path, const RenderOptions& options) {
  return writePng(renderToSurface(view, options), path);
}

}  // namespace ui::render
