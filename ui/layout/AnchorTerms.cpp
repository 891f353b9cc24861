/*
 * Rewrites a constraint as a weighted sum of view variables plus a constant, the form the solver
 * works with. constraintTerms() runs anchorTerms() on the first anchor with factor 1 and on the
 * second with the negated multiplier, both adding to the same list and constant. The remaining
 * functions translate priorities and relations and read a frame by axis.
 */
#include "ui/layout/AnchorTerms.h"

#include <algorithm>
#include <cmath>

namespace ui::layout {

double frameValue(const View& view, int axis) {
  const Rect f = view.frame();
  switch (axis) {
    case kX: return f.x();
    case kY: return f.y();
    case kWidth: return f.width();
    default: return f.height();
  }
}

bool isHorizontal(Attribute a) {
  return a == Attribute::left || a == Attribute::right || a == Attribute::leading || a == Attribute::trailing ||
         a == Attribute::centerX || a == Attribute::width;
}

// A frame is relative to its superview, so a position is the sum of the positions from the view up
// to just below the owner. On false, out and constant may already hold part of the terms.
bool anchorTerms(const AnchorBase& anchor, View* owner, double factor, std::vector<VarRef>& out, double& constant,
                 EdgeInsets* insetsOut) {
  View* view = anchor.view;
  if (!view || anchor.attribute == Attribute::notAnAttribute) return false;
  const bool horizontal = isHorizontal(anchor.attribute);
  const int position = horizontal ? kX : kY;
  const int size = horizontal ? kWidth : kHeight;
  // Share of the size added to the position: right is x + width, centerX is x + 0.5 * width. Width
  // and height use the size alone.
  double sizeFactor = 0;
  bool usesPosition = true;
  switch (anchor.attribute) {
    case Attribute::left:
    case Attribute::leading:
    case Attribute::top: break;
    case Attribute::right:
    case Attribute::trailing:
    case Attribute::bottom: sizeFactor = 1; break;
    case Attribute::centerX:
    case Attribute::centerY: sizeFactor = 0.5; break;
    case Attribute::width:
    case Attribute::height:
      sizeFactor = 1;
      usesPosition = false;
      break;
    case Attribute::notAnAttribute: return false;
  }
  // The owner's own edges start at 0 in its coordinates, so its left adds no variable and its
  // right only its width.
  if (usesPosition && view != owner) {
    out.push_back({view, position, factor});
    for (auto parent = view->superview(); parent.get() != owner; parent = parent->superview()) {
      if (!parent) return false;
      out.push_back({parent.get(), position, factor});
      const Point origin = parent->bounds().origin;
      // A scrolled parent shifts its children: with a bounds origin of 100, a child at 150 lies at
      // 50.
      constant -= factor * (horizontal ? origin.x : origin.y);
    }
  }
  if (sizeFactor != 0) out.push_back({view, size, factor * sizeFactor});
  if (anchor.guide) {
    const EdgeInsets e = view->safeAreaInsets();
    if (insetsOut) *insetsOut = e;
    const double lead = horizontal ? e.left : e.top;
    const double trail = horizontal ? e.right : e.bottom;
    // With insets of 47 top and 34 bottom, top moves by 47, bottom by -34, centerY by 6.5 and
    // height by -81.
    double shift = 0;
    switch (anchor.attribute) {
      case Attribute::left:
      case Attribute::leading:
      case Attribute::top: shift = lead; break;
      case Attribute::right:
      case Attribute::trailing:
      case Attribute::bottom: shift = -trail; break;
      case Attribute::centerX:
      case Attribute::centerY: shift = (lead - trail) / 2; break;
      case Attribute::width:
      case Attribute::height: shift = -(lead + trail); break;
      case Attribute::notAnAttribute: break;
    }
    constant += factor * shift;
  }
  return true;
}

double clampLarge(double v) { return std::clamp(v, -kLargest, kLargest); }

// Leaves out the constraint's own constant and relation. An entry of insets is written only when
// its anchor is a guide, so the caller must initialise both.
bool constraintTerms(const Constraint& c, std::vector<VarRef>& out, double& constant, EdgeInsets insets[2]) {
  out.clear();
  constant = 0;
  if (!anchorTerms(c.first(), c.owner(), 1, out, constant, &insets[0])) return false;
  if (c.second() && !anchorTerms(*c.second(), c.owner(), -clampLarge(c.multiplier()), out, constant, &insets[1])) {
    return false;
  }
  return true;
}

// Below required, priority 750 weighs 10^5 and 300 weighs 100; values under 1 count as 1.
double strengthFor(LayoutPriority priority) {
  if (!(priority < kPriorityRequired)) return Solver::kRequired;
  // Each 150 points of priority weigh ten times more, so stronger constraints give way last.
  return std::pow(10.0, std::clamp<double>(priority, 1, 999) / 150.0);
}

Solver::Relation solverRelation(Relation r) {
  switch (r) {
    case Relation::lessThanOrEqual: return Solver::Relation::lessOrEqual;
    case Relation::greaterThanOrEqual: return Solver::Relation::greaterOrEqual;
    case Relation::equal: break;
  }
  return Solver::Relation::equal;
}

}  // namespace ui::layout
