#pragma once
// The one place kiv-simulator turns its window's view tree into pixels: the renderer keeps the
// last frame and redraws what changed since (ui::render::FrameRenderer) at the window's scale
// with the presentation values of the frame's time, and the plain keyboard goes over it while it
// is up.
#include <cairo.h>

#include <optional>
#include <vector>

#include "ui/core/Geometry.h"
#include "ui/render/FrameRenderer.h"
#include "ui/render/Renderer.h"

namespace ui {
class Window;
}

namespace kiv::simulator {

class FramePainter {
 public:
  // The picture of `window` at main-queue time `time`, `scale` pixels per point. The window must
  // be laid out. The surface stays valid until the next paint.
  const ui::render::Surface& paint(const ui::Window& window, double time, double scale);
  // The pixel rectangles the last paint changed (the whole image when it drew it whole).
  const std::vector<cairo_rectangle_int_t>& damage() const { return damage_; }

 private:
  ui::render::FrameRenderer renderer_;
  std::optional<ui::Rect> keyboard_;  // where the keyboard was drawn last, in points
  std::vector<cairo_rectangle_int_t> damage_;
};

}  // namespace kiv::simulator
