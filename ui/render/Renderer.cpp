#include "ui/render/Renderer.h"

#include "ui/render/Drawing.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/Button.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Label.h"
#include "ui/controls/Switch.h"
#include "ui/controls/TextLayout.h"
#include "ui/controls/TextView.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/table/TableViewCell.h"

namespace ui::render {

// --- Surface ---

Surface Surface::create(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

Surface::~Surface() {
  if (surface_) cairo_surface_destroy(surface_);
}

Surface::Surface(const Surface& other) : surface_(other.surface_ ? cairo_surface_reference(other.surface_) : nullptr) {}

Surface& Surface::operator=(const Surface& other) {
  if (this != &other) {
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

bool Surface::valid() const { return surface_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }

int Surface::width() const { return valid() ? cairo_image_surface_get_width(surface_) : 0; }
int Surface::height() const { return valid() ? cairo_image_surface_get_height(surface_) : 0; }

uint32_t Surface::pixel(int x, int y) const {
  if (!valid() || x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  return reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x];
}

Color Surface::colorAt(int x, int y) const {
  const uint32_t p = pixel(x, y);
  const double a = ((p >> 24) & 0xff) / 255.0;
  if (a <= 0) return Color::clear();
  auto channel = [&](int shift) { return std::min(1.0, ((p >> shift) & 0xff) / 255.0 / a); };
  return Color::rgba(channel(16), channel(8), channel(0), a);
}

Surface Surface::clone() const {
  if (!valid()) return {};
  Surface copy = create(width(), height());
  cairo_t* cr = cairo_create(copy.get());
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
  radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (radius <= 0) {
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    return;
  }
  const double pi = std::numbers::pi;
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
  const double p = std::clamp(control.thumbPosition(time), 0.0, 1.0);
  const Color onColor = control.onTintColor().value_or(Color::rgba(0.298, 0.851, 0.392));
  const Color offFill = Color::white(0.91);
  const Color offBorder = Color::white(0.80);

  roundedRect(cr, track, size.height / 2);
  setColor(cr, mix(offFill, onColor, p));
  cairo_fill(cr);
  if (p < 1) {
    roundedRect(cr, track.inset(0.75, 0.75), size.height / 2 - 0.75);
    setColor(cr, offBorder.withAlpha(1 - p));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }

  const double inset = 2;
  const double knob = size.height - 2 * inset;
  const double cx = track.x() + inset + knob / 2 + p * (size.width - size.height);
  const double cy = track.y() + size.height / 2;
  const double pi = std::numbers::pi;
  // A soft shadow under the knob, then the knob with a faint rim so it shows on white.
  cairo_arc(cr, cx, cy + 1, knob / 2 + 0.5, 0, 2 * pi);
  setColor(cr, Color::black().withAlpha(0.12));
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, knob / 2, 0, 2 * pi);
  setColor(cr, control.thumbTintColor().value_or(Color::white()));
  cairo_fill_preserve(cr);
  setColor(cr, Color::black().withAlpha(0.08));
  cairo_set_line_width(cr, 0.5);
  cairo_stroke(cr);
}

// Twelve spokes round the centre, the leading one solid and the ones behind it fading.
void drawSpinner(cairo_t* cr, const ActivityIndicator& spinner, const Rect& rect, double time) {
  const Size natural = spinner.intrinsicContentSize();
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
    const double angle = lead - k * step;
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
  if (view.drawsContent()) {
    cairo_save(cr);
    view.drawContent(cr, rect, time);
    cairo_restore(cr);
  }
}

// Where a rounded clip could be a square one: the clipping view's bounds, its corner radius, and
// its coordinates on the device.
struct SquareTest {
  Rect bounds;
  double radius;
  cairo_matrix_t device;  // from the view's coordinates
  double margin;          // two pixels, in points (kept from the corners)

  // Whether ink in `ink` stays off the pixels that an edge of `clip` cuts, reaching up to
  // `slack` pixels beyond it: there the coverage of the cut pixels is worked out otherwise through
  // a rounded clip than through a square one. Edges on whole pixels cut none.
  bool clearOfCutEdges(const Rect& ink, const Rect& clip, double slack) const {
    if (ink.isEmpty()) return true;
    auto dx = [&](double x) { return device.xx * x + device.x0; };
    auto dy = [&](double y) { return device.yy * y + device.y0; };
    auto cut = [](double d) { return std::abs(d - std::round(d)) >= 1e-6; };
    const double l = dx(clip.minX()), r = dx(clip.maxX()), t = dy(clip.minY()), b = dy(clip.maxY());
    return (!cut(l) || std::floor(dx(ink.minX()) - slack) >= std::ceil(l)) &&
           (!cut(r) || std::ceil(dx(ink.maxX()) + slack) <= std::floor(r)) &&
           (!cut(t) || std::floor(dy(ink.minY()) - slack) >= std::ceil(t)) &&
           (!cut(b) || std::ceil(dy(ink.maxY()) + slack) <= std::floor(b));
  }
  // Whether ink in `ink` (the view's coordinates, reaching up to `slack` pixels beyond) shows the
  // same through the square clip as through the rounded one: two pixels or more away from the
  // corners, and off the pixels its edges cut.
  bool same(const Rect& ink, double slack) const {
    if (ink.isEmpty()) return true;
    const Rect reach = ink.inset(-margin, -margin);
    const double r = std::min(radius, std::min(bounds.width(), bounds.height()) / 2);
    // Inside the rounded shape, two pixels in (the shape is convex: its corners tell).
    auto insideShape = [&](double x, double y) {
      if (x < bounds.minX() || y < bounds.minY() || x > bounds.maxX() || y > bounds.maxY()) return false;
      const double cx = std::clamp(x, bounds.minX() + r, bounds.maxX() - r);
      const double cy = std::clamp(y, bounds.minY() + r, bounds.maxY() - r);
      return std::hypot(x - cx, y - cy) <= r;
    };
    if (insideShape(reach.minX(), reach.minY()) && insideShape(reach.maxX(), reach.minY()) &&
        insideShape(reach.minX(), reach.maxY()) && insideShape(reach.maxX(), reach.maxY()))
      return true;
    for (const Rect& corner : {Rect{bounds.minX(), bounds.minY(), r, r}, Rect{bounds.maxX() - r, bounds.minY(), r, r},
                               Rect{bounds.minX(), bounds.maxY() - r, r, r}, Rect{bounds.maxX() - r, bounds.maxY() - r, r, r}})
      if (reach.minX() < corner.maxX() && corner.minX() < reach.maxX() && reach.minY() < corner.maxY() &&
          corner.minY() < reach.maxY())
        return false;
    return clearOfCutEdges(ink, bounds, slack);
  }
};

// Whether what `view` draws itself shows the same through the square clip of `test` as through
// the rounded one: nothing, a label's text or a fitted or stretched image (`inner`: its content
// origin in the clipping view's coordinates, `content` its bounds).
bool contentAsSquare(const View& view, Point inner, const Rect& content, const SquareTest& test, double time) {
  if (auto* label = dynamic_cast<const Label*>(&view)) {
    const auto ink = TextLayout::inkOf(label->text(), label->textStyle(), content, TextVerticalAlignment::center);
    const Rect shown = ink.ink.offset(inner.x, inner.y);
    // Glyphs are placed on whole pixels: up to half a pixel from where Pango puts them.
    return test.clearOfCutEdges(shown, ink.clip.offset(inner.x, inner.y), 0.5) && test.same(shown, 0.5);
  }
  if (auto* imageView = dynamic_cast<const ImageView*>(&view)) {
    // Fitted or stretched, an image is not clipped by its view; filtered, it reaches a pixel
    // beyond its rectangle.
    const auto image = imageView->imageAt(time);
    if (!image) return true;
    if (imageView->contentMode() != ContentMode::scaleToFill && imageView->contentMode() != ContentMode::aspectFit)
      return false;
    return test.same(imageRect(image->size(), content, imageView->contentMode()).offset(inner.x, inner.y), 1);
  }
  return typeid(view) == typeid(View);
}

// Whether `view` and its subtree draw nothing but text and images (no background, border or
// other shapes, opaque, no rounded clip of their own), their ink the same through the square
// clip as through the rounded one of `test`, and clear of the cut edges of their own clips
// (`offset`: the superview's content origin in the clipping view's coordinates).
bool showsTextAndImagesAsSquare(const View& view, Point offset, const SquareTest& test, double time) {
  if (view.isHidden() || view.presentationAlpha(time) < 0.01) return true;
  if (view.presentationAlpha(time) < 1 || view.drawsContent()) return false;
  if (auto background = detail::backgroundOf(view); background && background->a > 0) return false;
  if (view.borderWidth() > 0 && view.borderColor().a > 0) return false;
  if (view.clipsToBounds() && (view.cornerRadius() > 0 || !view.subviews().empty())) return false;
  const Rect frame = view.presentationFrame(time).offset(offset.x, offset.y);
  const Point origin = view.presentationBounds(time).origin;
  const Point inner{frame.x() - origin.x, frame.y() - origin.y};
  if (!contentAsSquare(view, inner, {origin, frame.size}, test, time)) return false;
  for (const auto& subview : view.subviews())
    if (subview && !showsTextAndImagesAsSquare(*subview, inner, test, time)) return false;
  return true;
}

}  // namespace

void detail::drawView(cairo_t* cr, const View& view, double time, bool isRoot, DrawFilter* filter) {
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
  if (group) {
    // The group's image need only hold what the subtree draws, when the walk knows where that is.
    if (auto extent = filter ? filter->groupPixels(view) : std::nullopt) {
      cairo_save(cr);
      cairo_identity_matrix(cr);
      cairo_rectangle(cr, extent->x, extent->y, extent->width, extent->height);
      cairo_restore(cr);
      cairo_clip(cr);
    }
    cairo_push_group(cr);
  }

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
      roundedRect(cr, local, radius);
      setColor(cr, *background);
      cairo_fill(cr);
    }
    if (visible) cairo_restore(cr);
  }

  const bool clips = view.clipsToBounds();
  if (!(clips && local.isEmpty())) {
    cairo_save(cr);
    // Under rounded corners, subviews that only show text and images well away from the corners
    // (and from edges that cut pixels) are drawn under the square clip: their pixels are the
    // same, and Cairo need not mask their glyphs by the rounded shape.
    const bool rounded = clips && radius > 0;
    std::vector<bool> square;
    bool ownSquare = false;
    if (rounded) {
      SquareTest test{local, radius, {}, 0};
      cairo_get_matrix(cr, &test.device);
      double unitX = 1, unitY = 0;
      cairo_user_to_device_distance(cr, &unitX, &unitY);
      test.margin = 2 / std::max(1e-6, std::hypot(unitX, unitY));
      const auto& subviews = view.subviews();
      for (size_t k = 0; k < subviews.size(); ++k) {
        if (!subviews[k]) continue;
        if (!showsTextAndImagesAsSquare(*subviews[k], {-origin.x, -origin.y}, test, time)) continue;
        square.resize(subviews.size(), false);
        square[k] = true;
      }
      ownSquare = own && !view.drawsContent() &&
                  (dynamic_cast<const Label*>(&view) || dynamic_cast<const ImageView*>(&view)) &&
                  contentAsSquare(view, {-origin.x, -origin.y}, {origin, frame.size}, test, time);
    }
    cairo_matrix_t localMatrix;
    cairo_get_matrix(cr, &localMatrix);
    const bool split = !square.empty() || ownSquare;
    if (clips && !split) {
      roundedRect(cr, local, radius);
      cairo_clip(cr);
    }
    cairo_translate(cr, -origin.x, -origin.y);
    const Rect content{origin, frame.size};
    if (!split) {
      if (own) drawOwnContent(cr, view, content, time);
      for (const auto& subview : view.subviews()) {
        if (subview) drawView(cr, *subview, time, false, filter);
      }
    } else {
      cairo_matrix_t contentMatrix;
      cairo_get_matrix(cr, &contentMatrix);
      // Runs of subviews under the same clip share it.
      const auto& subviews = view.subviews();
      auto clipped = [&](bool squareClip, auto&& draw) {
        cairo_save(cr);
        cairo_set_matrix(cr, &localMatrix);
        roundedRect(cr, local, squareClip ? 0 : radius);
        cairo_clip(cr);
        cairo_set_matrix(cr, &contentMatrix);
        draw();
        cairo_restore(cr);
      };
      square.resize(subviews.size(), false);
      if (own) clipped(ownSquare, [&] { drawOwnContent(cr, view, content, time); });
      size_t k = 0;
      while (k < subviews.size()) {
        const bool run = square[k];
        clipped(run, [&] {
          for (; k < subviews.size() && square[k] == run; ++k)
            if (subviews[k]) drawView(cr, *subviews[k], time, false, filter);
        });
      }
    }
    cairo_restore(cr);
  }

  const double border = view.borderWidth();
  if (own && border > 0 && view.borderColor().a > 0 && !local.isEmpty()) {
    // The border lies inside the bounds, over the content, as a layer's border does.
    const double half = std::min(border, std::min(local.width(), local.height()) / 2) / 2;
    roundedRect(cr, local.inset(half, half), radius - half);
    setColor(cr, view.borderColor());
    cairo_set_line_width(cr, 2 * half);
    cairo_stroke(cr);
  }

  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
}

namespace {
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
