#pragma once
// Row heights with fast prefix sums and cheap edits: the heights of n rows in one array, summed
// per block of 64 rows, with a Fenwick tree over the block sums. Offsets of rows (the sum of the
// heights above them) and the row at a given offset take O(log n + 64); a height change is
// O(log n). Inserting or erasing a row moves the rows after it (one memmove) and passes one row
// between each pair of later blocks, so their sums change by two values each instead of being
// added up again. The array keeps a run of zero-height slots in front of the first row (dropped
// once it is larger than the rows): a row erased in the upper half moves the rows above it down
// instead, and a row inserted at the top takes a free slot, so rows leaving or arriving near
// the top cost little however long the table is. Building from n heights is linear.
// Heights the text layout gives are exact binary fractions, so such sums stay exact.
#include <cstddef>
#include <vector>

namespace ui {

class RowHeights {
 public:
  RowHeights() = default;
  explicit RowHeights(std::vector<double> heights) { assign(std::move(heights)); }

  void assign(std::vector<double> heights);
  size_t size() const { return values_.size() - front_; }
  double at(size_t index) const { return values_[front_ + index]; }
  void set(size_t index, double height);
  // A new row at `index` (0..size()), the rows from there on moving down by one.
  void insert(size_t index, double height);
  // Removes the row at `index`.
  void erase(size_t index);
  // Sum of the heights of rows [0, index).
  double prefix(size_t index) const;
  double total() const { return prefix(size()); }
  // The first row whose bottom (prefix(i + 1)) is greater than `offset`; size() when none.
  size_t indexAt(double offset) const;

 private:
  static constexpr size_t kBlock = 64;
  // Sums every block afresh (as many as the slots need), then rebuilds the tree over them.
  void resum();
  // The Fenwick tree over blocks_, afresh (one pass over the blocks).
  void rebuildTree();
  // Adds `delta` to the block holding slot `slot` and to the tree above it.
  void addToBlock(size_t slot, double delta);
  // Sum of slots [0, slot).
  double slotPrefix(size_t slot) const;
  // Drops the zero-height slots in front of the first row.
  void compact();

  std::vector<double> values_;  // slots; rows are values_[front_ ...]
  size_t front_ = 0;            // slots before the first row, all of height 0
  std::vector<double> blocks_;  // sum of each block of kBlock slots
  std::vector<double> tree_;    // 1-based Fenwick tree over blocks_
  size_t topBit_ = 0;
};

}  // namespace ui
