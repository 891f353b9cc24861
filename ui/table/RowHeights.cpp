#include "ui/table/RowHeights.h"

#include <algorithm>

namespace ui {

void RowHeights::resum(size_t firstBlock) {
  const size_t n = values_.size();
  const size_t count = (n + kBlock - 1) / kBlock;
  blocks_.resize(count);
  for (size_t b = firstBlock; b < count; ++b) {
    const size_t begin = b * kBlock, end = std::min(n, begin + kBlock);
    double sum = 0;
    for (size_t i = begin; i < end; ++i) sum += values_[i];
    blocks_[b] = sum;
  }
  rebuildTree();
}

void RowHeights::rebuildTree() {
  const size_t count = blocks_.size();
  tree_.assign(count + 1, 0.0);
  for (size_t i = 1; i <= count; ++i) {
    tree_[i] += blocks_[i - 1];
    const size_t parent = i + (i & (~i + 1));
    if (parent <= count) tree_[parent] += tree_[i];
  }
  topBit_ = 1;
  while (topBit_ * 2 <= count) topBit_ *= 2;
  if (count == 0) topBit_ = 0;
}

void RowHeights::assign(std::vector<double> heights) {
  values_ = std::move(heights);
  blocks_.clear();
  resum(0);
}

void RowHeights::set(size_t index, double height) {
  const double delta = height - values_[index];
  if (delta == 0) return;
  values_[index] = height;
  const size_t block = index / kBlock;
  blocks_[block] += delta;
  for (size_t i = block + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

void RowHeights::insert(size_t index, double height) {
  index = std::min(index, values_.size());
  values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(index), height);
  // From the new row's block on, each block takes in one row at its front (the new row, or the
  // last row of the block before) and passes its last row on to the next block.
  const size_t n = values_.size();
  blocks_.resize((n + kBlock - 1) / kBlock, 0.0);
  double in = height;
  for (size_t b = index / kBlock; b < blocks_.size(); ++b) {
    const size_t next = (b + 1) * kBlock;  // now the next block's first row, until now this one's last
    const double out = next < n ? values_[next] : 0;
    blocks_[b] += in - out;
    in = out;
  }
  rebuildTree();
}

void RowHeights::erase(size_t index) {
  if (index >= values_.size()) return;
  double out = values_[index];
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(index));
  // From the erased row's block on, each block loses one row at its front (the erased row, or
  // the row it passed to the block before) and takes in the next block's first row at its end.
  const size_t n = values_.size();
  blocks_.resize((n + kBlock - 1) / kBlock);
  for (size_t b = index / kBlock; b < blocks_.size(); ++b) {
    const size_t last = (b + 1) * kBlock - 1;  // the row that came in from the next block
    const double in = last < n ? values_[last] : 0;
    blocks_[b] += in - out;
    out = in;
  }
  rebuildTree();
}

double RowHeights::prefix(size_t index) const {
  index = std::min(index, values_.size());
  const size_t block = index / kBlock;
  double sum = 0;
  for (size_t i = block; i > 0; i -= i & (~i + 1)) sum += tree_[i];
  for (size_t i = block * kBlock; i < index; ++i) sum += values_[i];
  return sum;
}

size_t RowHeights::indexAt(double offset) const {
  // Whole blocks whose sum stays at or below `offset`, walking down the tree; then row by row.
  size_t block = 0;
  double remaining = offset;
  for (size_t step = topBit_; step > 0; step /= 2) {
    const size_t next = block + step;
    if (next < tree_.size() && tree_[next] <= remaining) {
      block = next;
      remaining -= tree_[next];
    }
  }
  size_t position = std::min(block * kBlock, values_.size());
  while (position < values_.size() && values_[position] <= remaining) {
    remaining -= values_[position];
    ++position;
  }
  return position;
}

}  // namespace ui
