/*
 * Checks text measuring, line limits, the layout cache, character counts and drawing. Wrapped
 * sizes are compared with a second Pango layout built here, not with stored numbers, so they
 * follow the installed font. The TextLayout cache, its counters and its capacity are static and
 * shared between tests, so the cache tests compare counters as differences and put back a capacity
 * they changed.
 */
#include "ui/controls/Label.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace ui {
namespace {

// The size Pango gives for `text` in the system font at `size` points wrapped at `width`,
// measured here independently of TextLayout (same settings: 72 dpi, unhinted metrics).
Size pangoSize(const std::string& text, double size, double width) {
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(map);
  cairo_font_options_t* options = cairo_font_options_create();
  // Hinted metrics would round glyph advances to whole pixels, which can change widths and move
  // line breaks.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  pango_cairo_context_set_resolution(context, 72);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans");
  // An absolute size is given in device units and is not scaled by the resolution. Pango counts in
  // fractions of a unit, hence the factor PANGO_SCALE.
  pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, text.c_str(), -1);
  pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  // Breaks between words where possible, and inside a word that is wider than the line by itself.
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  // Rounds up to whole points. The small amount taken off first keeps noise from adding a point:
  // 20.0000001 gives 20, not 21.
  Size result{std::ceil(logical.width / double(PANGO_SCALE) - 1e-6), std::ceil(logical.height / double(PANGO_SCALE) - 1e-6)};
  pango_font_description_free(desc);
  g_object_unref(layout);
  cairo_font_options_destroy(options);
  g_object_unref(context);
  g_object_unref(map);
  return result;
}

std::shared_ptr<Label> messageLabel(const std::string& text) {
  auto label = Label::create();
  label->setFont(Font::systemFont(14));
  // Zero means no limit, so the label takes as many lines as the text needs.
  label->setNumberOfLines(0);
  label->setLineBreakMode(LineBreakMode::byWordWrapping);
  label->setText(text);
  return label;
}

// Appends a 12-character phrase until n is reached, then cuts to exactly n: for 200 that is 17
// copies, 204 characters, less the last 4.
std::string longMessage(size_t n) {
  std::string s;
  while (s.size() < n) s += "lorem ipsum ";
  s.resize(n);
  return s;
}

TEST(LabelTest, LongMessageIsTallerThanOneWordAndBothSizesAreFromPango) {
  const double width = 265;
  auto word = messageLabel("Hello");
  auto message = messageLabel(longMessage(200));
  Size one = word->sizeThatFits({width, 1e9});
  Size many = message->sizeThatFits({width, 1e9});
  EXPECT_GT(many.height, one.height * 3);
  EXPECT_LE(many.width, width);
  EXPECT_EQ(one, pangoSize("Hello", 14, width));
  EXPECT_EQ(many, pangoSize(longMessage(200), 14, width));
}

TEST(LabelTest, NumberOfLinesLimitsTheHeight) {
  auto label = messageLabel(longMessage(200));
  Size unlimited = label->sizeThatFits({200, 0});
  label->setNumberOfLines(2);
  Size two = label->sizeThatFits({200, 0});
  auto single = messageLabel("x");
  Size line = single->sizeThatFits({200, 0});
  // Heights are rounded up separately, hence the tolerance of 1: a line of 16.3 reports 17,
  // doubled 34, while two lines of 32.6 report 33.
  EXPECT_NEAR(two.height, 2 * line.height, 1);
  EXPECT_LT(two.height, unlimited.height);
  label->setNumberOfLines(1);
  label->setLineBreakMode(LineBreakMode::byTruncatingTail);
  EXPECT_GT(label->sizeThatFits({200, 0}).width, 200);  // one line reports its full length
}

TEST(LabelTest, EmptyTextHasNoSizeAndBlankLinesAddHeight) {
  EXPECT_EQ(messageLabel("")->intrinsicContentSize(), (Size{0, 0}));
  double oneLine = messageLabel("a")->sizeThatFits({300, 0}).height;
  double withBlank = messageLabel("a\n\nb")->sizeThatFits({300, 0}).height;
  // The blank line counts as a full one. Three separately rounded lines can exceed one rounded
  // total by nearly 3 points before whole-point rounding, so a difference of 2 is allowed.
  EXPECT_NEAR(withBlank, 3 * oneLine, 2);
}

TEST(LabelTest, UnusualTextLaysOutWithoutBreaking) {
  const std::string cases[] = {
      "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",  // emoji
      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",  // right-to-left
      std::string(2000, 'w'),                                              // one 2000-character word
      "bad \xFF\xFE bytes",                                                // invalid UTF-8
      "\n\n\n",
  };
  for (const auto& text : cases) {
    auto label = messageLabel(text);
    Size s = label->sizeThatFits({250, 0});
    EXPECT_GT(s.height, 0) << text.size();
    // Holds for the 2000-character word too, since a word that is too long may be broken between
    // characters.
    EXPECT_LE(s.width, 250) << text.size();
  }
}

TEST(LabelTest, HugeOffersAndFontSizesAreHarmless) {
  auto label = messageLabel("two words");
  const double huge = std::numeric_limits<double>::max();
  // A width of 0 means no wrapping, and a huge one must give the same size, although multiplying
  // it by PANGO_SCALE would not fit an int.
  EXPECT_EQ(label->sizeThatFits({huge, huge}), label->sizeThatFits({0, 0}));
  // Point sizes are held within 1 to 1000, and NaN becomes 1.
  EXPECT_EQ(Font::systemFont(1e12).pointSize(), 1000);
  EXPECT_EQ(Font::systemFont(-3).pointSize(), 1);
  EXPECT_EQ(Font::systemFont(std::nan("")).pointSize(), 1);
}

TEST(LabelTest, MarkupIsShownAsText) {
  Size plain = messageLabel("bold")->intrinsicContentSize();
  Size tagged = messageLabel("<b>bold</b>")->intrinsicContentSize();
  EXPECT_GT(tagged.width, plain.width + 10);  // the tags are characters, not formatting
}

TEST(LabelTest, RepeatedMeasuringUsesTheCache) {
  auto label = messageLabel(longMessage(150) + "cache");
  // This first call may hit or miss. The counters are read after it, so the repeat must add
  // exactly one hit and no miss.
  label->sizeThatFits({220, 0});
  auto before = TextLayout::stats();
  Size again = label->sizeThatFits({220, 0});
  auto after = TextLayout::stats();
  EXPECT_EQ(after.hits, before.hits + 1);
  EXPECT_EQ(after.misses, before.misses);
  EXPECT_EQ(again, pangoSize(longMessage(150) + "cache", 14, 220));
}

TEST(LabelTest, CacheEvictsLeastRecentlyUsed) {
  const size_t old = TextLayout::cacheCapacity();
  TextLayout::clearCache();
  TextLayout::setCacheCapacity(2);
  TextStyle style;
  TextLayout::measure("a", style, 0);
  TextLayout::measure("b", style, 0);
  TextLayout::measure("a", style, 0);  // "b" is now the least recently used
  // With room for two, this pushes out "b" and keeps "a". Measuring "a" is then a hit, while "b"
  // is a miss that pushes out "c", so the size stays at 2.
  TextLayout::measure("c", style, 0);
  auto before = TextLayout::stats();
  TextLayout::measure("a", style, 0);
  EXPECT_EQ(TextLayout::stats().hits, before.hits + 1);
  TextLayout::measure("b", style, 0);
  EXPECT_EQ(TextLayout::stats().misses, before.misses + 1);
  EXPECT_EQ(TextLayout::cacheSize(), 2u);
  TextLayout::setCacheCapacity(old);
}

TEST(LabelTest, CharacterCountsAreRememberedApartFromLayouts) {
  TextLayout::clearCache();
  const auto before = TextLayout::stats();
  // Counts are of characters as a reader sees them, not bytes or code points: "e" with a combining
  // accent is 1, two regional indicators forming a flag are 1, and an invalid byte counts as one
  // of its own.
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"", 0}, {"abc", 3}, {"e\u0301", 1}, {"\U0001F1EB\U0001F1F7", 1}, {"a\xff", 2}};
  // The second pass repeats the same texts, so a remembered count must equal the one first worked
  // out.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& [text, count] : cases) EXPECT_EQ(TextLayout::characterCount(text), count) << pass;
  EXPECT_EQ(TextLayout::cacheSize(), 0u);
  EXPECT_EQ(TextLayout::stats().hits, before.hits);
  EXPECT_EQ(TextLayout::stats().misses, before.misses);
  // Many different texts, more than the cache holds, still count right.
  const size_t old = TextLayout::cacheCapacity();
  TextLayout::setCacheCapacity(2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(TextLayout::characterCount(std::string(static_cast<size_t>(i), 'x')), size_t(i));
  EXPECT_EQ(TextLayout::characterCount("abc"), 3u);
  TextLayout::setCacheCapacity(old);
}

int inkedPixels(cairo_surface_t* surface) {
  // Pending drawing must reach the memory before it is read. Rows are stepped by the stride, which
  // may be larger than w * 4.
  cairo_surface_flush(surface);
  int count = 0, w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (data[y * stride + x * 4 + 3] != 0) ++count;  // alpha byte (little endian ARGB32)
  return count;
}

TEST(LabelTest, DrawsInsideItsRectOnly) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 60);
  cairo_t* cr = cairo_create(surface);
  auto label = messageLabel("Hello there");
  label->drawText(cr, {0, 0, 100, 30});
  int drawn = inkedPixels(surface);
  // Without this lower bound, the check for ink outside the rect would also pass if nothing had
  // been drawn.
  EXPECT_GT(drawn, 20);
  // Nothing falls outside the rect.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  // The clear operator makes the covered pixels transparent whatever the source colour, so ink
  // that remains lies outside the rect.
  cairo_rectangle(cr, 0, 0, 100, 30);
  cairo_fill(cr);
  EXPECT_EQ(inkedPixels(surface), 0);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace ui
