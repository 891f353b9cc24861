#pragma once
// Counts what the program allocates through operator new (the benchmark binary replaces the
// global allocation functions, see AllocationCounter.cpp): bytes live now and allocations made.
// Sizes are the allocator's usable sizes, so the figures include its rounding. Memory that C
// libraries take with malloc (Cairo, Pango, Fontconfig) is not seen.
#include <cstddef>

namespace kivbench {

size_t liveBytes();
size_t allocationCount();

// Bytes and allocations added between construction and now.
class AllocationScope {
 public:
  AllocationScope() : bytes_(liveBytes()), count_(allocationCount()) {}
  // Can be negative when the scope freed more than it kept.
  double bytes() const { return static_cast<double>(liveBytes()) - static_cast<double>(bytes_); }
  double allocations() const { return static_cast<double>(allocationCount() - count_); }

 private:
  size_t bytes_;
  size_t count_;
};

}  // namespace kivbench
