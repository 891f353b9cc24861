#pragma once
// Row heights with fast prefix sums and cheap edits: the heights of n rows in one array, summed
// per block of 64 rows, with a Fenwick tree over the block sums. Offsets of rows (the sum of the
// heights above them) and the row at a given offset take O(log n + 64); a height change is
// O(log n); inserting or erasing a row moves the rows after it (one memmove) and passes one row
// between each pair of later blocks, so their sums change by two values each instead of being
// added up again; building from n heights is linear. Heights the text layout gives are exact
// binary fractions, so such sums stay exact.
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
  // A new row at `index` (0..size()), the rows from there on moving down by one.
  void insert(size_t index, double height);
  // Removes the row at `index`.
  void erase(size_t index);
  // Sum of the heights of rows [0, index).
  double prefix(size_t index) const;
  double total() const { return prefix(values_.size()); }
  // The first row whose bottom (prefix(i + 1)) is greater than `offset`; size() when none.
  size_t indexAt(double offset) const;
  const std::vector<double>& values() const { return values_; }

 private:
  static constexpr size_t kBlock = 64;
  // Re-sums the blocks from `firstBlock` on (and drops or adds blocks for the new size), then
  // rebuilds the tree over the block sums.
  void resum(size_t firstBlock);
  // The Fenwick tree over blocks_, afresh (one pass over the blocks).
  void rebuildTree();

  std::vector<double> values_;
  std::vector<double> blocks_;  // sum of each block of kBlock rows
  std::vector<double> tree_;    // 1-based Fenwick tree over blocks_
  size_t topBit_ = 0;
};

}  // namespace ui
