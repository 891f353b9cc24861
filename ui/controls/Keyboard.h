#pragma once
// The on-screen keyboard. A text view that becomes first responder in a window shows it, and
// one that resigns hides it. Showing posts UIKeyboardWillShowNotification and hiding posts
// UIKeyboardWillHideNotification, each with the keyboard's end frame under
// UIKeyboardFrameEndUserInfoKey (a ui::Rect in the std::any), in window coordinates:
//   shown:  (0, H - kh, W, kh)     hidden: (0, H, W, kh)
// with kh = 336 when the window is taller than wide and 209 otherwise.
#include "ui/core/Geometry.h"

namespace ui {

namespace testing {
class StateReset;  // ui/testing/StateReset.h
}

class Keyboard {
 public:
  static constexpr double kPortraitHeight = 336;
  static constexpr double kLandscapeHeight = 209;

  static Keyboard& shared();

  bool isVisible() const { return visible_; }
  // The last end frame posted (zero before the keyboard was first shown).
  Rect frame() const { return frame_; }

  // The end frames for a window of `windowSize`.
  static Rect shownFrame(Size windowSize);
  static Rect hiddenFrame(Size windowSize);

  // Show and hide post their notification every time they are called (the platform posts
  // will-show again when the first responder changes while the keyboard is up).
  void show(Size windowSize);
  void hide(Size windowSize);

 private:
  friend class testing::StateReset;
  // Back to hidden with a zero frame, posting nothing.
  void reset();

  Keyboard() = default;
  bool visible_ = false;
  Rect frame_;
};

}  // namespace ui
