#pragma once
// How a constraint reads as a solver equation: its anchors as view variables and a constant,
// in the coordinates of the constraint's owner; priorities as weights.
#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/layout/Constraint.h"
#include "ui/layout/LayoutEngineImpl.h"

namespace ui::layout {

double frameValue(const View& view, int axis);
bool isHorizontal(Attribute a);
// The anchor as variables and a constant, in the coordinates of `owner`, times `factor`.
// Returns false when the anchor's view is not inside `owner`.
bool anchorTerms(const AnchorBase& anchor, View* owner, double factor, std::vector<VarRef>& out, double& constant,
                 EdgeInsets* insetsOut);
double clampLarge(double v);
// Collects the terms of `first - multiplier * second`; the constant part goes to `constant`.
bool constraintTerms(const Constraint& c, std::vector<VarRef>& out, double& constant, EdgeInsets insets[2]);
double strengthFor(LayoutPriority priority);
Solver::Relation solverRelation(Relation r);
// Solved values carry rounding noise; lands on the 1/1024 grid when that close to it. Inline:
// a layout pass snaps every value it writes. The nearest grid point comes from adding and
// taking away 1.5 * 2^52 (exact below 2^51, which the bound keeps), shorter than converting
// to an integer and back; a value halfway between grid points is not near either, so how ties
// round does not matter.
inline double snap(double v) {
  if (!(std::fabs(v) < kLargest * 10)) return v;
  constexpr double kRounder = 0x1.8p52;
  const double scaled = v * 1024;
  const double r = ((scaled + kRounder) - kRounder) * (1.0 / 1024);
  return std::fabs(r - v) < 1e-7 ? r : v;
}

}  // namespace ui::layout
