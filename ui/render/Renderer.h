#pragma once
// Draws a view tree into an image with Cairo, as the screen would show it at a given main-queue
// time. The renderer only reads: it never lays out, never changes a view and never runs the main
// queue, so rendering a frame in the middle of an animation shows the presentation values
// (View::presentationFrame / presentationBounds / presentationAlpha at that time).
//
//   auto surface = ui::render::renderToSurface(*window, {.scale = 3});
//   ui::render::writePng(surface, "frame.png");
//
// What is drawn, per view, back to front: the background colour (rounded by the corner radius),
// the view's own content (label text, image, switch, spinner, text view text, drawContent for
// views that draw themselves), the subviews (clipped to the rounded bounds when clipsToBounds),
// and the border on top. A view whose alpha is below 1 is composited as one group. Hidden views
// and views with an alpha below 0.01 are skipped with their subtrees.
#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>

#include "ui/core/Color.h"
#include "ui/core/View.h"

namespace ui::render {

// An owned Cairo image surface (ARGB32, premultiplied). Copies share the pixels, as Cairo
// references do; clone() makes a separate copy.
class Surface {
 public:
  Surface() = default;
  // Takes over one reference to `surface` (null stays empty).
  explicit Surface(cairo_surface_t* surface) : surface_(surface) {}
  // A new transparent surface of that size in pixels; empty when the size is not positive.
  static Surface create(int width, int height);
  ~Surface();
  Surface(const Surface& other);
  Surface& operator=(const Surface& other);
  Surface(Surface&& other) noexcept;
  Surface& operator=(Surface&& other) noexcept;

  // True when there is a surface and Cairo reports no error for it.
  bool valid() const;
  explicit operator bool() const { return valid(); }
  cairo_surface_t* get() const { return surface_; }

  int width() const;   // pixels; 0 when empty
  int height() const;
  // The premultiplied ARGB word of a pixel; 0 outside the image.
  uint32_t pixel(int x, int y) const;
  // The pixel's colour with alpha taken out (0..1 channels); clear outside the image.
  Color colorAt(int x, int y) const;
  Surface clone() const;

 private:
  cairo_surface_t* surface_ = nullptr;
};

struct RenderOptions {
  double scale = 2;                   // pixels per point (1, 2 or 3 on phones)
  std::optional<double> time{};       // main-queue time; now() when not given
  std::optional<Color> background{};  // filled behind the view; transparent when not given
  // How many threads a FrameRenderer draws a frame with (the calling one among them); 0: the
  // renderer's own setting. renderToSurface draws on the calling thread.
  int rasterThreads = 0;
};

// Draws `view` with its top-left corner at the image's origin; the image is the view's size
// times the scale, rounded up to whole pixels. A view of zero size gives an empty surface.
Surface renderToSurface(const View& view, const RenderOptions& options = {});

// Writes the surface as a PNG file, creating missing parent folders. False (and a debug line)
// when the surface is empty or the file cannot be written.
bool writePng(const Surface& surface, const std::string& path);
// Reads a PNG file; an empty surface (and a debug line) when it is missing or unreadable.
Surface readPng(const std::string& path);

// renderToSurface then writePng.
bool renderToPng(const View& view, const std::string& path, const RenderOptions& options = {});

}  // namespace ui::render
