#pragma once
// A view whose bounds origin is the scroll position over a larger content area.
//
// contentOffset() is bounds().origin. The resting range of the vertical offset runs from
// -contentInset.top to contentSize.height + contentInset.bottom - bounds height (never below the
// start); horizontally likewise with left/right. Programmatic setContentOffset does not clamp (as
// on the platform); scrolling by a pan does, without bouncing.
//
// Scrolling with animation goes through View::animate on the bounds, so the renderer sees the
// content move; the model offset is the end value at once.
#include <memory>

#include "ui/core/View.h"

namespace ui {

class PanGestureRecognizer;

class ScrollView : public View {
 public:
  static std::shared_ptr<ScrollView> create();
  ~ScrollView() override;

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);

  Point contentOffset() const { return bounds().origin; }
  // Moves the visible area. Animated: a bounds animation of scrollAnimationDuration.
  void setContentOffset(Point offset, bool animated = false);
  static constexpr double scrollAnimationDuration = 0.3;

  EdgeInsets contentInset() const { return contentInset_; }
  // Changing the inset while resting at the top keeps the offset at the (new) top.
  void setContentInset(const EdgeInsets& inset);

  // The resting range of contentOffset for the current size, content size and inset.
  Point minContentOffset() const;
  Point maxContentOffset() const;
  // `offset` limited to the resting range.
  Point clampedContentOffset(Point offset) const;

  // Scrolls by a finger's movement: the content follows the finger (a drag of dy moves the
  // offset by -dy), clamped to the resting range. Does nothing when scrolling is disabled.
  void scrollBy(double dx, double dy);

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool value) { scrollsToTop_ = value; }
  EdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
  void setScrollIndicatorInsets(const EdgeInsets& insets) { scrollIndicatorInsets_ = insets; }

  // The recogniser that scrolls the view by dragging (installed by create()).
  const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }

  std::string className() const override { return "ScrollView"; }

 protected:
  // Made only through create() (or a subclass's).
  ScrollView();
  // Adds the scrolling pan recogniser; create() functions of subclasses call it once.
  void installPanGesture();
  // Called after every change of the offset made through this class (set, scroll, inset
  // adjustment). The default marks the view as needing layout.
  virtual void contentOffsetDidChange();
  // Called when an animated setContentOffset starts, before contentOffsetDidChange(); `from` is
  // the offset on screen at the start. The default does nothing.
  virtual void contentOffsetWillAnimate(Point from, Point to, double duration);
  // Sets the bounds origin without the animation, then contentOffsetDidChange().
  void applyContentOffset(Point offset);

 private:
  std::shared_ptr<PanGestureRecognizer> pan_;
  Point panStartOffset_;
  Size contentSize_;
  EdgeInsets contentInset_;
  EdgeInsets scrollIndicatorInsets_;
  bool scrollEnabled_ = true;
  bool scrollsToTop_ = true;
};

}  // namespace ui
