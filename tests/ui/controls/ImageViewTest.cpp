/*
 * Checks image loading, placement by content mode, drawing in a tint, and frame animation. Images
 * come from PNG files written to a temporary folder. Animation follows the main queue's clock:
 * startAnimating fixes the time origin, imageAt answers for whatever time it is given, and runFor
 * moves the clock on. The queue is reset before each test so that absolute times such as 0.9 can
 * be used directly.
 */
#include "ui/controls/ImageView.h"

#include <gtest/gtest.h>

#include "tests/ui/controls/TempPng.h"
#include "ui/core/MainQueue.h"
#include "ui/testing/StateReset.h"

namespace ui {
namespace {

class ImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::resetMainQueue(); }
  testing::TempDir dir;
};

TEST_F(ImageViewTest, PngSizeIsInPointsByScale) {
  // Pixels divide by the scale: 60 by 30 gives 20 by 10 points with @3x in the file name, and 30
  // by 15 with an explicit scale of 2.
  auto plain = Image::fromFile(testing::writePng(dir.file("icon.png"), 60, 30));
  auto triple = Image::fromFile(testing::writePng(dir.file("icon@3x.png"), 60, 30));
  auto forced = Image::fromFile(dir.file("icon.png"), 2);
  ASSERT_TRUE(plain && triple && forced);
  EXPECT_EQ(plain->size(), (Size{60, 30}));
  EXPECT_EQ(triple->size(), (Size{20, 10}));
  EXPECT_EQ(forced->size(), (Size{30, 15}));
  EXPECT_EQ(plain->path(), dir.file("icon.png"));
}

TEST_F(ImageViewTest, MissingOrBrokenFilesGiveNoImage) {
  std::FILE* f = std::fopen(dir.file("broken.png").c_str(), "w");
  std::fputs("not a png", f);
  std::fclose(f);
  EXPECT_EQ(Image::fromFile(dir.file("absent.png")), nullptr);
  EXPECT_EQ(Image::fromFile(dir.file("broken.png")), nullptr);
  EXPECT_EQ(Image::fromFile(""), nullptr);
  EXPECT_EQ(Image::fromFile(dir.path().string()), nullptr);  // a folder
}

TEST_F(ImageViewTest, ContentModesPlaceTheImage) {
  const Rect bounds{0, 0, 40, 20};
  // For a 10 by 10 image in 40 by 20, fitting scales by 2, the smaller ratio, and centres at x =
  // (40 - 20) / 2 = 10. Filling scales by 4 to 40 by 40 and overhangs by 10 above and below.
  struct Case {
    ContentMode mode;
    Rect expected;
  } cases[] = {
      {ContentMode::scaleToFill, {0, 0, 40, 20}},
      {ContentMode::aspectFit, {10, 0, 20, 20}},
      {ContentMode::aspectFill, {0, -10, 40, 40}},
      {ContentMode::center, {15, 5, 10, 10}},
  };
  for (const auto& c : cases) EXPECT_EQ(imageRect({10, 10}, bounds, c.mode), c.expected) << int(c.mode);
}

TEST_F(ImageViewTest, FrameAnimationCyclesAtItsDuration) {
  auto a = Image::fromFile(testing::writePng(dir.file("a.png"), 4, 4));
  auto b = Image::fromFile(testing::writePng(dir.file("b.png"), 4, 4));
  auto view = ImageView::create(a);
  view->setAnimationImages({a, b});
  view->setAnimationDuration(1.0);
  MainQueue::main().runFor(3.0);  // animation starts at a later clock time
  view->startAnimating();
  const double t0 = MainQueue::main().now();
  // Two frames share 1.0 s, so each shows for 0.5 s. 1.7 is 0.7 into the second cycle, giving b,
  // and 100.2 is 0.2 into a later one, giving a.
  struct Case {
    double at;
    std::shared_ptr<Image> shown;
  } cases[] = {{0, a}, {0.49, a}, {0.5, b}, {0.99, b}, {1.0, a}, {1.7, b}, {100.2, a}};
  for (const auto& c : cases) EXPECT_EQ(view->imageAt(t0 + c.at), c.shown) << c.at;
  EXPECT_TRUE(view->isAnimating());
  view->stopAnimating();
  EXPECT_EQ(view->imageAt(t0 + 0.5), a);  // stopped: the still image
}

TEST_F(ImageViewTest, FiniteRepeatCountEndsOnTheStillImage) {
  auto still = Image::fromFile(testing::writePng(dir.file("s.png"), 4, 4));
  auto frame = Image::fromFile(testing::writePng(dir.file("f.png"), 4, 4));
  auto view = ImageView::create(still);
  view->setAnimationImages({frame});
  view->setAnimationDuration(0.5);
  view->setAnimationRepeatCount(2);
  view->startAnimating();
  // Two rounds of 0.5 s end at 1.0, so 0.9 still falls in the second. Running the queue to 1.0 is
  // what ends the animation.
  EXPECT_EQ(view->imageAt(0.9), frame);
  MainQueue::main().runFor(1.0);
  EXPECT_FALSE(view->isAnimating());
  EXPECT_EQ(view->imageAt(1.0), still);
}

TEST_F(ImageViewTest, NoAnimationImagesMeansNoAnimation) {
  auto view = ImageView::create();
  view->startAnimating();
  EXPECT_FALSE(view->isAnimating());
  EXPECT_EQ(view->imageAt(0), nullptr);
  // Without an image there is no size to report, which is expressed as -1 in both dimensions.
  EXPECT_EQ(view->intrinsicContentSize(), (Size{-1, -1}));
  EXPECT_FALSE(view->isUserInteractionEnabled());
}

TEST_F(ImageViewTest, TemplateImagesDrawInTheTint) {
  auto original = Image::fromFile(testing::writePng(dir.file("t.png"), 2, 2, 0.0));  // opaque black
  auto tmpl = original->withRenderingMode(RenderingMode::alwaysTemplate);
  EXPECT_FALSE(original->isTemplate());
  EXPECT_TRUE(tmpl->isTemplate());
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
  cairo_t* cr = cairo_create(s);
  // The source pixels are opaque black, so a pure red result shows that just their alpha is used,
  // as a mask for the tint.
  drawImage(cr, *tmpl, {0, 0, 2, 2}, ContentMode::scaleToFill, Color::red());
  // Cairo may hold back drawing, so the surface is flushed before its bytes are read directly.
  cairo_surface_flush(s);
  const unsigned char* px = cairo_image_surface_get_data(s);
  EXPECT_EQ(px[2], 255);  // red channel (BGRA in memory)
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[3], 255);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

}  // namespace
}  // namespace ui
