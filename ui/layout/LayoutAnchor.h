#pragma once
// Layout anchors (the platform's NSLayoutAnchor family) and layout guides. An anchor names an
// attribute of a view or of a view's layout guide; its constraint builders return inactive
// constraints (activate them with Constraint::activate or setActive(true)).
#include <memory>
#include <vector>

#include "ui/core/Geometry.h"

namespace ui {

class View;
class Constraint;

enum class Attribute { left, right, top, bottom, leading, trailing, width, height, centerX, centerY, notAnAttribute };
enum class Relation { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

// Priorities as on the platform: 1000 is required; anything lower may give way.
using LayoutPriority = float;
constexpr LayoutPriority kPriorityRequired = 1000;
constexpr LayoutPriority kPriorityDefaultHigh = 750;
constexpr LayoutPriority kPriorityDefaultLow = 250;

// A rectangle that takes part in Auto Layout without being a view (the safe-area guide).
class LayoutGuide {
 public:
  explicit LayoutGuide(View* owningView) : owningView_(owningView) {}
  View* owningView() const { return owningView_; }
  // The guide's frame in the owning view's coordinates.
  Rect layoutFrame() const;

  struct XAnchor leadingAnchor();
  struct XAnchor trailingAnchor();
  struct XAnchor leftAnchor();
  struct XAnchor rightAnchor();
  struct XAnchor centerXAnchor();
  struct YAnchor topAnchor();
  struct YAnchor bottomAnchor();
  struct YAnchor centerYAnchor();
  struct DimensionAnchor widthAnchor();
  struct DimensionAnchor heightAnchor();

 private:
  View* owningView_;
};

// Common part of every anchor: the item (a view, or a guide of a view) and the attribute.
struct AnchorBase {
  View* view = nullptr;         // the view, or the guide's owning view
  LayoutGuide* guide = nullptr;  // set when the anchor belongs to a layout guide
  Attribute attribute = Attribute::notAnAttribute;
};

struct XAnchor : AnchorBase {
  std::shared_ptr<Constraint> constraint(const XAnchor& other, double constant = 0) const;
  std::shared_ptr<Constraint> constraintEqualTo(const XAnchor& other, double constant = 0) const {
    return constraint(other, constant);
  }
  std::shared_ptr<Constraint> constraintGreaterThanOrEqualTo(const XAnchor& other, double constant = 0) const;
  std::shared_ptr<Constraint> constraintLessThanOrEqualTo(const XAnchor& other, double constant = 0) const;
};

struct YAnchor : AnchorBase {
  std::shared_ptr<Constraint> constraint(const YAnchor& other, double constant = 0) const;
  std::shared_ptr<Constraint> constraintEqualTo(const YAnchor& other, double constant = 0) const {
    return constraint(other, constant);
  }
  std::shared_ptr<Constraint> constraintGreaterThanOrEqualTo(const YAnchor& other, double constant = 0) const;
  std::shared_ptr<Constraint> constraintLessThanOrEqualTo(const YAnchor& other, double constant = 0) const;
};

struct DimensionAnchor : AnchorBase {
  // width == constant
  std::shared_ptr<Constraint> constraintEqualToConstant(double constant) const;
  std::shared_ptr<Constraint> constraintGreaterThanOrEqualToConstant(double constant) const;
  std::shared_ptr<Constraint> constraintLessThanOrEqualToConstant(double constant) const;
  // width == other * multiplier + constant
  std::shared_ptr<Constraint> constraint(const DimensionAnchor& other, double multiplier = 1, double constant = 0) const;
  std::shared_ptr<Constraint> constraintEqualTo(const DimensionAnchor& other, double multiplier = 1,
                                                double constant = 0) const {
    return constraint(other, multiplier, constant);
  }
};

}  // namespace ui
