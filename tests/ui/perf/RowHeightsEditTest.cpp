// Rows inserted into and erased from the heights keep every prefix sum and offset lookup equal
// to a plain running sum over the edited list, across block boundaries.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "ui/table/RowHeights.h"

namespace ui {
namespace {

// The plain vector h is the truth here. sums[i] is the height of the first i rows, so sums has one
// entry more than h, and row i spans sums[i] up to but not including sums[i + 1].
void expectMatches(const RowHeights& heights, const std::vector<double>& h, int step) {
  std::vector<double> sums(h.size() + 1, 0);
  std::partial_sum(h.begin(), h.end(), sums.begin() + 1);
  ASSERT_EQ(heights.size(), h.size()) << "step " << step;
  ASSERT_DOUBLE_EQ(heights.total(), sums.back()) << "step " << step;
  for (size_t i = 0; i <= h.size(); i += 13) ASSERT_DOUBLE_EQ(heights.prefix(i), sums[i]) << "step " << step;
  // A row of height zero can't be the answer, because its two sums are equal. With heights 0 and
  // 22, y = 0 must give row 1.
  for (double y = 0; y < sums.back(); y += 97.5) {
    const size_t i = heights.indexAt(y);
    ASSERT_LT(i, h.size());
    EXPECT_LE(sums[i], y) << "step " << step;
    EXPECT_GT(sums[i + 1], y) << "step " << step;
  }
  EXPECT_EQ(heights.indexAt(sums.back() + 1), h.size());
}

TEST(RowHeightsEditTest, InsertsAndErasesAgreeWithARunningSum) {
  // The fixed seed makes a failing step number repeatable. The heights are small whole numbers, so
  // the double sums are exact.
  std::mt19937 random(11);
  std::vector<double> h(300);
  for (auto& x : h) x = static_cast<double>(random() % 5) * 11.0;  // zeros included
  RowHeights heights(h);
  for (int step = 0; step < 400; ++step) {
    // at may equal the size: that appends on insert, while the erase branch skips it.
    const size_t at = h.empty() ? 0 : static_cast<size_t>(random()) % (h.size() + 1);
    if (random() % 2 || h.empty()) {
      const double v = static_cast<double>(random() % 4) * 7.0;
      h.insert(h.begin() + static_cast<std::ptrdiff_t>(at), v);
      heights.insert(at, v);
    } else if (at < h.size()) {
      h.erase(h.begin() + static_cast<std::ptrdiff_t>(at));
      heights.erase(at);
    }
    if (!h.empty() && step % 3 == 0) {
      const size_t i = static_cast<size_t>(random()) % h.size();
      h[i] = 50;
      heights.set(i, 50);
    }
    expectMatches(heights, h, step);
  }
}

TEST(RowHeightsEditTest, EditsAtTheEdges) {
  RowHeights heights;
  heights.insert(0, 10);
  heights.insert(1, 20);
  heights.insert(0, 5);
  expectMatches(heights, {5, 10, 20}, 0);
  heights.erase(2);
  heights.erase(7);  // no such row: nothing
  expectMatches(heights, {5, 10}, 1);
  heights.erase(0);
  heights.erase(0);
  // With no rows left, prefix(0) and the total are 0, and indexAt(1) must return 0, the size.
  expectMatches(heights, {}, 2);
}

}  // namespace
}  // namespace ui
