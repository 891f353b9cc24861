#pragma once
// A layout constraint: first.attribute  relation  second.attribute * multiplier + constant, with a
// priority. Activation installs it on the nearest common ancestor of its items (a programming
// error when there is none: asserted with a message) and hands it to the Auto Layout engine;
// the engine keeps the earlier constraints when a required one conflicts and reports the broken
// one at debug level, as the platform does. Changing the constant of an active constraint is an
// incremental edit.
//
// A constraint refers to its views weakly: activating one whose view is gone does nothing (a
// debug line). Constants and multipliers must be finite; others are ignored with a debug line.
// Whether a constraint is broken is settled when it is added to the engine; after a removal in
// its part of the layout the engine tries the broken ones again at the next layout pass.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/layout/LayoutAnchor.h"

namespace ui {

class Constraint : public std::enable_shared_from_this<Constraint> {
 public:
  Constraint(AnchorBase first, Relation relation, std::optional<AnchorBase> second, double multiplier,
             double constant);
  ~Constraint();

  static void activate(const std::vector<std::shared_ptr<Constraint>>& constraints);
  static void deactivate(const std::vector<std::shared_ptr<Constraint>>& constraints);

  bool isActive() const { return active_; }
  void setActive(bool active);

  double constant() const { return constant_; }
  void setConstant(double constant);
  double multiplier() const { return multiplier_; }
  Relation relation() const { return relation_; }
  LayoutPriority priority() const { return priority_; }
  // Required priority cannot be changed to optional (or back) while active, as on the platform;
  // the change is then ignored with a debug line.
  void setPriority(LayoutPriority priority);

  const AnchorBase& first() const { return first_; }
  const std::optional<AnchorBase>& second() const { return second_; }
  View* firstItem() const { return first_.view; }
  View* secondItem() const { return second_ ? second_->view : nullptr; }
  // The view the constraint is installed on while active.
  View* owner() const { return owner_; }

  std::string identifier;
  // Set by the engine when this constraint could not be satisfied as required (it was broken).
  bool isBroken() const { return broken_; }

  std::string describe() const;

 private:
  friend class LayoutEngine;
  friend class View;
  AnchorBase first_;
  Relation relation_;
  std::optional<AnchorBase> second_;
  double multiplier_;
  double constant_;
  LayoutPriority priority_ = kPriorityRequired;
  bool active_ = false;
  bool broken_ = false;
  View* owner_ = nullptr;
  void* engineHandle_ = nullptr;  // engine bookkeeping
  // The items' views, to tell whether they are still there (views are always owned by a
  // shared_ptr: they are made only through create()).
  std::weak_ptr<View> firstRef_, secondRef_;
  bool itemsAlive() const;
};

}  // namespace ui
