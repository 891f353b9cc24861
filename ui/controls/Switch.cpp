/*
 * Holds an on/off value changed by code or by touch, and notes when the thumb began to slide, so
 * that thumbPosition() derives the slide from the given time alone, with no stored progress.
 */
#include "ui/controls/Switch.h"

#include <algorithm>

#include "ui/core/MainQueue.h"

namespace ui {

std::shared_ptr<Switch> Switch::create() {
  auto view = std::shared_ptr<Switch>(new Switch());
  view->setFrame({0, 0, kStandardSize.width, kStandardSize.height});
  return view;
}

Switch::Switch() = default;

void Switch::setOn(bool on, bool animated) {
  if (on == on_) return;
  on_ = on;
  slideStart_ = animated ? MainQueue::main().now() : -1;
}

double Switch::thumbPosition(double time) const {
  const double target = on_ ? 1 : 0;
  if (slideStart_ < 0 || time >= slideStart_ + kToggleDuration) return target;
  double f = std::clamp((time - slideStart_) / kToggleDuration, 0.0, 1.0);
  // Switching off runs the fraction backwards: 0.1 s in, f is 0.4 and the thumb is at 0.6.
  return on_ ? f : 1 - f;
}

void Switch::touchEnded(Point inSelf) {
  // The value changes (and is announced) before the touch-up actions run, as on the platform.
  if (isEnabled() && pointInside(inSelf)) {
    on_ = !on_;
    slideStart_ = MainQueue::main().now();
    sendActions(ControlEvent::valueChanged);
  }
  Control::touchEnded(inSelf);
}

}  // namespace ui
