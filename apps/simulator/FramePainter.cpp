#include "apps/simulator/FramePainter.h"

#include "apps/demo/KeyboardPicture.h"
#include "ui/core/Window.h"

namespace kiv::simulator {

const ui::render::Surface& FramePainter::paint(const ui::Window& window, double time, double scale) {
  // Every frame is drawn whole for now; a renderer that redraws only what changed takes this
  // call's place.
  surface_ = ui::render::renderToSurface(window, {.scale = scale, .time = time, .background = ui::Color::black()});
  demo::drawKeyboard(surface_, window, scale);
  return surface_;
}

}  // namespace kiv::simulator
