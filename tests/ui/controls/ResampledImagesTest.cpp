// The cache of resampled images: drawing through it gives the pixels a direct filtered draw
// gives, at every scale and sub-pixel position; a second draw of the same size is a hit; the
// pixel budget holds.
#include "ui/controls/ResampledImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

namespace {

cairo_surface_t* icon(int size) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0.1, 0.6, 0.9, 0.9);
  cairo_arc(cr, size / 2.0, size / 2.0, size * 0.4, 0, 6.3);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 0.2, 0.2, 1);
  cairo_rectangle(cr, size * 0.2, size * 0.45, size * 0.6, size * 0.1);
  cairo_fill(cr);
  cairo_destroy(cr);
  return s;
}

// Draws `image` scaled by `scale` at (x, y) into a fresh canvas, directly or through the cache.
cairo_surface_t* draw(cairo_surface_t* image, double scale, double x, double y, bool mask, bool cached) {
  cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 80);
  cairo_t* cr = cairo_create(canvas);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  if (mask) cairo_set_source_rgba(cr, 0.3, 0.2, 0.1, 0.8);
  bool done = cached && ui::ResampledImages::shared().paint(cr, image, mask);
  if (cached) {
    EXPECT_TRUE(done);
  }
  if (!done) {
    if (mask) {
      cairo_mask_surface(cr, image, 0, 0);
    } else {
      cairo_set_source_surface(cr, image, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(canvas);
  return canvas;
}

// The largest difference in any channel of any pixel.
int largestDifference(cairo_surface_t* a, cairo_surface_t* b) {
  int worst = 0;
  const int stride = cairo_image_surface_get_stride(a);
  const unsigned char* p = cairo_image_surface_get_data(a);
  const unsigned char* q = cairo_image_surface_get_data(b);
  for (int k = 0; k < stride * cairo_image_surface_get_height(a); ++k) worst = std::max(worst, std::abs(p[k] - q[k]));
  return worst;
}

class ResampledImagesTest : public ::testing::TestWithParam<std::tuple<double, double, bool>> {
 protected:
  void SetUp() override { ui::ResampledImages::shared().clear(); }
  void TearDown() override {
    ui::ResampledImages::shared().clear();
    ui::ResampledImages::shared().setBudget(4'000'000);
  }
};

TEST_P(ResampledImagesTest, DrawsWhatAFilteredDrawDraws) {
  const auto [scale, offset, mask] = GetParam();
  cairo_surface_t* image = icon(72);  // a 24-point icon at scale 3
  cairo_surface_t* direct = draw(image, scale, 5 + offset, 7 + offset, mask, false);
  cairo_surface_t* first = draw(image, scale, 5 + offset, 7 + offset, mask, true);
  cairo_surface_t* again = draw(image, scale, 5 + offset, 7 + offset, mask, true);
  EXPECT_LE(largestDifference(direct, first), 1);
  EXPECT_EQ(largestDifference(first, again), 0);
  EXPECT_EQ(ui::ResampledImages::shared().misses(), 1u);
  EXPECT_EQ(ui::ResampledImages::shared().hits(), 1u);
  // Elsewhere on whole pixels with the same fraction: the same entry.
  cairo_surface_destroy(draw(image, scale, 25 + offset, 17 + offset, mask, true));
  EXPECT_EQ(ui::ResampledImages::shared().misses(), 1u);
  for (auto* s : {image, direct, first, again}) cairo_surface_destroy(s);
}

INSTANTIATE_TEST_SUITE_P(ScalesAndPositions, ResampledImagesTest,
                         ::testing::Combine(::testing::Values(1.0 / 3, 2.0 / 3, 0.5, 1.0), ::testing::Values(0.0, 0.5, 0.3),
                                            ::testing::Bool()));

TEST(ResampledImagesBudget, KeepsWithinItsPixelsDroppingTheLeastRecentlyUsed) {
  auto& cache = ui::ResampledImages::shared();
  cache.clear();
  cache.setBudget(3000);  // three of the four sizes below
  cairo_surface_t* image = icon(72);
  for (double scale : {0.36, 0.37, 0.38, 0.39}) cairo_surface_destroy(draw(image, scale, 3, 3, false, true));
  EXPECT_LE(cache.pixelCount(), size_t{3000});
  EXPECT_EQ(cache.entryCount(), 3u);
  cairo_surface_destroy(draw(image, 0.39, 3, 3, false, true));  // still there
  EXPECT_EQ(cache.hits(), 1u);
  cairo_surface_destroy(draw(image, 0.36, 3, 3, false, true));  // dropped first
  EXPECT_EQ(cache.misses(), 5u);
  // An image larger than the whole budget, or enlarged, is left to the caller.
  cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 80);
  cairo_t* cr = cairo_create(canvas);
  cairo_scale(cr, 2, 2);
  EXPECT_FALSE(cache.paint(cr, image, false));
  cairo_identity_matrix(cr);
  cairo_scale(cr, 0.5, 0.5);
  cache.setBudget(100);
  EXPECT_FALSE(cache.paint(cr, image, false));
  EXPECT_EQ(cache.entryCount(), 0u);
  cairo_destroy(cr);
  cairo_surface_destroy(canvas);
  cache.clear();
  cache.setBudget(4'000'000);
  cairo_surface_destroy(image);
}

}  // namespace
