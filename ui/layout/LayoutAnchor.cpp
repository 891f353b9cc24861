/*
 * Turns pairs of anchors, or an anchor and a number, into Constraint objects. A guide's anchor
 * methods pair the owning view with the guide itself, so that the engine takes its variables from
 * the view and its shift from the view's safe-area insets. The builders then pass view, guide and
 * attribute on with a relation, a multiplier and a constant. Since x, y and dimension anchors are
 * separate types that accept only their own kind, a mixed pair such as leading to top does not
 * compile.
 */
#include "ui/layout/LayoutAnchor.h"

#include "ui/core/View.h"
#include "ui/layout/Constraint.h"

namespace ui {

namespace {
std::shared_ptr<Constraint> make(const AnchorBase& first, Relation relation, const AnchorBase& second,
                                 double multiplier, double constant) {
  return std::make_shared<Constraint>(first, relation, second, multiplier, constant);
}
}  // namespace

Rect LayoutGuide::layoutFrame() const {
  // A guide without an owning view reports a default Rect.
  if (!owningView_) return {};
  return owningView_->safeAreaLayoutFrame();
}

// The guide pointer is what tells this anchor from the view's own: with a bottom inset of 34 in a
// view 800 high, the guide's bottom solves to 766.
XAnchor LayoutGuide::leadingAnchor() { return {{owningView_, this, Attribute::leading}}; }
XAnchor LayoutGuide::trailingAnchor() { return {{owningView_, this, Attribute::trailing}}; }
XAnchor LayoutGuide::leftAnchor() { return {{owningView_, this, Attribute::left}}; }
XAnchor LayoutGuide::rightAnchor() { return {{owningView_, this, Attribute::right}}; }
XAnchor LayoutGuide::centerXAnchor() { return {{owningView_, this, Attribute::centerX}}; }
YAnchor LayoutGuide::topAnchor() { return {{owningView_, this, Attribute::top}}; }
YAnchor LayoutGuide::bottomAnchor() { return {{owningView_, this, Attribute::bottom}}; }
YAnchor LayoutGuide::centerYAnchor() { return {{owningView_, this, Attribute::centerY}}; }
DimensionAnchor LayoutGuide::widthAnchor() { return {{owningView_, this, Attribute::width}}; }
DimensionAnchor LayoutGuide::heightAnchor() { return {{owningView_, this, Attribute::height}}; }

// Positions take no multiplier, so it is fixed at 1: a constant of 8 puts this edge 8 to the right
// of the other.
std::shared_ptr<Constraint> XAnchor::constraint(const XAnchor& other, double constant) const {
  return make(*this, Relation::equal, other, 1, constant);
}
std::shared_ptr<Constraint> XAnchor::constraintGreaterThanOrEqualTo(const XAnchor& other, double constant) const {
  return make(*this, Relation::greaterThanOrEqual, other, 1, constant);
}
std::shared_ptr<Constraint> XAnchor::constraintLessThanOrEqualTo(const XAnchor& other, double constant) const {
  return make(*this, Relation::lessThanOrEqual, other, 1, constant);
}

std::shared_ptr<Constraint> YAnchor::constraint(const YAnchor& other, double constant) const {
  return make(*this, Relation::equal, other, 1, constant);
}
std::shared_ptr<Constraint> YAnchor::constraintGreaterThanOrEqualTo(const YAnchor& other, double constant) const {
  return make(*this, Relation::greaterThanOrEqual, other, 1, constant);
}
std::shared_ptr<Constraint> YAnchor::constraintLessThanOrEqualTo(const YAnchor& other, double constant) const {
  return make(*this, Relation::lessThanOrEqual, other, 1, constant);
}

// With no second anchor the equation has this dimension alone on its left side, and the multiplier
// has nothing to scale.
std::shared_ptr<Constraint> DimensionAnchor::constraintEqualToConstant(double constant) const {
  return std::make_shared<Constraint>(*this, Relation::equal, std::nullopt, 1, constant);
}
std::shared_ptr<Constraint> DimensionAnchor::constraintGreaterThanOrEqualToConstant(double constant) const {
  return std::make_shared<Constraint>(*this, Relation::greaterThanOrEqual, std::nullopt, 1, constant);
}
std::shared_ptr<Constraint> DimensionAnchor::constraintLessThanOrEqualToConstant(double constant) const {
  return std::make_shared<Constraint>(*this, Relation::lessThanOrEqual, std::nullopt, 1, constant);
}
// With a multiplier of 0.5 and a constant of 10, another width of 200 gives this one 110.
std::shared_ptr<Constraint> DimensionAnchor::constraint(const DimensionAnchor& other, double multiplier,
                                                        double constant) const {
  return make(*this, Relation::equal, other, multiplier, constant);
}

}  // namespace ui
