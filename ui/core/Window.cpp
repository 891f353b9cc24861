/*
 * Delivers a single simulated finger to the view tree and applies changes of screen size and
 * insets. fingerDown fixes who takes part in a touch and stores it in touch_; moves, the end or a
 * cancel then work from that record and do nothing unless touch_.down is set. Recognisers compete
 * for one winner: the first to claim the touch fails those still possible and may take the touch
 * from the tracking view. Views and recognisers are held weakly between calls, so a touch does not
 * keep them alive.
 */
#include "ui/core/Window.h"

#include <algorithm>

#include "ui/core/Gesture.h"
#include "ui/core/Log.h"
#include "ui/layout/LayoutEngine.h"

namespace ui {
namespace {

void markTreeNeedsLayout(View& view) {
  view.setNeedsLayout();
  for (const auto& child : view.subviews()) markTreeNeedsLayout(*child);
}

}  // namespace

std::shared_ptr<Window> Window::create(Size size, EdgeInsets safeAreaInsets) {
  return std::shared_ptr<Window>(new Window(size, safeAreaInsets));
}

Window::Window(Size size, EdgeInsets safeAreaInsets)
    : insets_(safeAreaInsets), portraitInsets_(safeAreaInsets), landscape_(size.width > size.height) {
  setFrame({0, 0, size.width, size.height});
}

void Window::setSafeAreaInsets(EdgeInsets insets) {
  if (insets == insets_) return;
  insets_ = insets;
  // Insets set in landscape are not remembered here, so turning back to portrait restores the last
  // portrait ones.
  if (!landscape_) portraitInsets_ = insets;
  // Every view's safe area may have changed.
  markTreeNeedsLayout(*this);
  LayoutEngine::shared().viewGeometryChanged(*this);
}

void Window::rotate(bool landscape) {
  rotate(landscape ? DeviceOrientation::landscapeLeft : DeviceOrientation::portrait);
}

void Window::rotate(DeviceOrientation orientation) {
  if (orientation == DeviceOrientation::unknown) {
    log::debug("Window: ignoring a rotation to an unknown orientation");
    return;
  }
  const bool landscape = ui::isLandscape(orientation);
  const Size s = frame().size;
  const bool wide = s.width > s.height;
  // Compares with the actual frame, not landscape_, so a window that already has the wanted shape
  // is not swapped.
  if (landscape != wide) setFrame({frame().origin, {s.height, s.width}});
  if (landscape != landscape_) {
    const EdgeInsets portrait = portraitInsets_;
    // Must change before setSafeAreaInsets(), which would otherwise store the landscape insets as
    // the portrait ones. The default 47 top and 34 bottom become 47 left, 47 right and 21 bottom.
    landscape_ = landscape;
    setSafeAreaInsets(landscape ? EdgeInsets{0, portrait.top, portrait.bottom > 0 ? 21.0 : 0.0, portrait.top}
                                : portrait);
  }
  // Comes last, so whoever reacts to the orientation finds the new size and insets in place.
  Device::current().setOrientation(orientation);
}

// --- Touches ---

void Window::sendTouch(TouchPhase phase, Point point) {
  // A handler may drop the last outside reference to the window; this one keeps it alive until
  // delivery returns.
  auto keep = weak_from_this().lock();
  switch (phase) {
    case TouchPhase::began: fingerDown(point); break;
    case TouchPhase::moved: fingerMoved(point); break;
    case TouchPhase::ended: fingerUp(point); break;
    case TouchPhase::cancelled: fingerCancelled(point); break;
  }
}

void Window::fingerDown(Point p) {
  if (touch_.down) fingerCancelled(p);
  // The last sequence's recognisers go back to possible now (their final state stays readable
  // until the next touch, as after the platform's run-loop turn).
  for (auto& tracked : touch_.recognizers)
    if (auto r = tracked.recognizer.lock()) r->reset();
  touch_ = {};
  auto hit = hitTest(p);
  if (!hit) {
    log::debug("Window: a touch at ({}, {}) hits no view", p.x, p.y);
    return;
  }
  touch_.down = true;
  touch_.hit = hit;
  std::vector<std::shared_ptr<View>> path;
  for (auto v = hit; v; v = v->superview()) path.push_back(v);
  // path.size() stands for no tracker; no index exceeds it, so the tap test below never reads past
  // the path.
  size_t trackerIndex = path.size();
  for (size_t i = 0; i < path.size(); ++i)
    if (path[i]->handlesTouchesItself()) {
      trackerIndex = i;
      break;
    }
  for (size_t i = 0; i < path.size(); ++i)
    for (const auto& r : path[i]->gestureRecognizers()) {
      if (!r->isEnabled()) continue;
      // With the tracker at index 1, a tap on index 2 can be blocked, but one on index 0 or 1
      // cannot. A blocked tap still follows the touch; it just cannot win.
      touch_.recognizers.push_back({r, i > trackerIndex && r->isTap() && path[trackerIndex]->preventsAncestorTaps()});
    }
  for (auto& tracked : touch_.recognizers) {
    auto r = tracked.recognizer.lock();
    r->reset();
    r->startLocation_ = r->location_ = p;
    r->touchBegan(p);
  }
  if (trackerIndex < path.size()) {
    touch_.tracker = path[trackerIndex];
    path[trackerIndex]->touchBegan(path[trackerIndex]->convertFrom(p, nullptr));
  }
}

void Window::cancelTracker() {
  if (auto tracker = touch_.tracker.lock()) {
    // Emptied before the call, so the view gets no later move or end and is cancelled once at
    // most.
    touch_.tracker.reset();
    tracker->touchCancelled();
  }
}

// Recognisers that have already left possible keep their state. A null winner matches none, so all
// that are still possible fail.
void Window::failOthers(const GestureRecognizer* winner) {
  for (auto& tracked : touch_.recognizers)
    if (auto r = tracked.recognizer.lock(); r && r.get() != winner && r->state() == GestureState::possible)
      r->setState(GestureState::failed);
}

void Window::fingerMoved(Point p) {
  if (!touch_.down) return;
  for (auto& tracked : touch_.recognizers)
    if (auto r = tracked.recognizer.lock()) {
      r->location_ = p;
      if (r->state() == GestureState::possible) r->touchMoved(p);
    }
  if (auto winner = touch_.winner.lock()) {
    if (winner->isEnabled() && (winner->state() == GestureState::began || winner->state() == GestureState::changed))
      winner->setState(GestureState::changed);
  } else {
    // The list runs from the deepest view up, so an inner recogniser gets the first chance to
    // claim the movement.
    for (auto& tracked : touch_.recognizers) {
      auto r = tracked.recognizer.lock();
      if (!r || tracked.tapBlocked || r->state() != GestureState::possible || !r->view()) continue;
      if (!r->wantsToRecognizeOnMove()) continue;
      // The winner is recorded, its rivals failed and the tracker cancelled before began is set,
      // so handlers of began see the contest settled.
      touch_.winner = r;
      failOthers(r.get());
      if (r->cancelsTouchesInView()) cancelTracker();
      r->setState(GestureState::began);
      break;
    }
  }
  // Still runs after a recogniser has won, unless that win cancelled the tracker.
  if (auto tracker = touch_.tracker.lock()) tracker->touchMoved(tracker->convertFrom(p, nullptr));
}

void Window::fingerUp(Point p) {
  if (!touch_.down) return;
  touch_.down = false;
  for (auto& tracked : touch_.recognizers)
    if (auto r = tracked.recognizer.lock()) r->location_ = p;
  if (auto winner = touch_.winner.lock()) {
    if (winner->state() == GestureState::began || winner->state() == GestureState::changed)
      winner->setState(GestureState::ended);
  } else {
    // No movement was claimed, so the lift decides. A recogniser that wins here goes from possible
    // straight to ended, without began.
    for (auto& tracked : touch_.recognizers) {
      auto r = tracked.recognizer.lock();
      if (!r || tracked.tapBlocked || r->state() != GestureState::possible || !r->view()) continue;
      if (!r->wantsToRecognizeOnEnd()) continue;
      touch_.winner = r;
      failOthers(r.get());
      if (r->cancelsTouchesInView()) cancelTracker();
      r->setState(GestureState::ended);
      break;
    }
  }
  // Blocked taps and recognisers that did not want the touch end as failed, even when nobody won.
  failOthers(nullptr);
  if (auto tracker = touch_.tracker.lock()) {
    touch_.tracker.reset();
    tracker->touchEnded(tracker->convertFrom(p, nullptr));
  }
}

void Window::fingerCancelled(Point p) {
  if (!touch_.down) return;
  touch_.down = false;
  for (auto& tracked : touch_.recognizers)
    if (auto r = tracked.recognizer.lock()) r->location_ = p;
  // Only a gesture in progress is cancelled; a winner that has already finished keeps its final
  // state.
  if (auto winner = touch_.winner.lock())
    if (winner->state() == GestureState::began || winner->state() == GestureState::changed)
      winner->setState(GestureState::cancelled);
  failOthers(nullptr);
  cancelTracker();
}

}  // namespace ui
