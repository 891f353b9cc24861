#pragma once
// The window: the root of a view tree on a screen of a given size, with the screen's safe-area
// insets (every view's safeAreaInsets() derives from them), the first-responder slot, the
// keyboard frame, and touch delivery: a finger is simulated with sendTouch(), which hit-tests at
// `began` and then feeds the touched view (when it tracks touches itself) and the gesture
// recognisers on the path from it to the window (see ui/core/Gesture.h for the rules).
#include <memory>
#include <optional>
#include <vector>

#include "ui/core/Device.h"
#include "ui/core/View.h"

namespace ui {

enum class TouchPhase { began, moved, ended, cancelled };

class Window : public View {
 public:
  // A phone screen by default: 390 x 844 with the notch and home-indicator insets.
  static std::shared_ptr<Window> create(Size size = {390, 844}, EdgeInsets safeAreaInsets = {47, 0, 34, 0});

  // The insets of the screen itself (View::safeAreaInsets() gives the part over a view).
  EdgeInsets windowSafeAreaInsets() const { return insets_; }
  void setSafeAreaInsets(EdgeInsets insets);

  // Turns the screen: swaps width and height when needed, moves the insets (landscape: the
  // portrait top inset on the left and right, 21 at the bottom when there was a bottom inset,
  // none on top; portrait: the portrait insets back), then sets the device orientation
  // (landscapeLeft or portrait), which posts the orientation notification if enabled.
  void rotate(bool landscape);
  void rotate(DeviceOrientation orientation);
  bool isLandscape() const { return landscape_; }

  std::shared_ptr<View> firstResponder() const { return firstResponder_.lock(); }
  void setFirstResponder(std::weak_ptr<View> responder) { firstResponder_ = std::move(responder); }
  std::optional<Rect> keyboardFrame() const { return keyboardFrame_; }
  void setKeyboardFrame(std::optional<Rect> frame) { keyboardFrame_ = frame; }

  // One finger, in window coordinates. A `began` while a touch is down cancels that touch first;
  // moves and ends without a touch down are ignored.
  void sendTouch(TouchPhase phase, Point point);
  // The view hit at the last `began` (null when none or gone).
  std::shared_ptr<View> touchedView() const { return touch_.hit.lock(); }

  std::string className() const override { return "Window"; }

 protected:
  // Made only through create() (or a subclass's).
  Window(Size size, EdgeInsets safeAreaInsets);

 private:
  // The window's own delivery of each phase (distinct from View's touch hooks, which the window
  // calls on the view that tracks the touch).
  void fingerDown(Point p);
  void fingerMoved(Point p);
  void fingerUp(Point p);
  void fingerCancelled(Point p);
  void cancelTracker();
  void failOthers(const GestureRecognizer* winner);

  EdgeInsets insets_;
  EdgeInsets portraitInsets_;
  bool landscape_ = false;
  std::weak_ptr<View> firstResponder_;
  std::optional<Rect> keyboardFrame_;

  struct TrackedRecognizer {
    std::weak_ptr<GestureRecognizer> recognizer;
    bool tapBlocked;  // a tap above a view that tracks touches itself
  };
  struct Touch {
    bool down = false;
    std::weak_ptr<View> hit;
    std::weak_ptr<View> tracker;  // the view that tracks the touch itself, while it does
    std::vector<TrackedRecognizer> recognizers;  // deepest view first
    std::weak_ptr<GestureRecognizer> winner;
  } touch_;
};

}  // namespace ui
