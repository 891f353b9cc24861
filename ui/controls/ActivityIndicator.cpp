#include "ui/controls/ActivityIndicator.h"

#include <cmath>
#include <numbers>

#include "ui/core/MainQueue.h"

namespace ui {

std::shared_ptr<ActivityIndicator> ActivityIndicator::create(ActivityIndicatorStyle style) {
  auto view = std::shared_ptr<ActivityIndicator>(new ActivityIndicator(style));
  Size s = view->intrinsicContentSize();
  view->setFrame({0, 0, s.width, s.height});
  view->setHidden(true);  // stopped, and hidden when stopped
  return view;
}

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style) : style_(style) {}

void ActivityIndicator::startAnimating() {
  // Starting again while running keeps the old start time, so the spinner does not jump.
  if (!animating_) start_ = MainQueue::main().now();
  animating_ = true;
  setHidden(false);
}

void ActivityIndicator::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  if (hides && !animating_) setHidden(true);
}

double ActivityIndicator::angleAt(double time) const {
  if (!animating_) return 0;
  double elapsed = std::max(0.0, time - start_);
  // Whole steps only: 0.5 s gives step 6, half a turn. The small addition keeps rounding from
  // losing a step just reached.
  double step = std::floor(elapsed / kPeriod * kSteps + 1e-9);
  return std::fmod(step, kSteps) * (2 * std::numbers::pi / kSteps);
}

Size ActivityIndicator::intrinsicContentSize() const {
  return style_ == ActivityIndicatorStyle::large ? Size{37, 37} : Size{20, 20};
}

}  // namespace ui
