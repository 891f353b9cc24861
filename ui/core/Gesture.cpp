/*
 * Keeps the state of touch gestures and reports its changes to weakly held targets. The tap and
 * pan classes answer whether the movement so far would make them recognise, measured from
 * startLocation_ to location_, so both must be set, in window coordinates, before they are asked.
 * setState stores the new state and then runs the registered actions, while reset goes back to
 * possible without telling them.
 */
#include "ui/core/Gesture.h"

#include <algorithm>
#include <cmath>

#include "ui/core/Log.h"
#include "ui/core/SameOwner.h"
#include "ui/core/View.h"

namespace ui {
namespace {
double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// make_shared needs a public constructor and the recognisers' own are protected; this derived type
// opens one for create().
template <class T>
struct Creatable : T {
  Creatable() = default;
};
}  // namespace

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(const std::weak_ptr<const void>& target, Action action) {
  if (target.expired() || !action) {
    log::debug("{}: ignoring an action with no live target or no function", className());
    return;
  }
  registrations_.push_back({target, std::move(action)});
}

void GestureRecognizer::removeTarget(const std::weak_ptr<const void>& target) {
  std::erase_if(registrations_, [&](const Registration& r) { return sameOwner(r.target, target); });
}

size_t GestureRecognizer::targetCount() const {
  return size_t(std::count_if(registrations_.begin(), registrations_.end(),
                              [](const Registration& r) { return !r.target.expired(); }));
}

void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // enabled_ is already false here, so the actions that hear of the cancellation see a disabled
  // recogniser.
  if (!enabled && (state_ == GestureState::began || state_ == GestureState::changed)) setState(GestureState::cancelled);
}

View* GestureRecognizer::view() const { return view_.lock().get(); }

void GestureRecognizer::attach(std::weak_ptr<View> view) {
  view_ = std::move(view);
  reset();
}

Point GestureRecognizer::locationIn(const View* view) const {
  return view ? view->convertFrom(location_, nullptr) : location_;
}

void GestureRecognizer::setState(GestureState state) {
  state_ = state;
  switch (state) {
    case GestureState::began:
    case GestureState::changed:
    case GestureState::ended:
    case GestureState::cancelled: sendActions(); break;
    case GestureState::possible:
    case GestureState::failed: break;
  }
}

void GestureRecognizer::sendActions() {
  // Copy: an action may add or remove actions, or release this recogniser's view.
  auto keep = weak_from_this().lock();
  // An action added during the pass first runs at the next reported change, and one removed during
  // it still runs if its target lives.
  const auto registrations = registrations_;
  for (const auto& r : registrations) {
    auto target = r.target.lock();
    if (!target) continue;
    r.action(*this);
  }
  std::erase_if(registrations_, [](const Registration& r) { return r.target.expired(); });
}

void GestureRecognizer::reset() {
  state_ = GestureState::possible;
  didReset();
}

// --- Tap ---

std::shared_ptr<TapGestureRecognizer> TapGestureRecognizer::create() {
  return std::make_shared<Creatable<TapGestureRecognizer>>();
}

std::shared_ptr<TapGestureRecognizer> TapGestureRecognizer::create(const std::weak_ptr<const void>& target,
                                                                   Action action) {
  auto tap = create();
  tap->addTarget(target, std::move(action));
  return tap;
}

void TapGestureRecognizer::touchMoved(Point inWindow) {
  // Stays set until the reset: a touch that goes 12 points away and comes back to its start is no
  // tap.
  if (distance(inWindow, startLocation_) >= kGestureMovementThreshold) moved_ = true;
}

bool TapGestureRecognizer::wantsToRecognizeOnEnd() const {
  return numberOfTapsRequired == 1 && !moved_ && distance(location_, startLocation_) < kGestureMovementThreshold;
}

// --- Pan ---

std::shared_ptr<PanGestureRecognizer> PanGestureRecognizer::create() {
  return std::make_shared<Creatable<PanGestureRecognizer>>();
}

std::shared_ptr<PanGestureRecognizer> PanGestureRecognizer::create(const std::weak_ptr<const void>& target,
                                                                   Action action) {
  auto pan = create();
  pan->addTarget(target, std::move(action));
  return pan;
}

bool PanGestureRecognizer::wantsToRecognizeOnMove() const {
  // Strictly more, unlike the tap's test: a move from (0, 0) to (6, 8) is exactly 10 points, which
  // fails the tap but does not begin the pan yet.
  return distance(location_, startLocation_) > kGestureMovementThreshold;
}

Point PanGestureRecognizer::translationIn(const View*) const {
  // Frames only translate, so a movement is the same vector in every view's coordinates.
  return {location_.x - startLocation_.x - translationBase_.x, location_.y - startLocation_.y - translationBase_.y};
}

void PanGestureRecognizer::setTranslation(Point translation, const View*) {
  // Solves translationIn for the base, so that it returns `translation` now: 30 points right of
  // the start, setting 5 gives a base of 25, and 10 points further on it reads 15.
  translationBase_ = {location_.x - startLocation_.x - translation.x, location_.y - startLocation_.y - translation.y};
}

}  // namespace ui
