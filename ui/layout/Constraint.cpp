/*
 * Holds a constraint's own state and its place in the view tree, and passes changes on to
 * LayoutEngine. Activation checks that the items are alive and the numbers finite, finds the
 * nearest common ancestor, stores a shared_ptr in that view's constraints_ list and then registers
 * with the engine; deactivation undoes this, engine first. The list entry keeps an active
 * constraint alive, while owner_ and the engine's record are plain pointers. A new constant or
 * priority is stored here and, while active, reported through constantChanged.
 */
#include "ui/layout/Constraint.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <sstream>

#include "ui/core/Log.h"
#include "ui/core/View.h"
#include "ui/layout/LayoutEngine.h"

namespace ui {

namespace {

// Climbs from a and tests each view against b, so the first match is the nearest one; null means
// that the two are in separate trees.
View* commonAncestor(View* a, View* b) {
  for (View* candidate = a; candidate;) {
    if (b->isDescendant(candidate)) return candidate;
    auto parent = candidate->superview();
    candidate = parent.get();
  }
  return nullptr;
}

const char* attributeName(Attribute attribute) {
  switch (attribute) {
    case Attribute::left: return "left";
    case Attribute::right: return "right";
    case Attribute::top: return "top";
    case Attribute::bottom: return "bottom";
    case Attribute::leading: return "leading";
    case Attribute::trailing: return "trailing";
    case Attribute::width: return "width";
    case Attribute::height: return "height";
    case Attribute::centerX: return "centerX";
    case Attribute::centerY: return "centerY";
    case Attribute::notAnAttribute: break;
  }
  return "notAnAttribute";
}

std::string describeAnchor(const AnchorBase& anchor, bool alive = true) {
  std::ostringstream out;
  // A view that is gone must not be dereferenced for its class name: anchor.view is a plain
  // pointer and still holds the old address.
  if (!alive) {
    out << "(gone)";
  } else if (anchor.view) {
    out << anchor.view->className() << "(" << static_cast<const void*>(anchor.view) << ")";
  } else {
    out << "nil";
  }
  if (anchor.guide) out << ".safeAreaLayoutGuide";
  out << "." << attributeName(anchor.attribute);
  return out.str();
}


}  // namespace

Constraint::Constraint(AnchorBase first, Relation relation, std::optional<AnchorBase> second, double multiplier,
                       double constant)
    : first_(first), relation_(relation), second_(second), multiplier_(multiplier), constant_(constant) {
  if (first_.view) firstRef_ = first_.view->weak_from_this();
  if (second_ && second_->view) secondRef_ = second_->view->weak_from_this();
}

Constraint::~Constraint() {
  // Only reached while active when the owner went without the engine being told; drop the
  // engine's record without touching the owner.
  if (active_) LayoutEngine::shared().deactivate(*this);
}

bool Constraint::itemsAlive() const {
  if (!first_.view || firstRef_.expired()) return false;
  if (second_ && (!second_->view || secondRef_.expired())) return false;
  return true;
}

// The order of the vector matters: the engine numbers constraints as they arrive, and a rebuild
// adds them again in that order, so an earlier required one wins a conflict. Null entries are
// skipped.
void Constraint::activate(const std::vector<std::shared_ptr<Constraint>>& constraints) {
  for (const auto& constraint : constraints) {
    if (constraint) constraint->setActive(true);
  }
}

void Constraint::deactivate(const std::vector<std::shared_ptr<Constraint>>& constraints) {
  for (const auto& constraint : constraints) {
    if (constraint) constraint->setActive(false);
  }
}

void Constraint::setActive(bool active) {
  if (active == active_) return;
  if (!active) {
    auto keep = weak_from_this().lock();  // the owner's reference may be the last one
    LayoutEngine::shared().deactivate(*this);
    active_ = false;
    broken_ = false;
    if (owner_) {
      // Searched from the back: constraints usually go in the reverse order they came.
      auto& list = owner_->constraints_;
      // A reverse iterator's base() is one past its element, hence std::next. With five entries
      // and a match at index 3, it.base() is index 4 and std::next(it).base() is index 3, the one
      // to erase.
      auto it = std::find_if(list.rbegin(), list.rend(), [this](const auto& c) { return c.get() == this; });
      if (it != list.rend()) list.erase(std::next(it).base());
    }
    owner_ = nullptr;
    return;
  }
  if (!itemsAlive()) {
    log::debug("Ignoring the activation of a constraint whose view is gone: {}", describe());
    return;
  }
  // The constructor stores its numbers unchecked, so NaN or infinity is stopped here, before it
  // can reach the solver.
  if (!std::isfinite(multiplier_) || !std::isfinite(constant_)) {
    log::debug("Ignoring the activation of a constraint with a value that is not finite: {}", describe());
    return;
  }
  auto self = weak_from_this().lock();
  if (!self) {
    log::debug("Ignoring the activation of a constraint not owned by a shared_ptr: {}", describe());
    return;
  }
  // A constraint without a second item passes its first view twice.
  View* owner = commonAncestor(first_.view, second_ ? second_->view : first_.view);
  if (!owner) {
    log::error("Unable to activate constraint with anchors {} and {} because they have no common ancestor",
               describeAnchor(first_), second_ ? describeAnchor(*second_) : std::string("nil"));
    assert(owner && "Constraint::setActive: the constraint's items have no common ancestor");
    return;
  }
  owner_ = owner;
  active_ = true;
  // From here the owner's list shares ownership, so callers may drop their own reference. The
  // engine call that follows may already set broken_.
  owner->constraints_.push_back(std::move(self));
  LayoutEngine::shared().activate(*this);
}

void Constraint::setConstant(double constant) {
  if (!std::isfinite(constant)) {
    log::debug("Ignoring a constant that is not finite for {}", describe());
    return;
  }
  if (constant == constant_) return;
  constant_ = constant;
  if (active_) LayoutEngine::shared().constantChanged(*this);
}

void Constraint::setPriority(LayoutPriority priority) {
  // Written as a negation so that NaN, for which every comparison is false, is refused together
  // with negative values.
  if (!(priority >= 0)) {
    log::debug("Ignoring a priority that is not a number for {}", describe());
    return;
  }
  priority = std::min(priority, kPriorityRequired);
  if (priority == priority_) return;
  // True when just one of the two values is required: 1000 to 750 is refused while active, 750 to
  // 250 goes through.
  if (active_ && ((priority == kPriorityRequired) != (priority_ == kPriorityRequired))) {
    log::debug("Ignoring a change between required and optional priority of an active constraint: {}", describe());
    return;
  }
  priority_ = priority;
  // The engine compares this priority with the one in its record and, as they differ, queues a
  // rebuild instead of editing the constant.
  if (active_) LayoutEngine::shared().constantChanged(*this);
}

std::string Constraint::describe() const {
  std::ostringstream out;
  if (!identifier.empty()) out << "'" << identifier << "' ";
  const bool firstAlive = !firstRef_.expired();
  const bool secondAlive = !secondRef_.expired();
  out << describeAnchor(first_, firstAlive);
  out << (relation_ == Relation::equal ? " == " : relation_ == Relation::lessThanOrEqual ? " <= " : " >= ");
  if (second_) {
    out << describeAnchor(*second_, secondAlive);
    if (multiplier_ != 1) out << " * " << multiplier_;
    // The sign is written as an operator, so the magnitude follows it: multiplier 2 and constant
    // -8 give " * 2 - 8".
    if (constant_ != 0) out << (constant_ < 0 ? " - " : " + ") << std::fabs(constant_);
  } else {
    out << constant_;
  }
  if (priority_ != kPriorityRequired) out << " @" << priority_;
  if (broken_) out << " (broken)";
  return out.str();
}

}  // namespace ui
