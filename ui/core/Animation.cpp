// View animations: the block runs at once (model values change immediately); frame, bounds and
// alpha changes made inside it are recorded with their start and end values and a timing curve,
// so that presentation values can be asked for at any main-queue time.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/core/ViewAnimation.h"

namespace ui {
namespace {

struct BlockContext {
  double duration;
  double delay;
  AnimationOptions options;
  TimingCurve curve;
  uint64_t id;
  std::vector<std::weak_ptr<View>> touched;  // views changed in the block (for layoutSubviews)
};

std::vector<BlockContext>& blocks() {
  static std::vector<BlockContext> stack;
  return stack;
}
uint64_t gNextBlock = 1;
}  // namespace

int gOpenAnimationBlocks = 0;

namespace {

double sanitizeSeconds(double s) { return std::isfinite(s) && s > 0 ? s : 0; }

double bezierCoord(double t, double p1, double p2) {
  const double u = 1 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}
double bezierSlope(double t, double p1, double p2) {
  const double u = 1 - t;
  return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

void runBlock(double duration, double delay, AnimationOptions options, TimingCurve curve,
              const std::function<void()>& animations, std::function<void(bool)> completion) {
  duration = sanitizeSeconds(duration);
  delay = sanitizeSeconds(delay);
  blocks().push_back({duration, delay, options, curve, gNextBlock++, {}});
  ++gOpenAnimationBlocks;
  struct Pop {
    ~Pop() {
      blocks().pop_back();
      --gOpenAnimationBlocks;
    }
  } pop;
  if (animations) animations();
  if (has(options, AnimationOptions::layoutSubviews)) {
    // Lay out the hierarchies the block changed inside the block, so that the frames the pass
    // writes animate with it.
    std::vector<View*> roots;
    const auto touched = blocks().back().touched;
    for (const auto& weak : touched) {
      auto view = weak.lock();
      if (!view) continue;
      View* top = view->root();
      if (std::find(roots.begin(), roots.end(), top) != roots.end()) continue;
      roots.push_back(top);
      top->layoutIfNeeded();
    }
  }
  if (completion)
    MainQueue::main().asyncAfter(delay + duration, [completion = std::move(completion)] { completion(true); });
}

Rect lerp(const Rect& a, const Rect& b, double p) {
  auto mix = [p](double x, double y) { return x + (y - x) * p; };
  return {mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height())};
}

}  // namespace

TimingCurve TimingCurve::fromOptions(AnimationOptions options) {
  if (has(options, AnimationOptions::curveLinear)) return linear();
  if (has(options, AnimationOptions::curveEaseIn)) return easeIn();
  if (has(options, AnimationOptions::curveEaseOut)) return easeOut();
  return easeInOut();
}

TimingCurve TimingCurve::spring(double damping, double velocity) {
  TimingCurve c;
  c.kind = Kind::spring;
  if (!std::isfinite(damping) || damping <= 0 || damping > 1) {
    log::debug("animation: spring damping {} clamped to (0, 1]", damping);
    damping = std::isfinite(damping) && damping > 1 ? 1 : (std::isfinite(damping) && damping > 0 ? damping : 0.01);
  }
  c.damping = std::max(damping, 0.01);
  c.velocity = std::isfinite(velocity) ? velocity : 0;
  return c;
}

double TimingCurve::progress(double elapsed, double duration) const {
  if (duration <= 0 || elapsed >= duration) return 1;
  if (elapsed <= 0) return 0;
  const double u = elapsed / duration;
  if (kind == Kind::bezier) {
    // Solve x(s) = u for the curve parameter s (Newton, falling back to bisection), then y(s).
    double s = u;
    for (int i = 0; i < 8; ++i) {
      const double err = bezierCoord(s, x1, x2) - u;
      if (std::fabs(err) < 1e-9) break;
      const double slope = bezierSlope(s, x1, x2);
      if (std::fabs(slope) < 1e-9) break;
      s = std::clamp(s - err / slope, 0.0, 1.0);
    }
    if (std::fabs(bezierCoord(s, x1, x2) - u) > 1e-7) {
      double lo = 0, hi = 1;
      for (int i = 0; i < 60; ++i) {
        s = (lo + hi) / 2;
        (bezierCoord(s, x1, x2) < u ? lo : hi) = s;
      }
    }
    return bezierCoord(s, y1, y2);
  }
  // A unit spring released at 0 towards 1 with initial velocity `velocity`, its stiffness chosen
  // so that the remaining motion is below 0.1% of the distance when the duration is over.
  const double t = elapsed;
  if (damping >= 1) {
    const double omega = 9.2334 / duration;  // (1 + x) e^-x = 0.001 at x = 9.2334
    return 1 - (1 + (omega - velocity) * t) * std::exp(-omega * t);
  }
  const double omega = 6.9078 / (damping * duration);  // envelope e^-(zeta omega d) = 0.001
  const double omegaD = omega * std::sqrt(1 - damping * damping);
  const double b = (damping * omega - velocity) / omegaD;
  return 1 - std::exp(-damping * omega * t) * (std::cos(omegaD * t) + b * std::sin(omegaD * t));
}

double View::Animation::progressAt(double time) const {
  if (time <= start) return 0;
  return curve.progress(time - start, duration);
}

Rect View::Animation::rectAt(double time) const { return lerp(fromRect, toRect, progressAt(time)); }

double View::Animation::alphaAt(double time) const {
  const double p = progressAt(time);
  return std::clamp(fromAlpha + (toAlpha - fromAlpha) * p, 0.0, 1.0);
}

void View::animate(double duration, std::function<void()> animations, std::function<void(bool)> completion) {
  runBlock(duration, 0, AnimationOptions::none, TimingCurve::easeInOut(), animations, std::move(completion));
}

void View::animate(double duration, double delay, AnimationOptions options, std::function<void()> animations,
                   std::function<void(bool)> completion) {
  runBlock(duration, delay, options, TimingCurve::fromOptions(options), animations, std::move(completion));
}

void View::animate(double duration, double delay, double damping, double velocity, AnimationOptions options,
                   std::function<void()> animations, std::function<void(bool)> completion) {
  runBlock(duration, delay, options, TimingCurve::spring(damping, velocity), animations, std::move(completion));
}

bool View::isInsideAnimationBlock() { return !blocks().empty(); }

void View::recordAnimation(AnimatedProperty property, Rect fromRect, double fromAlpha) {
  if (blocks().empty()) {
    // Set outside any animation: the property jumps to its new value on screen too.
    if (!animations_.empty())
      std::erase_if(animations_, [&](const Animation& a) { return a.property == property; });
    return;
  }
  BlockContext& block = blocks().back();
  const double time = MainQueue::main().now();
  if (auto self = weak_from_this(); !self.expired()) block.touched.push_back(self);
  if (block.duration <= 0) {
    // A zero-length animation changes nothing on screen gradually: drop any running one.
    std::erase_if(animations_, [&](const Animation& a) { return a.property == property; });
    return;
  }
  std::erase_if(animations_, [time](const Animation& a) { return a.end() <= time; });
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](const Animation& a) { return a.property == property; });
  if (it != animations_.end() && it->block == block.id) {
    // Changed again in the same block: one animation towards the latest value.
    it->toRect = property == AnimatedProperty::bounds ? bounds() : frame_;
    it->toAlpha = alpha_;
    return;
  }
  Animation a;
  a.property = property;
  a.fromRect = fromRect;
  a.fromAlpha = fromAlpha;
  if (it != animations_.end()) {
    // A new animation of the same property starts from where the running one is on screen.
    a.fromRect = it->rectAt(time);
    a.fromAlpha = it->alphaAt(time);
    animations_.erase(it);
  }
  a.toRect = property == AnimatedProperty::bounds ? bounds() : frame_;
  a.toAlpha = alpha_;
  a.start = time + block.delay;
  a.duration = block.duration;
  a.curve = block.curve;
  a.block = block.id;
  animations_.push_back(a);
}

namespace {
// Deduced so that the private record type is not named here.
template <class List>
auto find(const List& list, AnimatedProperty property, double time) -> decltype(&list.front()) {
  for (const auto& a : list)
    if (a.property == property && time < a.end()) return &a;
  return nullptr;
}
}  // namespace

Rect View::presentationFrame(double time) const {
  if (const auto* a = find(animations_, AnimatedProperty::frame, time)) return a->rectAt(time);
  if (const auto* b = find(animations_, AnimatedProperty::bounds, time)) {
    const Size s = b->rectAt(time).size;
    const Point c = center();
    return {c.x - s.width / 2, c.y - s.height / 2, s.width, s.height};
  }
  return frame_;
}

Rect View::presentationBounds(double time) const {
  if (const auto* b = find(animations_, AnimatedProperty::bounds, time)) return b->rectAt(time);
  if (const auto* a = find(animations_, AnimatedProperty::frame, time)) return {boundsOrigin_, a->rectAt(time).size};
  return bounds();
}

double View::presentationAlpha(double time) const {
  if (const auto* a = find(animations_, AnimatedProperty::alpha, time)) return a->alphaAt(time);
  return alpha_;
}

bool View::hasRunningAnimation(double time) const {
  return std::any_of(animations_.begin(), animations_.end(), [time](const Animation& a) { return time < a.end(); });
}

}  // namespace ui
