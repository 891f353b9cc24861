#pragma once
// The one place kiv-simulator turns its window's view tree into pixels: the renderer draws the
// tree at the window's scale with the presentation values of the frame's time, and the plain
// keyboard goes over it while it is up.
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

 private:
  ui::render::Surface surface_;
};

}  // namespace kiv::simulator
