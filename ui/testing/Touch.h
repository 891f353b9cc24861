#pragma once
// Test support: a finger on a window. Each helper sends the touches a real finger would make
// through Window::sendTouch, so hit-testing, controls and gesture recognisers all take part.
#include <memory>
#include <string>

#include "ui/core/Geometry.h"
#include "ui/core/Window.h"

namespace ui {
class TextView;
}

namespace ui::testing {

// Touch down and up at `point` (window coordinates). Returns the view that was hit (null when
// none).
std::shared_ptr<View> tap(Window& window, Point point);
inline std::shared_ptr<View> tap(const std::shared_ptr<Window>& window, Point point) { return tap(*window, point); }

// Taps the centre of `view`'s bounds, in its window. Returns true when the touch landed on the
// view or one of its descendants (false when covered by another view, or not in a window).
bool tapView(const View& view);
inline bool tapView(const std::shared_ptr<View>& view) { return view && tapView(*view); }

// Touch down at `from`, `steps` moves evenly spaced up to `to` (at least two, so that a pan that
// begins on the first move also reports a change), touch up at `to`.
void drag(Window& window, Point from, Point to, int steps = 10);
inline void drag(const std::shared_ptr<Window>& window, Point from, Point to, int steps = 10) {
  drag(*window, from, to, steps);
}

// Taps `textView` like a finger (it becomes first responder and the keyboard shows), then types
// `text` one character (code point) at a time, as the keyboard sends it. Returns false, typing
// nothing, when the tap did not make the text view first responder (covered, not in a window).
bool type(TextView& textView, const std::string& text);
inline bool type(const std::shared_ptr<TextView>& textView, const std::string& text) {
  return textView && type(*textView, text);
}

}  // namespace ui::testing
