#include "ui/table/RowHeights.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <tuple>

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

// Rows inserted and erased anywhere (often at the top, block boundaries included, growing and
// shrinking across them) keep the prefix sums equal to a running sum.
TEST(RowHeightsTest, InsertsAndErasuresKeepTheSums) {
  std::mt19937 random(11);
  std::vector<double> h;
  RowHeights tree;
  for (int step = 0; step < 3000; ++step) {
    if (h.empty() || random() % 5 < 3) {
      const size_t at = step % 5 == 0 ? 0 : static_cast<size_t>(random()) % (h.size() + 1);
      const double height = static_cast<double>(random() % 9) * 12.5;
      h.insert(h.begin() + static_cast<std::ptrdiff_t>(at), height);
      tree.insert(at, height);
    } else {
      const size_t at = step % 7 == 0 ? 0 : static_cast<size_t>(random()) % h.size();
      h.erase(h.begin() + static_cast<std::ptrdiff_t>(at));
      tree.erase(at);
    }
    ASSERT_EQ(tree.size(), h.size());
    std::vector<double> sums(h.size() + 1, 0);
    std::partial_sum(h.begin(), h.end(), sums.begin() + 1);
    ASSERT_EQ(tree.total(), sums.back()) << "step " << step;
    for (size_t i = 0; i <= h.size(); i += 1 + h.size() / 40) ASSERT_EQ(tree.prefix(i), sums[i]) << "step " << step;
    if (!h.empty() && sums.back() > 0) {
      const double y = sums.back() * 0.6;
      const size_t i = tree.indexAt(y);
      ASSERT_LT(i, h.size());
      EXPECT_LE(sums[i], y);
      EXPECT_GT(sums[i + 1], y);
    }
  }
}

// A table whose rows leave from the top, as a queue's do, down to none and back.
TEST(RowHeightsTest, RowsLeavingFromTheTopKeepTheOffsets) {
  std::vector<double> h;
  for (int i = 0; i < 700; ++i) h.push_back(10 + i % 3);
  RowHeights tree(h);
  for (int round = 0; round < 2; ++round) {
    while (!h.empty()) {
      h.erase(h.begin());
      tree.erase(0);
      ASSERT_EQ(tree.size(), h.size());
      double sum = 0;
      for (double x : h) sum += x;
      ASSERT_EQ(tree.total(), sum);
      if (!h.empty()) {
        ASSERT_EQ(tree.prefix(1), h[0]);
        ASSERT_EQ(tree.indexAt(h[0] - 0.5), 0u);
        ASSERT_EQ(tree.indexAt(h[0]), 1u);
        ASSERT_EQ(tree.indexAt(-5), 0u);
      }
    }
    for (int i = 0; i < 300; ++i) {
      h.insert(h.begin(), 20);
      tree.insert(0, 20);
    }
    ASSERT_EQ(tree.total(), 6000);
    ASSERT_EQ(tree.indexAt(5999), 299u);
  }
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// Rows given as a uniform run (no slots until edits reach them) read, through any run of sets,
// inserts and erasures (inside the run, at its edge, of its height or another), as the same rows
// given one by one: the same size, heights, prefix sums and rows at offsets.
TEST(RowHeightsTest, AUniformRunReadsAsTheSameRowsGivenOneByOne) {
  std::mt19937 random(23);
  for (const auto& [heldRows, uniformRows, height] :
       {std::tuple<size_t, size_t, double>{0, 0, 44}, {0, 1, 44}, {0, 5000, 44}, {3, 5000, 44}, {70, 300, 12.5},
        {0, 200, 0}, {10, 200, 0}}) {
    SCOPED_TRACE(::testing::Message() << heldRows << " + " << uniformRows << " x " << height);
    std::vector<double> h;
    for (size_t i = 0; i < heldRows; ++i) h.push_back(static_cast<double>(random() % 5) * 11.0);
    RowHeights run;
    run.assign(h, uniformRows, height);
    h.insert(h.end(), uniformRows, height);
    RowHeights plain(h);
    auto check = [&](int step) {
      ASSERT_EQ(run.size(), h.size()) << "step " << step;
      ASSERT_EQ(run.total(), plain.total()) << "step " << step;
      const size_t n = h.size();
      for (size_t i = 0; i <= n; i += std::max<size_t>(1, n / 97)) {
        ASSERT_EQ(run.prefix(i), plain.prefix(i)) << "step " << step << " row " << i;
        if (i < n) {
          ASSERT_EQ(run.at(i), h[i]) << "step " << step << " row " << i;
        }
      }
      for (double y = -1; y < plain.total() + 50; y += 37.25)
        ASSERT_EQ(run.indexAt(y), plain.indexAt(y)) << "step " << step << " y " << y;
    };
    check(-1);
    for (int step = 0; step < 400; ++step) {
      const size_t n = h.size();
      const int kind = static_cast<int>(random() % 3);
      const double value = random() % 3 == 0 ? height : static_cast<double>(random() % 9) * 12.5;
      // Mostly near the end of the rows with slots, where the run begins.
      const size_t near = std::min(n, heldRows + static_cast<size_t>(step) / 4);
      const size_t at = n == 0 ? 0 : (random() % 2 ? static_cast<size_t>(random()) % n : std::min(n - 1, near));
      if (kind == 0 && n > 0) {
        h[at] = value;
        run.set(at, value);
        plain.set(at, value);
      } else if (kind == 1 || n == 0) {
        const size_t where = std::min(at + static_cast<size_t>(random() % 2), n);
        h.insert(h.begin() + static_cast<std::ptrdiff_t>(where), value);
        run.insert(where, value);
        plain.insert(where, value);
      } else {
        h.erase(h.begin() + static_cast<std::ptrdiff_t>(at));
        run.erase(at);
        plain.erase(at);
      }
      if (step % 20 == 0 || step == 399) check(step);
    }
  }
}

}  // namespace
}  // namespace ui
