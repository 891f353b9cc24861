#pragma once
// The Auto Layout engine: one per process (main thread only), holding every active constraint.
// Views call into it; the kit never does directly (it uses Constraint and View::layoutIfNeeded).
//
// Model: each view that takes part (it has translatesAutoresizingMaskIntoConstraints() == false,
// or is named by an active constraint) has four variables (x, y, width, height of its frame in its
// superview's coordinates). Views whose frames are set by code (translates == true) have their
// variables held at their current frame by edit values, so a constraint against them reads their
// frame. Constrained views keep their current value on any axis their constraints leave free
// (a weak stay, added at the layout pass to the variables that need one). A natural size
// (intrinsicContentSize) is met exactly, through a required equality, until a constraint
// disagrees with it (a required one fails beside it, an optional one is left unmet); the views
// of that component then take it as compression resistance (750) and hugging (250).
// An anchor of a view is expressed in the coordinates of the constraint's owner (the nearest
// common ancestor) by adding the frame origins (less the bounds origins) along the path; the
// owner's own edges are at 0 and at its width and height. Safe-area guide anchors add the owning
// view's safeAreaInsets(), read again at every pass.
//
// Cost: active constraints fall into independent components (views linked by constraints; a
// view whose frame is set by code does not link them). Activation adds to one component;
// changing a constraint's constant, a frame set by code and a container's size change are
// dual-simplex edits of one component; a removal and a priority change rebuild that component
// at the next pass. A pass writes only the frames that changed.
#include <memory>

namespace ui {

class View;
class Constraint;

namespace testing {
class StateReset;  // ui/testing/StateReset.h
}

class LayoutEngine {
 public:
  static LayoutEngine& shared();

  // Solves what changed since the last pass and writes the frames of the constrained views in
  // the hierarchy of `root`. Returns true when any frame changed.
  bool updateFrames(View* root);

  void activate(Constraint& constraint);
  void deactivate(Constraint& constraint);
  void constantChanged(Constraint& constraint);

  // A view's frame or bounds was set by code, or its safe-area insets may have changed.
  void viewGeometryChanged(View& view);
  // A view left its superview: constraints relating its subtree to views outside are deactivated.
  void viewRemovedFromSuperview(View& view);
  // A view is being destroyed: its variables and any constraint naming it are dropped.
  void viewDestroyed(View& view);

  // Counters for tests and benchmarks.
  size_t activeConstraintCount() const;

  // Whether the layout pass is setting this view's frame (setFrame then has nothing to report).
  static bool isWriting(const View& view) { return writing_ == &view; }

 private:
  friend class testing::StateReset;
  // Drops everything.
  void reset();

  LayoutEngine();
  static inline const View* writing_ = nullptr;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui
