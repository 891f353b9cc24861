#include "ui/table/RowHeights.h"

#include <algorithm>
#include <cmath>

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

void RowHeights::assign(std::vector<double> heights) { assign(std::move(heights), 0, 0); }

void RowHeights::assign(std::vector<double> heights, size_t uniformRows, double uniformHeight) {
  values_ = std::move(heights);
  front_ = 0;
  uniform_ = uniformRows;
  uniformHeight_ = uniformHeight;
  resum();
}

void RowHeights::hold(size_t rows) {
  if (rows <= held() || uniform_ == 0) return;
  const size_t wanted = std::max({rows - held(), held(), kBlock});
  const size_t count = std::min(uniform_, wanted);
  values_.insert(values_.end(), count, uniformHeight_);
  uniform_ -= count;
  resum();
}

void RowHeights::set(size_t index, double height) {
  if (index >= size()) return;
  hold(index + 1);
  const size_t slot = front_ + index;
  const double delta = height - values_[slot];
  if (delta == 0) return;
  values_[slot] = height;
  addToBlock(slot, delta);
}

void RowHeights::insert(size_t index, double height) {
  index = std::min(index, size());
  if (uniform_ > 0 && index >= held() && height == uniformHeight_) {
    ++uniform_;  // one more row of the run, wherever in it
    return;
  }
  hold(index);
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
  if (index >= held()) {
    --uniform_;  // a row of the run: the run is one shorter
    return;
  }
  const size_t slot = front_ + index;
  if (index < held() / 2) {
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
    if (front_ == values_.size() || (front_ > 4 * kBlock && front_ > held())) {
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

// The slots in front of the first row weigh nothing, so a row's offset is its slot's prefix;
// past the rows with slots, the uniform run's rows add their height each.
double RowHeights::prefix(size_t index) const {
  index = std::min(index, size());
  if (index <= held()) return slotPrefix(front_ + index);
  return slotPrefix(values_.size()) + static_cast<double>(index - held()) * uniformHeight_;
}

size_t RowHeights::indexAt(double offset) const {
  if (uniform_ > 0) {
    const double heldTotal = slotPrefix(values_.size());
    if (offset >= heldTotal) {
      // In the uniform run (or past it): the row whose bottom is the first beyond `offset`.
      if (uniformHeight_ <= 0) return size();
      const double remaining = offset - heldTotal;
      size_t k = static_cast<size_t>(std::min(std::floor(remaining / uniformHeight_), static_cast<double>(uniform_)));
      while (k > 0 && static_cast<double>(k) * uniformHeight_ > remaining) --k;
      while (k < uniform_ && static_cast<double>(k + 1) * uniformHeight_ <= remaining) ++k;
      return held() + k;
    }
  }
  return heldIndexAt(offset);
}

size_t RowHeights::heldIndexAt(double offset) const {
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
