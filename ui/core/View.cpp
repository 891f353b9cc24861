#include "ui/core/View.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "ui/core/Log.h"
#include "ui/core/Gesture.h"
#include "ui/core/ViewAnimation.h"
#include "ui/core/Window.h"
#include "ui/layout/LayoutEngine.h"

#include "ui/layout/LayoutState.h"

namespace ui {
namespace {

// Counts frame changes, so that a layout pass knows whether layoutSubviews moved anything.
uint64_t gFrameChanges = 0;
// The view whose layoutSubviews is running: its subviews' size changes do not mark it again.
const View* gLayingOut = nullptr;
// How many layout traversals (View::layoutSubtree from a root) are running.
int gTraversals = 0;
// Views removed from their superviews during a traversal, kept until it ends: the traversal
// walks its lists of waiting children by plain pointers, and a view's layoutSubviews may remove
// a sibling, a child or the view itself.
std::vector<std::shared_ptr<View>> gRemovedDuringTraversal;

bool finite(const Rect& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// One axis of the autoresizing rules: the superview's size on that axis changed by `delta`;
// the flexible parts among (leading margin, size, trailing margin) share the change in
// proportion to their current lengths, or equally when those lengths add up to zero.
void resizeAxis(double& origin, double& length, double oldSuper, double delta, bool flexLead, bool flexSize,
                bool flexTrail) {
  const int count = int(flexLead) + int(flexSize) + int(flexTrail);
  if (count == 0 || delta == 0) return;
  const double lead = origin, trail = oldSuper - origin - length;
  double total = (flexLead ? lead : 0) + (flexSize ? length : 0) + (flexTrail ? trail : 0);
  auto share = [&](double part) { return total != 0 ? delta * part / total : delta / count; };
  const double dLead = flexLead ? share(lead) : 0;
  const double dSize = flexSize ? share(length) : 0;
  origin += dLead;
  length += dSize;
}

}  // namespace

std::shared_ptr<View> View::create() { return std::shared_ptr<View>(new View()); }

View::View() {
  // Views call into the engine until their destructor: make sure it is constructed first, so
  // that it is destroyed after any view kept in static storage.
  LayoutEngine::shared();
}

View::~View() {
  for (const auto& recognizer : gestureRecognizers_) recognizer->attach({});
  LayoutEngine::shared().viewDestroyed(*this);
}

// --- Geometry ---

void View::setFrame(const Rect& frame) { placeFrame(frame.x(), frame.y(), frame.width(), frame.height()); }

template <bool plainLeaf>
bool View::moveFrame(double x, double y, double width, double height) {
  if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height))) {
    log::debug("{}: ignoring a frame that is not finite", className());
    return false;
  }
  const Rect old = frame_;
  if (old.x() == x && old.y() == y && old.width() == width && old.height() == height) return false;
  frame_ = Rect{x, y, width, height};
  ++gFrameChanges;
  if (gOpenAnimationBlocks > 0 || !animations_.empty()) recordAnimation(AnimatedProperty::frame, old, alpha_);
  if (old.width() != width || old.height() != height) {
    if (!plainLeaf && !subviews_.empty()) applyAutoresizing(old.size);
    View* parent = superviewIfAlive();
    if (plainLeaf && !needsLayout_ && !subtreeNeedsLayout_ && gTraversals == 0 && parent &&
        parent->subtreeNeedsLayout_) {
      // Set by the engine's pass, whose traversal follows at once and reaches the superview
      // (it waits): it would visit this view only to clear its marks, as the base's
      // layoutSubviews does nothing and there are no subviews. They are not set.
      if (parent != gLayingOut) parent->needsLayout_ = true;
      return true;
    }
    needsLayout_ = true;
    if (!subtreeNeedsLayout_ && gTraversals == 0 && parent && parent->subtreeNeedsLayout_) {
      // What setNeedsLayout does when the superview waits already (a pass resizing its rows):
      // this view joins the superview's list.
      subtreeNeedsLayout_ = true;
      parent->waitingChildren_.push_back(this);
    } else {
      setNeedsLayout();
    }
    if (parent && parent != gLayingOut) parent->setNeedsLayout();
    if (!plainLeaf) boundsSizeDidChange(old.size);
  }
  return true;
}

bool View::placeFrame(double x, double y, double width, double height) {
  if (!moveFrame<false>(x, y, width, height)) return false;
  // The engine knows the view (and is not the one setting this frame).
  if (layoutState_ && !LayoutEngine::isWriting(*this)) LayoutEngine::shared().viewGeometryChanged(*this);
  return true;
}

bool View::placeSolvedFrames(const SolvedFrame* frames, size_t count) {
  bool moved = false;
  for (size_t i = 0; i < count; ++i) {
    const SolvedFrame& f = frames[i];
    moved = f.view->moveFrame<true>(f.x, f.y, f.width, f.height) || moved;
  }
  return moved;
}

void View::setBounds(const Rect& bounds) {
  if (!finite(bounds)) {
    log::debug("{}: ignoring bounds that are not finite", className());
    return;
  }
  if (bounds.size != frame_.size) {
    // A size change keeps the centre, as on the platform; the frame records the animation.
    const Point c = center();
    boundsOrigin_ = bounds.origin;
    setFrame({c.x - bounds.width() / 2, c.y - bounds.height() / 2, bounds.width(), bounds.height()});
    return;
  }
  if (bounds.origin == boundsOrigin_) return;
  const Rect old = this->bounds();
  boundsOrigin_ = bounds.origin;
  recordAnimation(AnimatedProperty::bounds, old, alpha_);
  setNeedsLayout();
  LayoutEngine::shared().viewGeometryChanged(*this);
}

void View::setAutoresizingMask(Autoresizing mask) {
  autoresizingMask_ = mask;
  if (View* parent = superviewIfAlive()) parent->childrenMayAutoresize_ = true;
}

void View::setCenter(Point c) { setFrame({c.x - frame_.width() / 2, c.y - frame_.height() / 2, frame_.width(), frame_.height()}); }

void View::applyAutoresizing(Size oldSize) {
  const double dw = frame_.width() - oldSize.width, dh = frame_.height() - oldSize.height;
  const auto resizes = [](const std::shared_ptr<View>& child) {
    return child->translatesAutoresizing_ && child->autoresizingMask_ != Autoresizing::none;
  };
  // Constrained children (a stack's rows) are placed by the engine: nothing to copy for them.
  if (!childrenMayAutoresize_) return;
  if (std::none_of(subviews_.begin(), subviews_.end(), resizes)) {
    childrenMayAutoresize_ = false;
    return;
  }
  // Copy: a child's frame change may run code that edits this list.
  const auto children = subviews_;
  for (const auto& child : children) {
    if (!child->translatesAutoresizing_ || child->autoresizingMask_ == Autoresizing::none) continue;
    const Autoresizing m = child->autoresizingMask_;
    Rect f = child->frame_;
    double x = f.x(), w = f.width(), y = f.y(), h = f.height();
    resizeAxis(x, w, oldSize.width, dw, has(m, Autoresizing::flexibleLeftMargin), has(m, Autoresizing::flexibleWidth),
               has(m, Autoresizing::flexibleRightMargin));
    resizeAxis(y, h, oldSize.height, dh, has(m, Autoresizing::flexibleTopMargin), has(m, Autoresizing::flexibleHeight),
               has(m, Autoresizing::flexibleBottomMargin));
    child->setFrame({x, y, w, h});
  }
}

void View::boundsSizeDidChange(Size) {}

// --- Appearance ---

void View::setAlpha(double alpha) {
  if (std::isnan(alpha)) {
    log::debug("{}: ignoring a NaN alpha", className());
    return;
  }
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha == alpha_) return;
  const double old = alpha_;
  alpha_ = alpha;
  recordAnimation(AnimatedProperty::alpha, frame_, old);
}

void View::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  // A stack view (or any view arranging its subviews) must place its children again.
  if (auto parent = superview_.lock()) parent->setNeedsLayout();
}

std::optional<Color> View::tintColor() const {
  for (const View* v = this; v; v = v->superview_.lock().get())
    if (v->tintColor_) return v->tintColor_;
  return std::nullopt;
}

// --- Hierarchy ---

namespace {
void notifyMovedToWindow(View& view) {
  view.didMoveToWindow();
  const auto children = view.subviews();
  for (const auto& child : children) notifyMovedToWindow(*child);
}
}  // namespace

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, subviews_.size() + 1); }

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
  if (!view) {
    log::debug("{}: ignoring a null subview", className());
    return;
  }
  if (isDescendant(view.get())) {
    log::debug("{}: ignoring a subview that is this view or one of its ancestors", className());
    return;
  }
  if (view->superview_.lock().get() == this) {
    // Reordering among the same siblings: no hierarchy change.
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    subviews_.erase(it);
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
    setNeedsLayout();
    return;
  }
  Window* oldWindow = view->window();
  auto keep = view;
  view->removeFromSuperview();
  subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
  view->superview_ = weak_from_this();
  view->superviewTarget_ = this;
  childrenMayAutoresize_ = true;
  if (view->subtreeNeedsLayout_) waitingChildren_.push_back(view.get());  // arrives marked
  view->setNeedsLayout();
  setNeedsLayout();
  LayoutEngine::shared().viewGeometryChanged(*view);
  view->didMoveToSuperview();
  if (view->window() != oldWindow) notifyMovedToWindow(*view);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == sibling; });
  if (it == subviews_.end() || !sibling) {
    log::debug("{}: insertSubviewBelow: the sibling is not a subview; adding on top", className());
    addSubview(view);
    return;
  }
  if (view.get() == sibling) return;
  size_t index = size_t(it - subviews_.begin());
  // When the view is already a sibling in front of `sibling`, removing it does not move the index.
  auto own = std::find(subviews_.begin(), subviews_.end(), view);
  if (own != subviews_.end() && own < it) --index;
  insertSubview(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == sibling; });
  if (it == subviews_.end() || !sibling) {
    log::debug("{}: insertSubviewAbove: the sibling is not a subview; adding on top", className());
    addSubview(view);
    return;
  }
  if (view.get() == sibling) return;
  size_t index = size_t(it - subviews_.begin()) + 1;
  auto own = std::find(subviews_.begin(), subviews_.end(), view);
  if (own != subviews_.end() && own < it) --index;
  insertSubview(view, index);
}

void View::bringSubviewToFront(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == view; });
  if (it == subviews_.end()) {
    log::debug("{}: bringSubviewToFront: not a subview", className());
    return;
  }
  std::rotate(it, it + 1, subviews_.end());
}

void View::sendSubviewToBack(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == view; });
  if (it == subviews_.end()) {
    log::debug("{}: sendSubviewToBack: not a subview", className());
    return;
  }
  std::rotate(subviews_.begin(), it, it + 1);
}

void View::removeFromSuperview() {
  auto parent = superview();
  if (!parent) return;
  auto keep = weak_from_this().lock();  // the superview's reference may be the last one
  if (gTraversals > 0 && keep) gRemovedDuringTraversal.push_back(keep);
  Window* oldWindow = window();
  if (oldWindow) {
    // A first responder that leaves its window resigns.
    if (auto responder = oldWindow->firstResponder(); responder && responder->isDescendant(this)) {
      responder->resignFirstResponder();
      if (oldWindow->firstResponder() == responder) oldWindow->setFirstResponder({});
    }
  }
  parent->willRemoveSubview(this);
  auto& siblings = parent->subviews_;
  // Looked for from both ends at once: views mostly leave near one end (a table's oldest cells
  // sit at the back, a container's newest views at the front), and a table may hold thousands.
  auto it = siblings.end();
  for (size_t lo = 0, hi = siblings.size(); lo < hi; ++lo, --hi) {
    if (siblings[lo].get() == this) {
      it = siblings.begin() + static_cast<std::ptrdiff_t>(lo);
      break;
    }
    if (siblings[hi - 1].get() == this) {
      it = siblings.begin() + static_cast<std::ptrdiff_t>(hi - 1);
      break;
    }
  }
  if (it == siblings.end()) return;  // willRemoveSubview already took it out
  siblings.erase(it);
  if (subtreeNeedsLayout_) std::erase(parent->waitingChildren_, this);
  superview_.reset();
  superviewTarget_ = nullptr;
  parent->setNeedsLayout();
  LayoutEngine::shared().viewRemovedFromSuperview(*this);
  didMoveToSuperview();
  if (oldWindow) notifyMovedToWindow(*this);
}

bool View::isDescendant(const View* ancestor) const {
  if (!ancestor) return false;
  for (const View* v = this; v;) {
    if (v == ancestor) return true;
    auto parent = v->superview_.lock();
    v = parent.get();
  }
  return false;
}

View* View::root() {
  View* v = this;
  while (View* parent = v->superviewIfAlive()) v = parent;
  return v;
}

Window* View::window() const { return dynamic_cast<Window*>(const_cast<View*>(this)->root()); }

// --- Layout ---

void View::setNeedsLayout() {
  needsLayout_ = true;
  // The ancestors learn that something below them waits, so that a layout pass can skip the
  // subtrees where nothing does. Outside a traversal every marked view has marked ancestors, so
  // a view marked already has nothing to climb (a pass that resizes thousands of siblings
  // climbs once).
  if (subtreeNeedsLayout_ && gTraversals == 0) return;
  markSubtreeWaiting();
}

void View::markSubtreeWaiting() {
  // The walk stops at the first marked ancestor; during a traversal the marks above are being
  // cleared, so it goes all the way up.
  for (View* v = this; v;) {
    if (v->subtreeNeedsLayout_ && gTraversals == 0 && v != this) return;
    const bool listed = v->subtreeNeedsLayout_;
    v->subtreeNeedsLayout_ = true;
    View* parent = v->superviewIfAlive();
    if (parent && !listed) parent->waitingChildren_.push_back(v);
    v = parent;
  }
}

bool View::layoutSubtree() {
  if (!subtreeNeedsLayout_) return false;
  subtreeNeedsLayout_ = false;
  bool ran = false;
  if (needsLayout_) {
    // The flag is cleared first, so that layoutSubviews can ask for another pass.
    needsLayout_ = false;
    ran = true;
    const View* outer = gLayingOut;
    gLayingOut = this;
    layoutSubviews();
    gLayingOut = outer;
  }
  // Only the children that wait are visited, so a pass costs what changed, not how many
  // subviews there are. The list is taken for the walk: a child's layoutSubviews may add or
  // remove subviews, so each is checked to be still here when its turn comes (a view removed
  // during the traversal lives until it ends, so the pointers stay valid); a sibling it marks
  // joins the fresh list and is laid out in the next pass (the mark goes up to the root during
  // a traversal, so that pass happens).
  if (waitingChildren_.empty()) return ran;
  std::vector<View*> waiting;
  waiting.swap(waitingChildren_);
  const size_t count = waiting.size();
  for (size_t i = 0; i < count; ++i) {
    // Siblings lie far apart in memory: the one a few turns ahead is asked for now.
    if (i + 8 < count) {
      __builtin_prefetch(waiting[i + 8]);
      __builtin_prefetch(reinterpret_cast<const char*>(waiting[i + 8]) + 64);
    }
    View* child = waiting[i];
    if (child->superviewTarget_ != this) continue;
    if (child->waitingChildren_.empty() && child->isPlainView()) {
      // A plain leaf (a stack's row): its layoutSubviews is the base's, which does nothing.
      if (child->subtreeNeedsLayout_) {
        ran = ran || child->needsLayout_;
        child->subtreeNeedsLayout_ = false;
        child->needsLayout_ = false;
      }
      continue;
    }
    ran = child->layoutSubtree() || ran;
  }
  // The list's storage is kept for the next pass unless the walk listed children anew.
  if (waitingChildren_.empty()) {
    waiting.clear();
    waiting.swap(waitingChildren_);
  }
  return ran;
}

void View::layoutIfNeeded() {
  View* top = root();
  auto keep = top->weak_from_this().lock();
  constexpr int kMaxPasses = 8;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const uint64_t before = gFrameChanges;
    const bool solved = LayoutEngine::shared().updateFrames(top);
    ++gTraversals;
    const bool ran = top->layoutSubtree();
    if (--gTraversals == 0 && !gRemovedDuringTraversal.empty()) {
      // Released outside the traversal: a destructor may remove further views.
      std::vector<std::shared_ptr<View>> removed;
      removed.swap(gRemovedDuringTraversal);
      removed.clear();
    }
    if (!solved && !ran) return;
    if (!ran && gFrameChanges == before) return;
    if (pass == kMaxPasses - 1) log::debug("{}: layout did not settle after {} passes", top->className(), kMaxPasses);
  }
}

Size View::sizeThatFits(Size) const { return frame_.size; }

void View::invalidateIntrinsicContentSize() {
  LayoutEngine::shared().viewGeometryChanged(*this);
  if (auto parent = superview()) parent->setNeedsLayout();
  setNeedsLayout();
}

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
  if (translates == translatesAutoresizing_) return;
  translatesAutoresizing_ = translates;
  if (View* parent = superviewIfAlive()) parent->childrenMayAutoresize_ = true;
  LayoutEngine::shared().viewGeometryChanged(*this);
  if (auto parent = superview()) parent->setNeedsLayout();
}

EdgeInsets View::safeAreaInsets() const {
  const Window* w = window();
  if (!w) return {};
  const EdgeInsets insets = w->windowSafeAreaInsets();
  const Rect win = w->bounds();
  const Rect safe = win.inset(insets);
  const Rect r = convert(bounds(), nullptr);
  auto clampTo = [](double v, double max) { return std::clamp(v, 0.0, std::max(0.0, max)); };
  return {clampTo(safe.minY() - r.minY(), r.height()), clampTo(safe.minX() - r.minX(), r.width()),
          clampTo(r.maxY() - safe.maxY(), r.height()), clampTo(r.maxX() - safe.maxX(), r.width())};
}

LayoutGuide& View::safeAreaLayoutGuide() {
  if (!safeAreaGuide_) safeAreaGuide_ = std::make_unique<LayoutGuide>(this);
  return *safeAreaGuide_;
}

Rect View::safeAreaLayoutFrame() const { return bounds().inset(safeAreaInsets()); }

// --- Touches ---

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) {
    log::debug("{}: ignoring a null gesture recogniser", className());
    return;
  }
  if (auto former = recognizer->view(); former && former != this) former->removeGestureRecognizer(recognizer.get());
  if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) != gestureRecognizers_.end()) return;
  gestureRecognizers_.push_back(recognizer);
  recognizer->attach(weak_from_this());
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  auto it = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(),
                         [&](const auto& r) { return r.get() == recognizer; });
  if (it == gestureRecognizers_.end()) return;
  auto keep = *it;
  gestureRecognizers_.erase(it);
  keep->attach({});
}

std::shared_ptr<View> View::hitTest(Point point) {
  if (hidden_ || alpha_ < 0.01 || !userInteractionEnabled_ || !pointInside(point)) return nullptr;
  const auto children = subviews_;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const View& child = **it;
    const Point inChild{point.x - child.frame_.x() + child.boundsOrigin_.x,
                        point.y - child.frame_.y() + child.boundsOrigin_.y};
    if (auto hit = (*it)->hitTest(inChild)) return hit;
  }
  return weak_from_this().lock();
}

bool View::pointInside(Point point) const { return bounds().contains(point); }

namespace {
// A point in `view`'s coordinates expressed in its root's coordinates, and back.
Point toRoot(const View* view, Point p) {
  for (const View* v = view; v;) {
    auto parent = v->superview();
    if (!parent) break;
    p = {p.x - v->bounds().x() + v->frame().x(), p.y - v->bounds().y() + v->frame().y()};
    v = parent.get();
  }
  return p;
}
Point fromRoot(const View* view, Point p) {
  // Collect the path root -> view, then apply the inverse steps top-down.
  std::vector<const View*> path;
  for (const View* v = view; v;) {
    auto parent = v->superview();
    if (!parent) break;
    path.push_back(v);
    v = parent.get();
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const View* v = *it;
    p = {p.x - v->frame().x() + v->bounds().x(), p.y - v->frame().y() + v->bounds().y()};
  }
  return p;
}
}  // namespace

Point View::convert(Point point, const View* to) const {
  const Point inRoot = toRoot(this, point);
  if (!to) return inRoot;
  if (const_cast<View*>(to)->root() != const_cast<View*>(this)->root())
    log::debug("{}: converting between views in different hierarchies", className());
  return fromRoot(to, inRoot);
}

Point View::convertFrom(Point point, const View* from) const {
  const Point inRoot = from ? toRoot(from, point) : point;
  return fromRoot(this, inRoot);
}

Rect View::convert(const Rect& rect, const View* to) const {
  const Point a = convert(rect.origin, to);
  return {a, rect.size};
}

bool View::endEditing(bool force) {
  if (isFirstResponder()) return resignFirstResponder() || force;
  const auto children = subviews_;
  for (const auto& child : children)
    if (child->endEditing(force)) return true;
  return false;
}

// --- Drawing ---

void View::drawContent(cairo_t*, const Rect&, double) const {}

std::optional<uint64_t> View::contentVersion(double) const { return std::nullopt; }

// --- Debugging ---

namespace {
void describeInto(const View& view, std::ostringstream& out, int depth) {
  out << std::string(size_t(depth) * 2, ' ') << view.className() << " " << &view << " frame=" << view.frame();
  if (view.bounds().origin != Point{}) out << " boundsOrigin=" << view.bounds().origin;
  if (view.alpha() != 1.0) out << " alpha=" << view.alpha();
  if (view.isHidden()) out << " hidden";
  if (view.tag() != 0) out << " tag=" << view.tag();
  if (!view.isUserInteractionEnabled()) out << " noInteraction";
  if (!view.translatesAutoresizingMaskIntoConstraints()) out << " autolayout";
  if (view.backgroundColor()) out << " bg=" << *view.backgroundColor();
  if (!view.constraints().empty()) out << " constraints=" << view.constraints().size();
  if (!view.gestureRecognizers().empty()) out << " gestures=" << view.gestureRecognizers().size();
  out << "\n";
  for (const auto& child : view.subviews()) describeInto(*child, out, depth + 1);
}
}  // namespace

std::string View::describe() const {
  std::ostringstream out;
  describeInto(*this, out, 0);
  return out.str();
}

}  // namespace ui
