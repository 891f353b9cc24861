/*
 * Turns a set of optional anchors, paddings and sizes into active constraints on one view.
 * anchor() reads the insets, switches the view to constraint layout, then creates and activates
 * what was asked for, and returns the handles so that the caller can change or deactivate them
 * later through all().
 */
#include "kit/common/Anchor.h"

namespace kiv {

std::vector<std::shared_ptr<ui::Constraint>> AnchoredConstraints::all() const {
  std::vector<std::shared_ptr<ui::Constraint>> result;
  for (const auto& c : {top, left, right, bottom, height, width}) {
    if (c) result.push_back(c);
  }
  return result;
}

AnchoredConstraints anchor(ui::View& view, std::optional<ui::YAnchor> top, std::optional<ui::XAnchor> left,
                           std::optional<ui::YAnchor> bottom, std::optional<ui::XAnchor> right, double paddingTop,
                           double paddingLeft, double paddingBottom, double paddingRight, double width, double height,
                           bool enableInsets) {
  double topInset = 0;
  double bottomInset = 0;
  if (enableInsets) {
    // Read once, so later inset changes do not alter the constants.
    const ui::EdgeInsets insets = view.safeAreaInsets();
    topInset = insets.top;
    bottomInset = insets.bottom;
  }
  view.setTranslatesAutoresizingMaskIntoConstraints(false);

  AnchoredConstraints made;
  auto activate = [](std::shared_ptr<ui::Constraint> c) {
    c->setActive(true);
    return c;
  };
  if (top) made.top = activate(view.topAnchor().constraintEqualTo(*top, paddingTop + topInset));
  if (left) made.left = activate(view.leftAnchor().constraintEqualTo(*left, paddingLeft));
  if (right) made.right = activate(view.rightAnchor().constraintEqualTo(*right, -paddingRight));
  // Right and bottom constants are negated to move the edge inwards: padding 8 with an inset of 34
  // gives -42.
  if (bottom) made.bottom = activate(view.bottomAnchor().constraintEqualTo(*bottom, -(paddingBottom + bottomInset)));
  // Zero means "not given", so a fixed height or width of 0 cannot be requested here.
  if (height != 0) made.height = activate(view.heightAnchor().constraintEqualToConstant(height));
  if (width != 0) made.width = activate(view.widthAnchor().constraintEqualToConstant(width));
  return made;
}

}  // namespace kiv
