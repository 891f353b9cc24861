#pragma once
// A stack view (the platform's UIStackView) that lines up its arranged subviews along an axis.
// The arrangement is done in layoutSubviews from the arranged views' intrinsic sizes, writing
// their frames directly; the stack view itself may be placed by constraints or by its frame.
// Hidden arranged views take no space and no spacing; the others are spread again at the next
// layout (call setNeedsLayout() after hiding one, or let the layout pass reach the stack).
//
// Distributions along the axis (L = the stack's length, s = spacing, n = visible views):
//   fill          intrinsic lengths; the views without one share what is left (else the last
//                 view takes it); when too long, every view shrinks in proportion
//   fillEqually   (L - s (n - 1)) / n each
//   equalSpacing  intrinsic lengths (shrunk in proportion if they do not fit with gaps of s);
//                 what is left is divided equally between the gaps (s is the minimum gap)
//   equalCentering  centres equally far apart, first flush with the start and last with the
//                 end; falls back to equalSpacing when gaps would be below s
// Alignment across the axis: fill (the stack's thickness), or the intrinsic thickness (the
// stack's when none) placed at the leading edge, centre or trailing edge.
#include <memory>
#include <vector>

#include "ui/core/View.h"

namespace ui {

enum class StackAxis { horizontal, vertical };
enum class StackDistribution { fill, fillEqually, equalSpacing, equalCentering };
enum class StackAlignment { fill, leading, center, trailing };

class StackView : public View {
 public:
  static std::shared_ptr<StackView> create(std::vector<std::shared_ptr<View>> arrangedSubviews = {});

  StackAxis axis() const { return axis_; }
  void setAxis(StackAxis axis);
  StackDistribution distribution() const { return distribution_; }
  void setDistribution(StackDistribution distribution);
  StackAlignment alignment() const { return alignment_; }
  void setAlignment(StackAlignment alignment);
  double spacing() const { return spacing_; }
  void setSpacing(double spacing);

  const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
  // Appends `view` to the arrangement and adds it as a subview (moved to the end if already
  // arranged).
  void addArrangedSubview(const std::shared_ptr<View>& view);
  void insertArrangedSubview(const std::shared_ptr<View>& view, size_t index);
  // Takes `view` out of the arrangement; it stays a subview, as on the platform. Unknown views
  // are ignored.
  void removeArrangedSubview(const View* view);

  // The frames the arranged views get in `bounds` (visible views only, in arrangement order;
  // hidden ones get no entry). layoutSubviews applies exactly these.
  std::vector<std::pair<View*, Rect>> arrangement(const Rect& bounds) const;

  void layoutSubviews() override;
  void willRemoveSubview(View* subview) override;  // a removed subview leaves the arrangement
  // Sum of the visible views' intrinsic lengths plus spacing along the axis; the largest
  // intrinsic thickness across it.
  Size intrinsicContentSize() const override;

  std::string className() const override { return "StackView"; }

 protected:
  // Made only through create() (or a subclass's).
  StackView() = default;

 private:
  void changed();
  StackAxis axis_ = StackAxis::horizontal;
  StackDistribution distribution_ = StackDistribution::fill;
  StackAlignment alignment_ = StackAlignment::fill;
  double spacing_ = 0;
  std::vector<std::shared_ptr<View>> arranged_;
};

}  // namespace ui
