/*
 * Walks a view tree depth first and folds what it finds into one ScreenActivity: the flags are
 * only ever set, and the step period only shrinks. A view that is not drawn ends the walk for its
 * whole subtree.
 */
#include "apps/simulator/ScreenActivity.h"

#include <algorithm>

#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Switch.h"
#include "ui/core/View.h"

namespace kiv::simulator {
namespace {

void scan(const ui::View& view, double time, ScreenActivity& out) {
  if (view.isHidden()) return;
  // A view fading in is drawn although its alpha is still 0.
  if (view.presentationAlpha(time) < 0.01 && !view.hasRunningAnimation(time)) return;
  if (view.hasRunningAnimation(time)) out.moving = true;
  if (view.drawsContent()) out.video = true;
  if (auto* control = dynamic_cast<const ui::Switch*>(&view)) {
    // A thumb at rest sits at exactly 0 or 1; anything between means it is sliding.
    const double p = control->thumbPosition(time);
    if (p > 0 && p < 1) out.moving = true;
  } else if (auto* spinner = dynamic_cast<const ui::ActivityIndicator*>(&view)) {
    if (spinner->isAnimating())
      out.stepPeriod = std::min(out.stepPeriod, ui::ActivityIndicator::kPeriod / ui::ActivityIndicator::kSteps);
  } else if (auto* images = dynamic_cast<const ui::ImageView*>(&view)) {
    if (images->isAnimating() && !images->animationImages().empty()) {
      const double count = static_cast<double>(images->animationImages().size());
      // Ten images over 2 s step every 0.2 s; with no duration set, each image gets 1/30 s.
      const double each = images->animationDuration() > 0 ? images->animationDuration() / count : 1.0 / 30;
      out.stepPeriod = std::min(out.stepPeriod, each);
    }
  }
  for (const auto& child : view.subviews()) scan(*child, time, out);
}

}  // namespace

ScreenActivity scanActivity(const ui::View& root, double time) {
  ScreenActivity out;
  scan(root, time, out);
  return out;
}

}  // namespace kiv::simulator
