#pragma once
// Row heights with O(log n) prefix sums: a Fenwick tree over the heights of n rows. Offsets of
// rows (the sum of the heights above them) and the row at a given offset are logarithmic; a
// height change is logarithmic; building from n heights is linear.
#include <cstddef>
#include <vector>

namespace ui {

class RowHeights {
 public:
  RowHeights() = default;
  explicit RowHeights(std::vector<double> heights) { assign(std::move(heights)); }

  void assign(std::vector<double> heights);
  size_t size() const { return values_.size(); }
  double at(size_t index) const { return values_[index]; }
  void set(size_t index, double height);
  // Sum of the heights of rows [0, index).
  double prefix(size_t index) const;
  double total() const { return prefix(values_.size()); }
  // The first row whose bottom (prefix(i + 1)) is greater than `offset`; size() when none.
  size_t indexAt(double offset) const;
  const std::vector<double>& values() const { return values_; }

 private:
  std::vector<double> values_;
  std::vector<double> tree_;  // 1-based Fenwick tree
  size_t topBit_ = 0;
};

}  // namespace ui
