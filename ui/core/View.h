#pragma once
// The view tree. A view is a reference type (std::shared_ptr), created through create(); a
// superview owns its subviews, a subview refers to its superview weakly.
//
// Geometry: frame (in the superview's coordinates), bounds (origin = the scroll offset, size =
// the frame's size) and centre are kept consistent. Setting a frame whose size changes applies
// each subview's autoresizing mask at once and marks the view as needing layout.
//
// Layout: views with translatesAutoresizingMaskIntoConstraints() == false take their frames from
// the Auto Layout engine (ui/layout) in a layout pass: layoutIfNeeded() solves the active
// constraints, writes the frames back, then calls layoutSubviews() top-down on every view that
// needs layout, and repeats (bounded) while a layoutSubviews changed frames that constraints read.
//
// Animations: View::animate(...) runs the block at once (model values change immediately) and
// records, for frame, bounds and alpha changes made inside the block, the start and end values so
// that presentationFrame/presentationAlpha(time) give the on-screen value; the completion runs on
// the main queue after delay + duration with finished = true.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ui/core/Color.h"
#include "ui/core/Geometry.h"
#include "ui/layout/LayoutAnchor.h"

namespace ui {

class Constraint;
class GestureRecognizer;
class LayoutGuide;
class Window;

enum class Autoresizing : unsigned {
  none = 0,
  flexibleLeftMargin = 1 << 0,
  flexibleWidth = 1 << 1,
  flexibleRightMargin = 1 << 2,
  flexibleTopMargin = 1 << 3,
  flexibleHeight = 1 << 4,
  flexibleBottomMargin = 1 << 5,
};
constexpr Autoresizing operator|(Autoresizing a, Autoresizing b) {
  return static_cast<Autoresizing>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has(Autoresizing mask, Autoresizing flag) {
  return (static_cast<unsigned>(mask) & static_cast<unsigned>(flag)) != 0;
}

enum class AnimationOptions : unsigned {
  none = 0,
  layoutSubviews = 1 << 0,  // the platform's UIViewAnimationOptionLayoutSubviews
  curveEaseInOut = 0,       // default curve
  curveLinear = 1 << 1,
  curveEaseIn = 1 << 2,
  curveEaseOut = 1 << 3,
  allowUserInteraction = 1 << 4,
  beginFromCurrentState = 1 << 5,
};
constexpr AnimationOptions operator|(AnimationOptions a, AnimationOptions b) {
  return static_cast<AnimationOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has(AnimationOptions set, AnimationOptions flag) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

// Which property an in-flight animation changes (for presentation values).
enum class AnimatedProperty { frame, bounds, alpha };

class View : public std::enable_shared_from_this<View> {
 public:
  static std::shared_ptr<View> create();
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // --- Geometry ---
  Rect frame() const { return frame_; }
  virtual void setFrame(const Rect& frame);
  Rect bounds() const { return {boundsOrigin_, frame_.size}; }
  // Changes the bounds origin (scroll offset) and/or the size (the frame keeps its centre).
  void setBounds(const Rect& bounds);
  Point center() const { return {frame_.midX(), frame_.midY()}; }
  void setCenter(Point center);

  // --- Appearance ---
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  std::optional<Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = color; }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { cornerRadius_ = radius; }
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width) { borderWidth_ = width; }
  Color borderColor() const { return borderColor_; }
  void setBorderColor(Color color) { borderColor_ = color; }
  std::optional<Color> tintColor() const;  // own, else inherited from the superview chain
  void setTintColor(std::optional<Color> color) { tintColor_ = color; }
  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  Autoresizing autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(Autoresizing mask);

  // --- Hierarchy ---
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // Adds (or moves to the front, if already a subview) `view`; removes it from any former parent.
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, size_t index);
  void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
  void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  // Removes the view from its superview. Constraints that relate this subtree to views outside
  // it are deactivated, as on the platform. Safe when there is no superview.
  void removeFromSuperview();
  bool isDescendant(const View* ancestor) const;  // true for the view itself
  Window* window() const;                         // the window at the root, if any
  View* root();                                   // topmost ancestor (this when none)

  // Hooks for subclasses when the hierarchy changes (default: nothing).
  virtual void didMoveToSuperview() {}
  virtual void didMoveToWindow() {}
  virtual void willRemoveSubview(View*) {}

  // --- Layout ---
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Runs a layout pass over the whole hierarchy this view is in (the platform lays out the
  // window's engine; so do we).
  void layoutIfNeeded();
  // Override point: position subviews by hand. The default does nothing (frames of constrained
  // subviews are written by the engine before it is called).
  virtual void layoutSubviews() {}
  virtual Size sizeThatFits(Size size) const;
  // The natural size for Auto Layout; a negative component means "none".
  virtual Size intrinsicContentSize() const { return {-1, -1}; }
  void invalidateIntrinsicContentSize();

  bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizing_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool translates);

  // Safe area: the window's insets, reduced to the part that overlaps this view's bounds.
  EdgeInsets safeAreaInsets() const;
  // The guide whose frame is bounds inset by safeAreaInsets(); usable in constraints.
  LayoutGuide& safeAreaLayoutGuide();
  // The frame of the safe-area guide in this view's coordinates.
  Rect safeAreaLayoutFrame() const;

  // Anchors for constraints.
  XAnchor leadingAnchor() { return {this, nullptr, Attribute::leading}; }
  XAnchor trailingAnchor() { return {this, nullptr, Attribute::trailing}; }
  XAnchor leftAnchor() { return {this, nullptr, Attribute::left}; }
  XAnchor rightAnchor() { return {this, nullptr, Attribute::right}; }
  XAnchor centerXAnchor() { return {this, nullptr, Attribute::centerX}; }
  YAnchor topAnchor() { return {this, nullptr, Attribute::top}; }
  YAnchor bottomAnchor() { return {this, nullptr, Attribute::bottom}; }
  YAnchor centerYAnchor() { return {this, nullptr, Attribute::centerY}; }
  DimensionAnchor widthAnchor() { return {this, nullptr, Attribute::width}; }
  DimensionAnchor heightAnchor() { return {this, nullptr, Attribute::height}; }

  // Constraints installed on this view (activation installs a constraint on the nearest common
  // ancestor of its items).
  const std::vector<std::shared_ptr<Constraint>>& constraints() const { return constraints_; }
  void addConstraint(const std::shared_ptr<Constraint>& constraint);     // activates it
  void removeConstraint(const std::shared_ptr<Constraint>& constraint);  // deactivates it
  // Every active constraint whose first or second item is this view (or its safe-area guide).
  std::vector<std::shared_ptr<Constraint>> constraintsAffecting() const;

  // --- Touches ---
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
  // The deepest visible, interactive descendant containing `point` (in this view's coordinates):
  // hidden views, views with alpha below 0.01 and non-interactive views are skipped, and so are
  // their subtrees; subviews are tried front to back.
  virtual std::shared_ptr<View> hitTest(Point point);
  virtual bool pointInside(Point point) const;
  // A view that tracks touches itself (enabled controls, text views) receives the touch calls
  // below for a touch that begins on it or on a descendant, and a tap recogniser on one of its
  // ancestors does not fire for that touch (the platform's rule for controls). Points are in
  // the view's own coordinates.
  virtual bool handlesTouchesItself() const { return false; }
  // Whether, while tracking a touch, this view keeps its ancestors' tap recognisers from firing.
  // On the platform controls do. A tracker that returns false lets a tap recogniser above it
  // fire, which cancels the tracker's own touch handling (ui::TableView does not track touches
  // at all, so it needs no override).
  virtual bool preventsAncestorTaps() const { return true; }
  virtual void touchBegan(Point) {}
  virtual void touchMoved(Point) {}
  virtual void touchEnded(Point) {}
  virtual void touchCancelled() {}
  Point convert(Point point, const View* to) const;    // to == nullptr: to window/root coordinates
  Point convertFrom(Point point, const View* from) const;
  Rect convert(const Rect& rect, const View* to) const;

  // Ends editing in this view's subtree: the first responder inside it resigns.
  virtual bool endEditing(bool force);
  virtual bool isFirstResponder() const { return false; }
  virtual bool resignFirstResponder() { return false; }

  // --- Animations ---
  static void animate(double duration, std::function<void()> animations, std::function<void(bool)> completion = {});
  static void animate(double duration, double delay, AnimationOptions options, std::function<void()> animations,
                      std::function<void(bool)> completion = {});
  // The spring form (usingSpringWithDamping:initialSpringVelocity:).
  static void animate(double duration, double delay, double damping, double velocity, AnimationOptions options,
                      std::function<void()> animations, std::function<void(bool)> completion = {});
  static bool isInsideAnimationBlock();

  // Presentation values at main-queue time `time` (the model value when no animation is running).
  Rect presentationFrame(double time) const;
  Rect presentationBounds(double time) const;
  double presentationAlpha(double time) const;
  bool hasRunningAnimation(double time) const;

  // --- Drawing ---
  // Views that draw themselves (the SDK's player views) override this; `bounds` is in the view's
  // own coordinates and `time` is main-queue time. The default draws nothing.
  virtual void drawContent(cairo_t* cr, const Rect& bounds, double time) const;
  virtual bool drawsContent() const { return false; }
  // For a view that draws its own content: a value that changes whenever what drawContent()
  // draws at `time` changes (a video tile's picture number, caption and frame), so that a renderer
  // keeping its last frame draws the view again only then. Without one (the default) the content
  // is taken to change with time, and such a view is drawn again on every frame.
  virtual std::optional<uint64_t> contentVersion(double time) const;

  // --- Debugging ---
  // The class name shown by describe(); subclasses override.
  virtual std::string className() const { return "View"; }
  // The tree below this view with frames, alpha, hidden flags and constraints, one view a line.
  std::string describe() const;

  // Layout engine bookkeeping (ui/layout); not for the kit.
  struct LayoutState;
  LayoutState* layoutState() const { return layoutState_.get(); }
  LayoutState& ensureLayoutState();

 protected:
  // Made only through create() (or a subclass's).
  View();
  // Called by setFrame/setBounds when the size changed (after the autoresizing masks applied).
  virtual void boundsSizeDidChange(Size oldSize);

 private:
  friend class LayoutEngine;
  friend class Constraint;
  void applyAutoresizing(Size oldSize);
  // setFrame's work, the frame given as four values: a layout pass calls it directly for views
  // of this class itself (nothing overrides their setFrame), with the values in registers.
  // False when the frame stays (the same, or not finite).
  bool placeFrame(double x, double y, double width, double height);
  // placeFrame's work but the engine's notice (the engine is the one setting the frame);
  // `plainLeaf`: for a plain view without subviews (no children to resize, the base's
  // boundsSizeDidChange).
  template <bool plainLeaf>
  bool moveFrame(double x, double y, double width, double height);
  // True for a view of this class itself, not of a subclass: its setFrame and layoutSubviews
  // are this class's own.
  bool isPlainView() const { return &typeid(*this) == &typeid(View); }
  // A plain view without subviews: setting its frame runs no other code (no override, no
  // autoresizing of children).
  bool isPlainLeaf() const { return subviews_.empty() && isPlainView(); }
  // A frame the layout pass writes to a plain leaf.
  struct SolvedFrame {
    View* view;
    double x, y, width, height;
  };
  // Writes the frames in order, as placeFrame does for views the engine sets; true when any
  // moved. Only for plain leaves, so that nothing else runs meanwhile.
  static bool placeSolvedFrames(const SolvedFrame* frames, size_t count);
  bool layoutSubtree();  // layoutSubviews top-down where needed; true when any ran
  void markSubtreeWaiting();  // setNeedsLayout's walk up the tree
  void recordAnimation(AnimatedProperty property, Rect fromRect, double fromAlpha);

  struct Animation;

  Rect frame_;
  // What setting a frame reads comes next, together: a layout pass sets thousands.
  std::unique_ptr<LayoutState> layoutState_;
  Autoresizing autoresizingMask_ = Autoresizing::none;
  bool translatesAutoresizing_ = true;
  bool needsLayout_ = true;
  // This view or one below it needs layout (see setNeedsLayout): a layout pass skips subtrees
  // where nothing does.
  bool subtreeNeedsLayout_ = true;
  // Some subview may follow this view's size through its autoresizing mask (set when one joins
  // or changes its mask or frame role, cleared when a resize finds none).
  bool childrenMayAutoresize_ = false;
  // superview_'s target, for the hot paths that only need to reach it: read through
  // superviewIfAlive(), which checks superview_ first.
  View* superviewTarget_ = nullptr;
  std::weak_ptr<View> superview_;
  View* superviewIfAlive() const { return superview_.expired() ? nullptr : superviewTarget_; }
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<Animation> animations_;
  // The subviews whose subtreeNeedsLayout_ is set, in the order they were marked: a layout pass
  // visits these instead of every subview (a table may hold thousands of cells). A child is
  // listed when its mark is set while it has this superview, or when it arrives marked, and
  // leaves the list when it leaves this view; the pass takes the list.
  std::vector<View*> waitingChildren_;

  Point boundsOrigin_;
  double alpha_ = 1.0;
  bool hidden_ = false;
  std::optional<Color> backgroundColor_;
  double cornerRadius_ = 0;
  bool clipsToBounds_ = false;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  std::optional<Color> tintColor_;
  long tag_ = 0;
  bool userInteractionEnabled_ = true;

  std::vector<std::shared_ptr<Constraint>> constraints_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
  std::unique_ptr<LayoutGuide> safeAreaGuide_;
};

// A weak handle for closures that must not keep a view alive: `weakly(view, fn)` returns a
// callable that runs fn(locked view) only while the view exists.
template <class T, class F>
auto weakly(const std::shared_ptr<T>& object, F fn) {
  return [weak = std::weak_ptr<T>(object), fn = std::move(fn)](auto&&... args) {
    if (auto strong = weak.lock()) fn(*strong, std::forward<decltype(args)>(args)...);
  };
}

}  // namespace ui
