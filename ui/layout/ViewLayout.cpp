// View's Auto Layout entry points that need the engine's bookkeeping type.
#include <algorithm>

#include "ui/core/Log.h"
#include "ui/core/View.h"
#include "ui/layout/Constraint.h"
#include "ui/layout/LayoutState.h"

namespace ui {

// Builds the layout state on first use and seeds values[0..3] from the current frame in the order
// x, y, width, height. Later calls return the same object unchanged, so a frame that moves
// afterwards is not copied in here. The view keeps ownership.
View::LayoutState& View::ensureLayoutState() {
  if (!layoutState_) {
    layoutState_ = std::make_unique<LayoutState>();
    layoutState_->values[0] = frame_.x();
    layoutState_->values[1] = frame_.y();
    layoutState_->values[2] = frame_.width();
    layoutState_->values[3] = frame_.height();
    layoutState_->translatesSeen = translatesAutoresizing_;
  }
  return *layoutState_;
}

void View::addConstraint(const std::shared_ptr<Constraint>& constraint) {
  if (!constraint) {
    log::debug("{}: ignoring a null constraint", className());
    return;
  }
  constraint->setActive(true);
}

void View::removeConstraint(const std::shared_ptr<Constraint>& constraint) {
  if (!constraint) return;
  if (constraint->owner() != this) {
    // As on the platform: a view removes only the constraints installed on it.
    log::debug("{}: removeConstraint of a constraint installed elsewhere: {}", className(), constraint->describe());
    return;
  }
  constraint->setActive(false);
}

std::vector<std::shared_ptr<Constraint>> View::constraintsAffecting() const {
  std::vector<std::shared_ptr<Constraint>> result;
  if (!layoutState_) return result;
  // The involved list may also hold constraints that do not name this view, so only those with it
  // as first or second item pass.
  for (Constraint* constraint : layoutState_->involved) {
    if (constraint->firstItem() != this && constraint->secondItem() != this) continue;
    // lock() gives null for a constraint that no shared_ptr owns any more; it is left out of the
    // result.
    if (auto shared = constraint->weak_from_this().lock()) result.push_back(std::move(shared));
  }
  return result;
}

}  // namespace ui
