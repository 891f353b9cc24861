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
//
// The last rows may be a uniform run: rows of one height that hold no slot until an edit reaches
// them (assign with uniformRows), so a long table whose rows share one estimate loads in
// constant time. Rows of the run are given slots a block at a time as edits reach them (at least
// as many as the slots already held, so a walk down the table gives them slots in linear time).
#include <cstddef>
#include <vector>

namespace ui {

class RowHeights {
 public:
  RowHeights() = default;
  explicit RowHeights(std::vector<double> heights) { assign(std::move(heights)); }

  void assign(std::vector<double> heights);
  // `heights`, then `uniformRows` rows of `uniformHeight`.
  void assign(std::vector<double> heights, size_t uniformRows, double uniformHeight);
  size_t size() const { return held() + uniform_; }
  double at(size_t index) const { return index < held() ? values_[front_ + index] : uniformHeight_; }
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
  // indexAt over the rows with slots only.
  size_t heldIndexAt(double offset) const;
  // Drops the zero-height slots in front of the first row.
  void compact();
  // Rows that have slots (the uniform run follows them).
  size_t held() const { return values_.size() - front_; }
  // Gives the uniform run's rows slots until at least `rows` rows have them.
  void hold(size_t rows);

  std::vector<double> values_;  // slots; rows are values_[front_ ...]
  size_t front_ = 0;            // slots before the first row, all of height 0
  std::vector<double> blocks_;  // sum of each block of kBlock slots
  std::vector<double> tree_;    // 1-based Fenwick tree over blocks_
  size_t topBit_ = 0;
  size_t uniform_ = 0;          // rows of the uniform run, after the rows with slots
  double uniformHeight_ = 0;
};

}  // namespace ui
