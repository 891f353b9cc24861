/*
 * Checks how captioned frames are arranged into one image. Most tests paint flat-coloured
 * surfaces, add them to a sheet, render it and compare the size or chosen pixels with sums worked
 * out from the options. A frame that can't be shown is refused with false, and a sheet left empty
 * renders to nothing. The last test renders small view trees to surfaces first and compares the
 * finished sheet with a stored snapshot.
 */
#include "ui/render/ContactSheet.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/Snapshot.h"
#include "ui/controls/Label.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/testing/StateReset.h"

namespace {

using ui::Color;
using ui::render::ContactSheet;
using ui::render::Surface;

Surface frame(int w, int h, Color color) {
  Surface s = Surface::create(w, h);
  cairo_t* cr = cairo_create(s.get());
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Destroying the context ends the drawing only; the pixels stay with the surface that s holds.
  return s;
}

class ContactSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
  }
  // With these numbers the columns start at x 10 and at x 120, which is 10 + 100 + 10.
  ContactSheet::Options small{.columns = 2, .cellWidth = 100, .padding = 10, .captionHeight = 30};
};

TEST_F(ContactSheetTest, LaysFramesOutInRowsScaledToTheColumnWidth) {
  ContactSheet sheet(small);
  ASSERT_TRUE(sheet.add(frame(200, 400, Color::red()), "one"));   // scaled to 100 x 200
  ASSERT_TRUE(sheet.add(frame(50, 60, Color::blue()), "two"));    // small frames keep their size
  ASSERT_TRUE(sheet.add(frame(300, 150, Color::green()), "three"));  // 100 x 50, on the second row
  const Surface s = sheet.render();
  ASSERT_TRUE(s);
  EXPECT_EQ(s.width(), 10 + 2 * (100 + 10));
  // A row is as high as its tallest frame plus caption and padding, so the first takes 240
  // although the blue frame is only 60 high. The total is 340.
  EXPECT_EQ(s.height(), 10 + (200 + 30 + 10) + (50 + 30 + 10));
  EXPECT_EQ(s.colorAt(60, 110), Color::red());
  EXPECT_EQ(s.colorAt(170, 40), Color::blue());   // centred in its column: x 145..195
  // x 140 is inside the second column but left of the centred frame. It would be blue if the frame
  // were widened to the column or set against its left edge.
  EXPECT_NE(s.colorAt(140, 40), Color::blue());
  EXPECT_EQ(s.colorAt(60, 275), Color::green());  // second row starts at 10 + 240
}

TEST_F(ContactSheetTest, CaptionsAreDrawnUnderTheirFrames) {
  auto darkPixelsUnderFrame = [&](const std::string& caption) {
    ContactSheet sheet(small);
    sheet.add(frame(100, 50, Color::white()), caption);
    const Surface s = sheet.render();
    int dark = 0;
    // The frame fills y 10 to 60, so the caption band is the 30 rows below it.
    for (int y = 60; y < 90; ++y)
      for (int x = 10; x < 110; ++x) dark += s.colorAt(x, y).r < 0.5;
    return dark;
  };
  // Zero here shows that the background adds no dark pixels, so the count for "Joined" comes from
  // its text.
  EXPECT_EQ(darkPixelsUnderFrame(""), 0);
  EXPECT_GT(darkPixelsUnderFrame("Joined"), 20);
}

TEST_F(ContactSheetTest, SkipsWhatCannotBeShown) {
  ContactSheet sheet;
  EXPECT_FALSE(sheet.add(Surface(), "empty"));
  EXPECT_FALSE(sheet.addPng((std::filesystem::temp_directory_path() / "kiv-no-such.png").string(), "missing"));
  EXPECT_TRUE(sheet.empty());
  EXPECT_FALSE(sheet.render());
  EXPECT_FALSE(sheet.writePng((std::filesystem::temp_directory_path() / "kiv-empty-sheet.png").string()));
}

TEST_F(ContactSheetTest, ReadsFramesFromPngFiles) {
  const auto path = (std::filesystem::temp_directory_path() / "kiv-sheet-frame.png").string();
  ASSERT_TRUE(ui::render::writePng(frame(80, 40, Color::blue()), path));
  ContactSheet sheet(small);
  EXPECT_TRUE(sheet.addPng(path, "from a file"));
  EXPECT_EQ(sheet.render().colorAt(50, 30), Color::blue());
  std::filesystem::remove(path);
}

TEST_F(ContactSheetTest, StoryboardLooksRight) {
  ContactSheet sheet({.columns = 3, .cellWidth = 120, .title = std::string("Call storyboard")});
  const std::pair<Color, const char*> screens[] = {
      {Color::rgba(0.2, 0.3, 0.4), "1. Loading"},
      {Color::white(0.9), "2. Joined, a long caption that needs two lines to fit"},
      {Color::rgba(0.9, 0.5, 0.1), "3. Chat"},
      {Color::darkGray(), "4. Ended"}};
  for (const auto& [color, caption] : screens) {
    auto screen = ui::View::create();
    // At scale 2 each screen becomes 390 x 844 pixels, which the sheet then shrinks to its
    // 120-pixel column.
    screen->setFrame({0, 0, 195, 422});
    screen->setBackgroundColor(color);
    auto title = ui::Label::create();
    title->setFrame({0, 180, 195, 40});
    title->setFont(ui::Font::boldSystemFont(24));
    title->setTextAlignment(ui::TextAlignment::center);
    title->setTextColor(Color::white());
    title->setBackgroundColor(Color::black().withAlpha(0.3));
    title->setText(caption);
    screen->addSubview(title);
    sheet.add(ui::render::renderToSurface(*screen, {.scale = 2}), caption);
  }
  EXPECT_SNAPSHOT(sheet.render(), "ui", "contact-sheet");
}

}  // namespace
