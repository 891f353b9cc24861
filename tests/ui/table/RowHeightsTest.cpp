#include "ui/table/RowHeights.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace ui {
namespace {

// Prefix sums and the row at an offset agree with a plain running sum, before and after edits,
// for sizes around the tree's power-of-two boundaries and with zero-height rows.
TEST(RowHeightsTest, MatchesRunningSums) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, 4);
  for (size_t n : {0u, 1u, 2u, 7u, 8u, 9u, 1000u}) {
    std::vector<double> h(n);
    for (auto& x : h) x = pick(random) * 11.0;  // includes zeros
    RowHeights tree(h);
    for (int edit = 0; edit < 3; ++edit) {
      std::vector<double> sums(n + 1, 0);
      std::partial_sum(h.begin(), h.end(), sums.begin() + 1);
      ASSERT_DOUBLE_EQ(tree.total(), sums[n]) << "n=" << n;
      for (size_t i = 0; i <= n; i += std::max<size_t>(1, n / 50)) ASSERT_DOUBLE_EQ(tree.prefix(i), sums[i]);
      for (double y = 0; y < sums[n]; y += 7.5) {
        const size_t i = tree.indexAt(y);
        ASSERT_LT(i, n);
        EXPECT_LE(sums[i], y) << "n=" << n << " y=" << y;
        EXPECT_GT(sums[i + 1], y) << "n=" << n << " y=" << y;
      }
      EXPECT_EQ(tree.indexAt(sums[n] + 1), n);
      if (n == 0) break;
      const size_t at = static_cast<size_t>(random()) % n;
      h[at] = 100;
      tree.set(at, 100);
    }
  }
}

}  // namespace
}  // namespace ui
