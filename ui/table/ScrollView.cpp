/*
 * Turns drags and programmatic requests into changes of the bounds origin, which is the scroll
 * offset. A pan, scrollBy and an inset change end in applyContentOffset, which sets the bounds and
 * then calls contentOffsetDidChange; an animated setContentOffset changes the bounds inside an
 * animation and calls contentOffsetWillAnimate first. Subclasses follow the offset through those
 * two hooks.
 */
#include "ui/table/ScrollView.h"

#include <algorithm>

#include "ui/core/Gesture.h"
#include "ui/core/MainQueue.h"

namespace ui {

// The pan recogniser is installed after construction because it needs shared_from_this, which
// works only once a shared_ptr owns the view.
std::shared_ptr<ScrollView> ScrollView::create() {
  auto view = std::shared_ptr<ScrollView>(new ScrollView());
  view->installPanGesture();
  return view;
}

void ScrollView::installPanGesture() {
  if (pan_) return;
  // The view owns the recogniser and the recogniser owns this handler, so a strong pointer here
  // would keep both alive for good.
  auto weak = std::weak_ptr<ScrollView>(std::static_pointer_cast<ScrollView>(shared_from_this()));
  pan_ = PanGestureRecognizer::create(weak, [weak](GestureRecognizer& recognizer) {
    auto self = weak.lock();
    if (!self) return;
    auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
    switch (pan.state()) {
      case GestureState::began:
        // Translations are applied to this fixed start offset, not to the current one, so movement
        // is not counted twice.
        self->panStartOffset_ = self->contentOffset();
        [[fallthrough]];
      case GestureState::changed:
      case GestureState::ended: {
        if (!self->scrollEnabled_) return;
        // The content follows the finger, never past its resting range (no bounce).
        const Point t = pan.translationIn(nullptr);
        const Point target = self->clampedContentOffset({self->panStartOffset_.x - t.x, self->panStartOffset_.y - t.y});
        if (target != self->contentOffset()) self->applyContentOffset(target);
        break;
      }
      default:
        break;
    }
  });
  addGestureRecognizer(pan_);
}

ScrollView::ScrollView() { setClipsToBounds(true); }

ScrollView::~ScrollView() = default;

void ScrollView::setContentSize(Size size) { contentSize_ = size; }

void ScrollView::setContentOffset(Point offset, bool animated) {
  if (offset == contentOffset()) return;
  if (!animated) {
    applyContentOffset(offset);
    return;
  }
  // Taken from the screen, since an animation under way may not have reached the model offset yet.
  const Point from = presentationBounds(now()).origin;
  View::animate(scrollAnimationDuration,
                weakly(shared_from_this(), [offset](View& self) { self.setBounds({offset, self.bounds().size}); }));
  contentOffsetWillAnimate(from, offset, scrollAnimationDuration);
  contentOffsetDidChange();
}

void ScrollView::applyContentOffset(Point offset) {
  setBounds({offset, bounds().size});
  contentOffsetDidChange();
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
  const EdgeInsets old = contentInset_;
  contentInset_ = inset;
  // Resting at the top (or left) edge stays there, so new insets do not hide content.
  Point offset = contentOffset();
  bool moved = false;
  // With the top inset going from 0 to 20, an offset of exactly 0 becomes -20; any other offset is
  // left alone.
  if (offset.y == -old.top && old.top != inset.top) {
    offset.y = -inset.top;
    moved = true;
  }
  if (offset.x == -old.left && old.left != inset.left) {
    offset.x = -inset.left;
    moved = true;
  }
  if (moved) applyContentOffset(offset);
}

Point ScrollView::minContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maxContentOffset() const {
  const Point low = minContentOffset();
  const Size size = bounds().size;
  // Never below the minimum, as std::clamp requires: content 300 high in a view of 500 without
  // insets gives -200, raised to 0.
  return {std::max(low.x, contentSize_.width + contentInset_.right - size.width),
          std::max(low.y, contentSize_.height + contentInset_.bottom - size.height)};
}

Point ScrollView::clampedContentOffset(Point offset) const {
  const Point low = minContentOffset();
  const Point high = maxContentOffset();
  return {std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y)};
}

void ScrollView::scrollBy(double dx, double dy) {
  if (!scrollEnabled_) return;
  const Point current = contentOffset();
  const Point target = clampedContentOffset({current.x - dx, current.y - dy});
  // Dragging against an edge leaves the target unchanged and so causes no layout.
  if (target != current) applyContentOffset(target);
}

void ScrollView::contentOffsetDidChange() { setNeedsLayout(); }

void ScrollView::contentOffsetWillAnimate(Point, Point, double) {}

}  // namespace ui
