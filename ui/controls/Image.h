#pragma once
// Images (the platform's UIImage): a Cairo image surface and a scale. The size in points is the
// pixel size divided by the scale. Images are immutable and shared.
#include <cairo.h>

#include <memory>
#include <optional>
#include <string>

#include "ui/core/Color.h"
#include "ui/core/Geometry.h"

namespace ui {

enum class RenderingMode {
  automatic,       // as the platform's default: drawn with its own colours
  alwaysOriginal,  // drawn with its own colours
  alwaysTemplate,  // only its alpha counts; drawn in the view's tint colour
};

class Image {
 public:
  // Loads a PNG file. The scale is 3 for names ending in "@3x.png", 2 for "@2x.png", else 1.
  // A missing or unreadable file gives null (and a debug line), never a failure.
  static std::shared_ptr<Image> fromFile(const std::string& path);
  static std::shared_ptr<Image> fromFile(const std::string& path, double scale);
  // Wraps a surface (a new reference is taken). Null or failed surfaces give null.
  static std::shared_ptr<Image> create(cairo_surface_t* surface, double scale = 1.0,
                                       RenderingMode mode = RenderingMode::automatic);

  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  Size size() const;  // in points
  double scale() const { return scale_; }
  int pixelWidth() const;
  int pixelHeight() const;
  RenderingMode renderingMode() const { return mode_; }
  bool isTemplate() const { return mode_ == RenderingMode::alwaysTemplate; }
  // The same pixels with another rendering mode (the platform's imageWithRenderingMode:).
  std::shared_ptr<Image> withRenderingMode(RenderingMode mode) const;
  // The file it was loaded from (empty for images made from a surface).
  const std::string& path() const { return path_; }
  cairo_surface_t* surface() const { return surface_; }

 private:
  Image(cairo_surface_t* surface, double scale, RenderingMode mode, std::string path);
  cairo_surface_t* surface_;
  double scale_;
  RenderingMode mode_;
  std::string path_;
};

// How an image is fitted into a view's bounds.
enum class ContentMode { scaleToFill, aspectFit, aspectFill, center };

// The rectangle, in the coordinates of `bounds`, in which an image of `imageSize` is drawn.
Rect imageRect(Size imageSize, const Rect& bounds, ContentMode mode);

// Draws `image` into `bounds` by `mode` (clipped to bounds for aspectFill and center). A template
// image is drawn as a mask filled with `tint` (black when no tint is given).
void drawImage(cairo_t* cr, const Image& image, const Rect& bounds, ContentMode mode,
               std::optional<Color> tint = std::nullopt);

}  // namespace ui
