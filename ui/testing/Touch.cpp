#include "ui/testing/Touch.h"

#include <algorithm>

#include "ui/core/Log.h"

namespace ui::testing {

std::shared_ptr<View> tap(Window& window, Point point) {
  window.sendTouch(TouchPhase::began, point);
  auto hit = window.touchedView();
  window.sendTouch(TouchPhase::ended, point);
  return hit;
}

bool tapView(const View& view) {
  Window* window = view.window();
  if (!window) {
    log::debug("testing::tapView: {} is not in a window", view.className());
    return false;
  }
  const Rect b = view.bounds();
  const Point centre = view.convert(Point{b.midX(), b.midY()}, nullptr);
  auto hit = tap(*window, centre);
  return hit && hit->isDescendant(&view);
}

void drag(Window& window, Point from, Point to, int steps) {
  steps = std::max(steps, 2);
  window.sendTouch(TouchPhase::began, from);
  for (int i = 1; i <= steps; ++i) {
    const double f = double(i) / steps;
    window.sendTouch(TouchPhase::moved, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  window.sendTouch(TouchPhase::ended, to);
}

}  // namespace ui::testing
