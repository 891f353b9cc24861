#include "ui/table/RowHeights.h"

#include <algorithm>

namespace ui {

void RowHeights::resum() {
  const size_t n = values_.size();
  const size_t count = (n + kBlock - 1) / kBlock;
  blocks_.resize(count);
  for (size_t b = 0; b < count; ++b) {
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

void RowHeights::addToBlock(size_t slot, double delta) {
  const size_t block = slot / kBlock;
  blocks_[block] += delta;
  for (size_t i = block + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

void RowHeights::compact() {
  values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(front_));
  front_ = 0;
  resum();
}

void RowHeights::assign(std::vector<double> heights) {
  values_ = std::move(heights);
  front_ = 0;
  resum();
}

void RowHeights::set(size_t index, double height) {
  const size_t slot = front_ + index;
  const double delta = height - values_[slot];
  if (delta == 0) return;
  values_[slot] = height;
  addToBlock(slot, delta);
}

void RowHeights::insert(size_t index, double height) {
  index = std::min(index, size());
  if (index == 0 && front_ > 0) {
    --front_;
    values_[front_] = height;
    addToBlock(front_, height);
    return;
  }
  const size_t slot = front_ + index;
  values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(slot), height);
  // From the new row's block on, each block takes in one slot at its front (the new row, or the
  // last slot of the block before) and passes its last slot on to the next block.
  const size_t n = values_.size();
  blocks_.resize((n + kBlock - 1) / kBlock, 0.0);
  double in = height;
  for (size_t b = slot / kBlock; b < blocks_.size(); ++b) {
    const size_t next = (b + 1) * kBlock;  // now the next block's first slot, until now this one's last
    const double out = next < n ? values_[next] : 0;
    blocks_[b] += in - out;
    in = out;
  }
  rebuildTree();
}

void RowHeights::erase(size_t index) {
  if (index >= size()) return;
  const size_t slot = front_ + index;
  if (index < size() / 2) {
    // Nearer the top: the rows above move down by one slot and the front moves on. From the
    // erased row's block up to the front's, each block loses one slot at its end (the erased
    // row, or the slot it passed to the block after) and takes in the previous block's last.
    double out = values_[slot];
    for (size_t b = slot / kBlock;; --b) {
      const size_t first = b * kBlock;
      const double in = first > front_ ? values_[first - 1] : 0;
      blocks_[b] += in - out;
      out = in;
      if (first <= front_) break;
    }
    std::move_backward(values_.begin() + static_cast<std::ptrdiff_t>(front_),
                       values_.begin() + static_cast<std::ptrdiff_t>(slot),
                       values_.begin() + static_cast<std::ptrdiff_t>(slot) + 1);
    values_[front_] = 0;
    ++front_;
    if (front_ == values_.size() || (front_ > 4 * kBlock && front_ > size())) {
      compact();
    } else {
      rebuildTree();
    }
    return;
  }
  double out = values_[slot];
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(slot));
  // From the erased row's block on, each block loses one slot at its front (the erased row, or
  // the slot it passed to the block before) and takes in the next block's first slot at its end.
  const size_t n = values_.size();
  blocks_.resize((n + kBlock - 1) / kBlock);
  for (size_t b = slot / kBlock; b < blocks_.size(); ++b) {
    const size_t last = (b + 1) * kBlock - 1;  // the slot that came in from the next block
    const double in = last < n ? values_[last] : 0;
    blocks_[b] += in - out;
    out = in;
  }
  rebuildTree();
}

double RowHeights::slotPrefix(size_t slot) const {
  slot = std::min(slot, values_.size());
  const size_t block = slot / kBlock;
  double sum = 0;
  for (size_t i = block; i > 0; i -= i & (~i + 1)) sum += tree_[i];
  for (size_t i = block * kBlock; i < slot; ++i) sum += values_[i];
  return sum;
}

// The slots in front of the first row weigh nothing, so a row's offset is its slot's prefix.
double RowHeights::prefix(size_t index) const { return slotPrefix(front_ + std::min(index, size())); }

size_t RowHeights::indexAt(double offset) const {
  // Whole blocks whose sum stays at or below `offset`, walking down the tree; then slot by slot.
  size_t block = 0;
  double remaining = offset;
  for (size_t step = topBit_; step > 0; step /= 2) {
    const size_t next = block + step;
    if (next < tree_.size() && tree_[next] <= remaining) {
      block = next;
      remaining -= tree_[next];
    }
  }
  size_t position = std::max(std::min(block * kBlock, values_.size()), front_);
  if (position == front_) remaining = offset;  // nothing above the first row
  while (position < values_.size() && values_[position] <= remaining) {
    remaining -= values_[position];
    ++position;
  }
  return position - front_;
}

}  // namespace ui
