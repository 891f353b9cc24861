#include "ui/table/RowHeights.h"

namespace ui {

void RowHeights::assign(std::vector<double> heights) {
  values_ = std::move(heights);
  const size_t n = values_.size();
  tree_.assign(n + 1, 0.0);
  for (size_t i = 1; i <= n; ++i) {
    tree_[i] += values_[i - 1];
    const size_t parent = i + (i & (~i + 1));
    if (parent <= n) tree_[parent] += tree_[i];
  }
  topBit_ = 1;
  while (topBit_ * 2 <= n) topBit_ *= 2;
  if (n == 0) topBit_ = 0;
}

void RowHeights::set(size_t index, double height) {
  const double delta = height - values_[index];
  if (delta == 0) return;
  values_[index] = height;
  for (size_t i = index + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

double RowHeights::prefix(size_t index) const {
  double sum = 0;
  for (size_t i = index; i > 0; i -= i & (~i + 1)) sum += tree_[i];
  return sum;
}

size_t RowHeights::indexAt(double offset) const {
  // Walk down the tree collecting whole blocks whose sum stays at or below `offset`.
  size_t position = 0;
  double remaining = offset;
  for (size_t step = topBit_; step > 0; step /= 2) {
    const size_t next = position + step;
    if (next < tree_.size() && tree_[next] <= remaining) {
      position = next;
      remaining -= tree_[next];
    }
  }
  // `position` rows lie entirely at or above `offset`; skip rows of zero height at the boundary.
  while (position < values_.size() && values_[position] <= 0 && remaining >= 0) ++position;
  return position;
}

}  // namespace ui
