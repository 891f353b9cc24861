/*
 * Holds the shared keyboard's visibility and end frame and announces each change through the
 * default notification center. The window size is passed in on each call because none is stored.
 */
#include "ui/controls/Keyboard.h"

#include "ui/core/NotificationCenter.h"

namespace ui {

Keyboard& Keyboard::shared() {
  static Keyboard keyboard;
  return keyboard;
}

namespace {
double keyboardHeight(Size windowSize) {
  // A square window counts as landscape here.
  return windowSize.height > windowSize.width ? Keyboard::kPortraitHeight : Keyboard::kLandscapeHeight;
}
}  // namespace

Rect Keyboard::shownFrame(Size windowSize) {
  double kh = keyboardHeight(windowSize);
  return {0, windowSize.height - kh, windowSize.width, kh};
}

Rect Keyboard::hiddenFrame(Size windowSize) {
  // The same size as when shown, moved down to start at the window's bottom edge.
  return {0, windowSize.height, windowSize.width, keyboardHeight(windowSize)};
}

void Keyboard::show(Size windowSize) {
  // State is updated before posting, so an observer that reads the keyboard sees the new values.
  visible_ = true;
  frame_ = shownFrame(windowSize);
  NotificationCenter::defaultCenter().post(UIKeyboardWillShowNotification, {},
                                           UserInfo{{UIKeyboardFrameEndUserInfoKey, std::any(frame_)}});
}

void Keyboard::hide(Size windowSize) {
  visible_ = false;
  frame_ = hiddenFrame(windowSize);
  NotificationCenter::defaultCenter().post(UIKeyboardWillHideNotification, {},
                                           UserInfo{{UIKeyboardFrameEndUserInfoKey, std::any(frame_)}});
}

void Keyboard::reset() {
  visible_ = false;
  frame_ = {};
}

}  // namespace ui
