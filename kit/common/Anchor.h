#pragma once
// The kit's layout helper: pins a view to the given anchors with paddings and fixed sizes, the
// way every row and panel of the kit lays out its subviews.
#include <memory>
#include <optional>
#include <vector>

#include "ui/core/View.h"
#include "ui/layout/Constraint.h"
#include "ui/layout/LayoutAnchor.h"

namespace kiv {

// The constraints anchor() activated; an edge or size that was not asked for stays null.
struct AnchoredConstraints {
  std::shared_ptr<ui::Constraint> top;
  std::shared_ptr<ui::Constraint> left;
  std::shared_ptr<ui::Constraint> right;
  std::shared_ptr<ui::Constraint> bottom;
  std::shared_ptr<ui::Constraint> height;
  std::shared_ptr<ui::Constraint> width;
  // The created constraints in activation order (for Constraint::deactivate).
  std::vector<std::shared_ptr<ui::Constraint>> all() const;
};

// Switches `view` to constraint layout, then activates, in this order and each only when its
// anchor or size is given:
//   top    = top + (paddingTop + topInset)
//   left   = left + paddingLeft
//   right  = right - paddingRight
//   bottom = bottom - (paddingBottom + bottomInset)
//   height = height (when not 0), width = width (when not 0)
// The insets are the view's own safeAreaInsets() top and bottom when enableInsets is set, else 0.
AnchoredConstraints anchor(ui::View& view, std::optional<ui::YAnchor> top, std::optional<ui::XAnchor> left,
                           std::optional<ui::YAnchor> bottom, std::optional<ui::XAnchor> right,
                           double paddingTop = 0, double paddingLeft = 0, double paddingBottom = 0,
                           double paddingRight = 0, double width = 0, double height = 0, bool enableInsets = false);

}  // namespace kiv
