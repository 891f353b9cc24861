#pragma once
// Internal to ui/core: the record an animation block leaves on a view, and the timing curves.
#include "ui/core/Geometry.h"
#include "ui/core/View.h"

namespace ui {

// A timing curve maps the elapsed time of an animation to its progress (0 at the start, 1 at the
// end; a spring may overshoot 1 on the way).
struct TimingCurve {
  enum class Kind { bezier, spring };
  Kind kind = Kind::bezier;
  // Cubic Bezier control points (the platform's media timing functions).
  double x1 = 0.42, y1 = 0, x2 = 0.58, y2 = 1;
  // Spring: damping ratio (1 = critically damped) and initial velocity in animation distances
  // per second.
  double damping = 1, velocity = 0;

  static TimingCurve easeInOut() { return {}; }
  static TimingCurve linear() { return {Kind::bezier, 0, 0, 1, 1}; }
  static TimingCurve easeIn() { return {Kind::bezier, 0.42, 0, 1, 1}; }
  static TimingCurve easeOut() { return {Kind::bezier, 0, 0, 0.58, 1}; }
  static TimingCurve fromOptions(AnimationOptions options);
  static TimingCurve spring(double damping, double velocity);

  // Progress after `elapsed` seconds of an animation lasting `duration` seconds.
  double progress(double elapsed, double duration) const;
};

// How many animation blocks are open (Animation.cpp): setting a frame outside one records
// nothing unless the view has animations running.
extern int gOpenAnimationBlocks;

struct View::Animation {
  AnimatedProperty property = AnimatedProperty::frame;
  Rect fromRect, toRect;
  double fromAlpha = 1, toAlpha = 1;
  double start = 0;     // main-queue time at which the movement begins (after the delay)
  double duration = 0;  // seconds
  TimingCurve curve;
  uint64_t block = 0;   // the animation block that recorded it

  double end() const { return start + duration; }
  double progressAt(double time) const;
  Rect rectAt(double time) const;
  double alphaAt(double time) const;
};

}  // namespace ui
