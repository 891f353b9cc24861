#include "apps/simulator/FramePainter.h"

#include <cmath>

#include "apps/demo/KeyboardPicture.h"
#include "ui/controls/Keyboard.h"
#include "ui/core/Window.h"

namespace kiv::simulator {

const ui::render::Surface& FramePainter::paint(const ui::Window& window, double time, double scale) {
  // The keyboard is painted opaque over the renderer's image: where it was and is no more, the
  // views under it are drawn again; where it stays, it covers what the renderer keeps.
  const auto& keyboard = ui::Keyboard::shared();
  std::optional<ui::Rect> now;
  if (keyboard.isVisible() && keyboard.frame().height() > 0 && keyboard.frame().y() < window.bounds().height())
    now = keyboard.frame();
  if (keyboard_ && keyboard_ != now) renderer_.addDamage(*keyboard_);
  if (keyboard_ && keyboard_ == now) renderer_.addCover(*keyboard_);

  const auto& surface = renderer_.render(window, {.scale = scale, .time = time, .background = ui::Color::black()});
  damage_ = renderer_.lastFrame().damage;
  if (renderer_.lastFrame().moved.width > 0) damage_.push_back(renderer_.lastFrame().moved);
  if (now) {
    demo::drawKeyboard(surface, window, scale);
    if (now != keyboard_) {
      const int x0 = static_cast<int>(std::floor(now->minX() * scale)), y0 = static_cast<int>(std::floor(now->minY() * scale));
      const int x1 = std::min(surface.width(), static_cast<int>(std::ceil(now->maxX() * scale)));
      const int y1 = std::min(surface.height(), static_cast<int>(std::ceil(now->maxY() * scale)));
      if (x1 > x0 && y1 > y0) damage_.push_back({std::max(0, x0), std::max(0, y0), x1 - std::max(0, x0), y1 - std::max(0, y0)});
    }
  }
  keyboard_ = now;
  return surface;
}

}  // namespace kiv::simulator
