#pragma once
// Gesture recognisers, fed by the window's touch delivery (Window::sendTouch). A recogniser is
// attached to one view (View::addGestureRecognizer) and sees every touch that begins on that view
// or on one of its descendants. Actions are registered with a target held weakly: an action
// whose target is gone is skipped. A recogniser without a live view does nothing.
//
// Arbitration, as on the platform: the deepest recogniser that recognises wins and the others on
// the touch's path fail; a tap recogniser above a view that tracks touches itself (an enabled
// control, a text view, a table) does not fire; a pan that begins cancels the touch in the view
// that was tracking it (cancelsTouchesInView).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/Geometry.h"

namespace ui {

class View;
class Window;

enum class GestureState { possible, began, changed, ended, cancelled, failed, recognized = ended };

// Movement (in points) after which a tap fails and a pan begins.
constexpr double kGestureMovementThreshold = 10;

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer& sender)>;

  virtual ~GestureRecognizer();
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  // Registers `action` for `target`; it runs at each state change the recogniser reports
  // (recognised for a tap; began, changed, ended, cancelled for a pan) while the target lives.
  void addTarget(const std::weak_ptr<const void>& target, Action action);
  // Every action of that target (named by any pointer to it).
  void removeTarget(const std::weak_ptr<const void>& target);
  size_t targetCount() const;             // live targets only

  GestureState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  // Disabling a recogniser in the middle of a gesture cancels it.
  void setEnabled(bool enabled);
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }

  // The view the recogniser is attached to (null when none or gone).
  View* view() const;
  // The location of the current (or last) touch in `view`'s coordinates (nullptr: the window's).
  Point locationIn(const View* view) const;

  virtual std::string className() const = 0;

 protected:
  GestureRecognizer() = default;
  // Touch input from the window, in window coordinates.
  virtual void touchBegan(Point) {}
  virtual void touchMoved(Point) {}
  // Whether, at this point of the touch, the recogniser would recognise (for the window's
  // arbitration). A tap asks at the end; a pan while moving.
  virtual bool wantsToRecognizeOnMove() const { return false; }
  virtual bool wantsToRecognizeOnEnd() const { return false; }
  virtual bool isTap() const { return false; }
  virtual void didReset() {}

  void setState(GestureState state);  // sends the actions when the state is one they hear of
  void sendActions();

  Point startLocation_;  // window coordinates
  Point location_;       // window coordinates

 private:
  friend class View;
  friend class Window;
  void attach(std::weak_ptr<View> view);
  void reset();

  struct Registration {
    std::weak_ptr<const void> target;
    Action action;
  };
  std::vector<Registration> registrations_;
  std::weak_ptr<View> view_;
  GestureState state_ = GestureState::possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
};

// One tap, one finger: recognised when the touch ends having moved less than 10 points.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  static std::shared_ptr<TapGestureRecognizer> create();
  // Shorthand: a recogniser with one target action.
  static std::shared_ptr<TapGestureRecognizer> create(const std::weak_ptr<const void>& target, Action action);

  // Only 1 is supported: a recogniser asking for more taps never recognises.
  int numberOfTapsRequired = 1;

  std::string className() const override { return "TapGestureRecognizer"; }

 protected:
  TapGestureRecognizer() = default;
  void touchMoved(Point inWindow) override;
  bool wantsToRecognizeOnEnd() const override;
  bool isTap() const override { return true; }
  void didReset() override { moved_ = false; }

 private:
  bool moved_ = false;
};

// A drag: begins once the touch has moved more than 10 points from where it began, then reports
// each move (changed) and the end (ended) or cancellation (cancelled).
class PanGestureRecognizer : public GestureRecognizer {
 public:
  static std::shared_ptr<PanGestureRecognizer> create();
  static std::shared_ptr<PanGestureRecognizer> create(const std::weak_ptr<const void>& target, Action action);

  // The movement since the gesture began (or since the last setTranslation), in `view`'s
  // coordinate space (nullptr: the window's).
  Point translationIn(const View* view) const;
  void setTranslation(Point translation, const View* view);

  std::string className() const override { return "PanGestureRecognizer"; }

 protected:
  PanGestureRecognizer() = default;
  bool wantsToRecognizeOnMove() const override;
  void didReset() override { translationBase_ = {}; }

 private:
  Point translationBase_;  // window coordinates: where translation counts from, relative to start
};

}  // namespace ui
