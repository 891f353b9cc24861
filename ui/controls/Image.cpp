/*
 * Turns PNG files or existing Cairo image surfaces into shared images, and fits and paints them
 * into rectangles. Both ways in check the surface before the private constructor takes a reference
 * to it. To draw, imageRect picks the target rectangle, the context is transformed so that one
 * unit is one image pixel, and the pixels then come straight from the surface or through the
 * ResampledImages cache.
 */
#include "ui/controls/Image.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "ui/controls/ResampledImages.h"
#include "ui/core/Log.h"

namespace ui {
namespace {

// The length test must come first: for a shorter string the subtraction would wrap round and
// compare would throw.
bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

double scaleFromName(const std::string& path) {
  if (endsWith(path, "@3x.png")) return 3;
  if (endsWith(path, "@2x.png")) return 2;
  return 1;
}

}  // namespace

// Takes a reference of its own, which the destructor drops, so a caller keeps and must release the
// one it had.
Image::Image(cairo_surface_t* surface, double scale, RenderingMode mode, std::string path)
    : surface_(cairo_surface_reference(surface)), scale_(scale), mode_(mode), path_(std::move(path)) {}

Image::~Image() { cairo_surface_destroy(surface_); }

std::shared_ptr<Image> Image::fromFile(const std::string& path) { return fromFile(path, scaleFromName(path)); }

// The error_code overload reports file system errors as false instead of throwing. A scale that is
// zero, negative or NaN becomes 1, because size() divides by it.
std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    log::debug("image: no file at '{}'", path);
    return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  // On failure Cairo returns a surface in an error state, not null, so the status has to be asked.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    log::debug("image: cannot read '{}' as PNG: {}", path, cairo_status_to_string(cairo_surface_status(surface)));
    cairo_surface_destroy(surface);
    return nullptr;
  }
  auto image = std::shared_ptr<Image>(new Image(surface, scale > 0 ? scale : 1, RenderingMode::automatic, path));
  cairo_surface_destroy(surface);  // the image holds its own reference
  return image;
}

std::shared_ptr<Image> Image::create(cairo_surface_t* surface, double scale, RenderingMode mode) {
  // The type matters because the pixel size is read with calls that work on image surfaces alone.
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
    log::debug("image: not a usable image surface");
    return nullptr;
  }
  return std::shared_ptr<Image>(new Image(surface, scale > 0 ? scale : 1, mode, {}));
}

int Image::pixelWidth() const { return cairo_image_surface_get_width(surface_); }
int Image::pixelHeight() const { return cairo_image_surface_get_height(surface_); }
Size Image::size() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }

// Shares the surface, so no pixels are copied.
std::shared_ptr<Image> Image::withRenderingMode(RenderingMode mode) const {
  return std::shared_ptr<Image>(new Image(surface_, scale_, mode, path_));
}

Rect imageRect(Size imageSize, const Rect& bounds, ContentMode mode) {
  if (imageSize.width <= 0 || imageSize.height <= 0) return bounds;
  auto centred = [&bounds](Size s) {
    return Rect{bounds.x() + (bounds.width() - s.width) / 2, bounds.y() + (bounds.height() - s.height) / 2, s.width,
                s.height};
  };
  switch (mode) {
    case ContentMode::scaleToFill:
      return bounds;
    case ContentMode::aspectFit:
    case ContentMode::aspectFill: {
      // A 100x50 image in 200x200 bounds gives sx = 2 and sy = 4: aspectFit takes 2 (200x100, 50
      // down), aspectFill takes 4 (400x200, starting 100 left of the bounds).
      double sx = bounds.width() / imageSize.width, sy = bounds.height() / imageSize.height;
      double s = mode == ContentMode::aspectFit ? std::min(sx, sy) : std::max(sx, sy);
      return centred({imageSize.width * s, imageSize.height * s});
    }
    case ContentMode::center:
      return centred(imageSize);
  }
  return bounds;
}

void drawImage(cairo_t* cr, const Image& image, const Rect& bounds, ContentMode mode, std::optional<Color> tint) {
  if (!cr || bounds.isEmpty() || image.pixelWidth() <= 0 || image.pixelHeight() <= 0) return;
  Rect r = imageRect(image.size(), bounds, mode);
  if (r.isEmpty()) return;
  cairo_save(cr);
  if (mode == ContentMode::aspectFill || mode == ContentMode::center) {
    // Clipped before the transform below, while bounds are still in the caller's coordinates.
    cairo_rectangle(cr, bounds.x(), bounds.y(), bounds.width(), bounds.height());
    cairo_clip(cr);
  }
  cairo_translate(cr, r.x(), r.y());
  // A 60-pixel image drawn 30 points wide on a context scaled by 2 ends up at 30 / 60 * 2 = 1, its
  // own pixel size.
  cairo_scale(cr, r.width() / image.pixelWidth(), r.height() / image.pixelHeight());
  // An image drawn at its own pixel size on whole pixels is painted as it is; any other size or
  // position takes its resampled pixels from the cache.
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const bool asIs = m.xy == 0 && m.yx == 0 && m.xx == 1 && m.yy == 1 && m.x0 == std::floor(m.x0) &&
                    m.y0 == std::floor(m.y0);
  if (image.isTemplate()) {
    Color c = tint.value_or(Color::black());
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    // The tint must be the source before either call, as both mask with the current source. When
    // paint gives false it has drawn nothing, so the image is drawn directly.
    if (asIs || !ResampledImages::shared().paint(cr, image.surface(), true)) cairo_mask_surface(cr, image.surface(), 0, 0);
  } else if (asIs || !ResampledImages::shared().paint(cr, image.surface(), false)) {
    cairo_set_source_surface(cr, image.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  }
  cairo_restore(cr);
}

}  // namespace ui
