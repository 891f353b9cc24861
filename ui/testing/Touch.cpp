/*
 * Simulates a finger by sending began, moved and ended phases to a window in order. Tapping a view
 * and typing both build on the plain tap, so a covering view can make them return false.
 */
#include "ui/testing/Touch.h"

#include <algorithm>

#include "ui/controls/TextView.h"
#include "ui/core/Log.h"

namespace ui::testing {

std::shared_ptr<View> tap(Window& window, Point point) {
  window.sendTouch(TouchPhase::began, point);
  // Read while the touch is still down, between the two phases.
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
    // Going from x 0 to 100 in 4 steps sends 25, 50, 75 and 100.
    window.sendTouch(TouchPhase::moved, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  window.sendTouch(TouchPhase::ended, to);
}

bool type(TextView& textView, const std::string& text) {
  if (!textView.isFirstResponder() && !tapView(textView)) return false;
  if (!textView.isFirstResponder()) {
    log::debug("testing::type: the tap did not make the text view first responder");
    return false;
  }
  // One code point at a time: a UTF-8 lead byte starts a new one.
  size_t start = 0;
  for (size_t i = 1; i <= text.size(); ++i) {
    // For "é" (C3 A9), A9 masks to 0x80, so both bytes are inserted together. Reaching the end
    // flushes the last character; empty text inserts nothing.
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      textView.insertText(text.substr(start, i - start));
      start = i;
    }
  }
  return true;
}

}  // namespace ui::testing
