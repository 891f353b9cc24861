/*
 * Checks the loading overlay as it is built, after it has been resized and when it comes from an
 * archive. The overlay makes its spinner and text while its own size is still zero, so their first
 * frames lie around the origin and resizing has to carry them to the middle. An owner may change
 * the text while the spinner runs on.
 */
#include "kit/chrome/KivLoaderView.h"

#include <gtest/gtest.h>

#include "ChromeTestSupport.h"
#include "ui/controls/Font.h"

namespace kiv {
namespace {

using testing::ChromeTest;

using KivLoaderViewTest = ChromeTest;

TEST_F(KivLoaderViewTest, BuiltTranslucentWithARunningSpinnerAndLoadingText) {
  auto loader = KivLoaderView::create();
  EXPECT_EQ(loader->frame(), ui::Rect::zero());
  EXPECT_EQ(loader->backgroundColor(), ui::Color::darkGray());
  EXPECT_DOUBLE_EQ(loader->alpha(), 0.65);

  ASSERT_TRUE(loader->activityInd);
  ASSERT_TRUE(loader->messageLabel);
  EXPECT_EQ(loader->subviews(), (std::vector<std::shared_ptr<ui::View>>{loader->activityInd, loader->messageLabel}));
  EXPECT_TRUE(loader->activityInd->isAnimating());
  EXPECT_FALSE(loader->activityInd->isHidden());
  EXPECT_TRUE(loader->activityInd->hidesWhenStopped());
  EXPECT_EQ(loader->activityInd->color(), ui::Color::darkText());
  // Framed from the zero size it had.
  EXPECT_EQ(loader->activityInd->frame(), ui::Rect(-12.5, -25, 25, 25));
  EXPECT_EQ(loader->messageLabel->frame(), ui::Rect(-65, 0, 150, 21));

  EXPECT_EQ(loader->messageLabel->text(), "Loading.....");
  EXPECT_EQ(loader->messageLabel->font(), ui::Font::systemFont(20));
  EXPECT_EQ(loader->messageLabel->textColor(), ui::Color::darkText());
  EXPECT_EQ(loader->messageLabel->textAlignment(), ui::TextAlignment::center);
}

// The owner sizes the loader after making it, so this is the state a user gets to see. Time is run
// on to show that the spinner doesn't stop by itself.
TEST_F(KivLoaderViewTest, ResizedToTheCallViewItKeepsSpinningAndCentred) {
  auto loader = KivLoaderView::create();
  loader->setFrame({0, 0, 375, 812});
  runFor(2.5);
  EXPECT_TRUE(loader->activityInd->isAnimating());
  EXPECT_EQ(loader->messageLabel->text(), "Loading.....");
  // The children grew with the loader; both stay centred across it.
  EXPECT_DOUBLE_EQ(loader->activityInd->frame().midX(), 187.5);
  // The tolerance leaves room for the 10 points by which the text is off centre from the start.
  EXPECT_NEAR(loader->messageLabel->frame().midX(), 187.5, 10.5);
  EXPECT_LT(loader->activityInd->frame().midY(), loader->messageLabel->frame().midY()) << "spinner above the text";
  EXPECT_NEAR(loader->activityInd->frame().midY(), 406, 20);
}

TEST_F(KivLoaderViewTest, MessageTextCanBeChangedByTheOwner) {
  auto loader = KivLoaderView::create();
  loader->messageLabel->setText("Preaparing.....");
  EXPECT_EQ(loader->messageLabel->text(), "Preaparing.....");
  EXPECT_TRUE(loader->activityInd->isAnimating());
}

// Loading from an archive skips the building of children, so both pointers are null and have to be
// checked before use.
TEST_F(KivLoaderViewTest, ArchivedLoaderHasNoChildren) {
  auto loader = KivLoaderView::createFromArchive();
  EXPECT_FALSE(loader->activityInd);
  EXPECT_FALSE(loader->messageLabel);
  EXPECT_TRUE(loader->subviews().empty());
}

}  // namespace
}  // namespace kiv
