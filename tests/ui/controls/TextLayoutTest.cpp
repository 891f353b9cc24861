// The text layout cache's bounds, the layouts it shares between widths, and the cost of laying
// out long texts.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/controls/TextPixels.h"
#include "ui/controls/TextLayout.h"

namespace ui {
namespace {

// The layout cache is static and outlives each test. Clearing it first makes the entry counts
// start at zero, and TearDown puts back the capacities that a test may have lowered.
class TextLayoutCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { TextLayout::clearCache(); }
  void TearDown() override {
    TextLayout::setCacheCapacity(capacity_);
    TextLayout::setCacheByteCapacity(bytes_);
    TextLayout::clearCache();
  }
  // A long text of words, distinct per `n`.
  static std::string longText(int n, size_t bytes) {
    // The leading number makes every text a different cache entry; without it, repeated calls
    // could be served by one layout.
    std::string text = std::to_string(n) + " ";
    while (text.size() < bytes) text += "lorem ipsum ";
    return text;
  }
  const TextStyle style{Font::systemFont(14), 0, LineBreakMode::byWordWrapping, TextAlignment::left};

 private:
  // Read while the fixture is constructed, before the test body can change them, so TearDown
  // restores the values found at the start.
  size_t capacity_ = TextLayout::cacheCapacity();
  size_t bytes_ = TextLayout::cacheByteCapacity();
};

TEST_F(TextLayoutCacheTest, LongTextsAreBoundedByMemoryNotByCount) {
  ASSERT_GE(TextLayout::cacheCapacity(), 60u) << "the count alone would keep them all";
  // The texts alone come to about 60 x 20000 = 1.2 million bytes. The assertion above rules out
  // the count limit, so any eviction seen below comes from the byte limit.
  for (int i = 0; i < 60; ++i) TextLayout::measure(longText(i, 20000), style, 0);
  EXPECT_LT(TextLayout::cacheSize(), 60u);
  EXPECT_LE(TextLayout::cacheBytes(), TextLayout::cacheByteCapacity());
}

TEST_F(TextLayoutCacheTest, TheLatestLayoutIsKeptWhateverItsSizeAndShortTextsStillFit) {
  TextLayout::setCacheByteCapacity(1 << 16);
  const std::string big = longText(0, 4000);
  const Size size = TextLayout::measure(big, style, 200);
  EXPECT_EQ(TextLayout::cacheSize(), 1u);
  EXPECT_EQ(TextLayout::measure(big, style, 200), size);
  for (int i = 0; i < 10; ++i) TextLayout::measure("word " + std::to_string(i), style, 200);
  // Eleven layouts were made and ten remain, so the byte limit pushed out one entry.
  EXPECT_EQ(TextLayout::cacheSize(), 10u) << "the big one went, the short ones fit";
  EXPECT_LE(TextLayout::cacheBytes(), size_t{1} << 16);
  TextLayout::clearCache();
  EXPECT_EQ(TextLayout::cacheBytes(), 0u);
}

// Draws `text` at `width` into a fresh image (scale 3).
std::vector<uint32_t> drawn(std::string_view text, const TextStyle& style, double width) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3 * 240, 3 * 120);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 3, 3);
  TextLayout::draw(cr, text, style, Color::black(), {2.25, 1.5, width, 110}, TextVerticalAlignment::top);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
  std::vector<uint32_t> pixels(data, data + 3 * 240 * 3 * 120);
  cairo_surface_destroy(surface);
  return pixels;
}

// A text measured at one width and drawn at a narrower one (a label sized to fit its text): the
// layout made for the measure serves the draw when its lines fit and start at the left, and the
// pixels are those of a layout made at the narrower width.
TEST_F(TextLayoutCacheTest, DrawingNarrowerThanMeasuredDrawsWhatALayoutAtThatWidthDraws) {
  struct Case {
    std::string what, text;
    TextStyle style;
    double measuredAt, drawnAt;
    bool shared;  // whether the measured layout serves the draw
  };
  const TextStyle wrapping{Font::systemFont(14), 0, LineBreakMode::byWordWrapping, TextAlignment::natural};
  const TextStyle twoLines{Font::systemFont(14), 2, LineBreakMode::byTruncatingTail, TextAlignment::natural};
  const TextStyle centred{Font::systemFont(14), 0, LineBreakMode::byWordWrapping, TextAlignment::center};
  const std::string message = "the quick brown fox jumps over the lazy dog while the call goes on";
  const std::vector<Case> cases = {
      {"one line, drawn at its width", "16:32", wrapping, 270, 0, true},
      {"wrapped lines, drawn at the widest", message, wrapping, 200, 0, true},
      {"wrapped lines, a little wider than the widest", message, wrapping, 200, 0.5, true},
      {"narrower than a line: wraps again", message, wrapping, 200, -20, false},
      {"two lines, the rest cut off, drawn at their width", message + " " + message, twoLines, 200, 0, true},
      {"two lines, the rest cut off, drawn narrower", message + " " + message, twoLines, 200, -30, false},
      {"two lines that fit", "short text", twoLines, 200, 0, true},
      {"right to left, natural: placed at the right edge", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", wrapping, 200, 0, false},
      {"centred", message, centred, 200, 0, false},
      {"measured without a limit, one line", "16:32", wrapping, 0, 0, true},
      {"measured without a limit, two paragraphs", "first\nsecond line", wrapping, 0, 0, true},
      {"measured without a limit, more paragraphs than may show", "first\nsecond", twoLines, 0, 0, true},
      {"measured without a limit, three paragraphs of two lines", "first\nsecond\nthird", twoLines, 0, 0, false},
      {"measured without a limit, drawn narrower", message, wrapping, 0, -40, false},
      {"measured without a limit, a long run", std::string(40, 'w'), wrapping, 0, 0, false},
      {"measured without a limit, right to left", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", wrapping, 0, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextLayout::clearCache();
    const Size size = TextLayout::measure(c.text, c.style, c.measuredAt);
    const double width = size.width + c.drawnAt;  // drawnAt: how much wider than the text
    const auto before = TextLayout::stats();
    const auto shared = drawn(c.text, c.style, width);
    EXPECT_EQ(TextLayout::stats().misses - before.misses, c.shared ? 0u : 1u);
    TextLayout::clearCache();
    const auto own = drawn(c.text, c.style, width);
    EXPECT_EQ(shared, own);
    EXPECT_NE(std::count(own.begin(), own.end(), 0u), static_cast<long>(own.size())) << "something is drawn";
  }
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A run with no break opportunity is broken between its characters, as character wrapping
// would: never inside a character, never wider than the line.
TEST(TextLayoutLongRunTest, LongRunsWrapBetweenCharactersWithinTheWidth) {
  const TextStyle words{Font::systemFont(14), 0, LineBreakMode::byWordWrapping, TextAlignment::left};
  const TextStyle chars{Font::systemFont(14), 0, LineBreakMode::byCharWrapping, TextAlignment::left};
  // The samples mix single-byte letters with characters made of several bytes or code points,
  // where a careless break could split one character.
  for (const std::string& text : {repeated("W", 3000), repeated("e\xCC\x81", 500), repeated("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 200),
                                  "Hello " + repeated("x", 800) + " world", repeated("\xE4\xBD\xA0", 600)}) {
    const Size wrapped = TextLayout::measure(text, words, 200);
    const Size byChar = TextLayout::measure(text, chars, 200);
    EXPECT_LE(wrapped.width, 200) << text.substr(0, 12);
    // The line counts need not match exactly, since word wrapping may also break at the spaces
    // around a long run; a height of 1000 leaves room for 150.
    EXPECT_NEAR(wrapped.height, byChar.height, byChar.height * 0.15) << text.substr(0, 12);
  }
}


// A text measured without a limit and then drawn in a wider rectangle (a label's natural size,
// then its drawing) is drawn from the layout it was measured with; pixel for pixel that is what
// laying it out at the rectangle's width draws, whatever the alignment, at every scale. Texts
// that could lay out otherwise at a width (several lines, too wide, long unbroken runs, natural
// alignment) are laid out at the width as before.
TEST(TextLayoutDrawTest, DrawingFromTheMeasuredLayoutDrawsWhatLayingOutAtTheWidthDraws) {
  struct Case {
    std::string text;
    TextStyle style;
    Rect rect;
    bool reused;  // drawn from the layout measured without a limit
  };
  auto style = [](TextAlignment alignment, int lines = 1, LineBreakMode mode = LineBreakMode::byTruncatingTail,
                  double size = 20) { return TextStyle{Font::boldSystemFont(size), lines, mode, alignment}; };
  const std::vector<Case> cases = {
      {"AL", style(TextAlignment::center), {0, 0, 60, 60}, true},
      {"MW", style(TextAlignment::center), {0.5, 0.25, 61, 59.5}, true},
      {"ij", style(TextAlignment::center), {1, 2, 33.3, 20}, true},
      {"16:26", style(TextAlignment::left, 0, LineBreakMode::byTruncatingTail, 12), {0.3, 0, 270, 20}, true},
      {"Send", style(TextAlignment::center, 1, LineBreakMode::byTruncatingMiddle, 13), {0, 0, 40, 20}, true},
      {"Right side", style(TextAlignment::right), {0, 0, 150.7, 30}, true},
      {"Right side", style(TextAlignment::right, 0, LineBreakMode::byWordWrapping), {2, 0, 151, 30}, true},
      {"caf\xC3\xA9 \xF0\x9F\x91\x8B", style(TextAlignment::center, 0, LineBreakMode::byCharWrapping), {0, 0, 200, 40}, true},
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", style(TextAlignment::center), {0, 0, 120, 30}, true},
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", style(TextAlignment::natural), {0, 0, 120, 30}, false},
      {"two\nlines", style(TextAlignment::center, 0), {0, 0, 120, 60}, false},
      {"far too wide for the rectangle", style(TextAlignment::center), {0, 0, 60, 30}, false},
      {"far too wide to fit", style(TextAlignment::left, 0, LineBreakMode::byWordWrapping), {0, 0, 60, 90}, false},
      {std::string(40, 'i'), style(TextAlignment::left, 0, LineBreakMode::byWordWrapping, 8), {0, 0, 300, 30}, false},
  };
  // The image of the text drawn at `scale` into a rectangle of the case, as raw pixels.
  auto draw = [](const Case& c, double scale) {
    return testing::textPixels(c.text, c.style, Color::black(), c.rect, scale);
  };
  for (const auto& c : cases) {
    for (double scale : {1.0, 2.0, 3.0}) {
      SCOPED_TRACE(c.text + " at scale " + std::to_string(scale));
      TextLayout::clearCache();
      const auto laidOutAtWidth = draw(c, scale);
      TextLayout::clearCache();
      TextLayout::measure(c.text, c.style, 0);
      const auto before = TextLayout::stats();
      const auto fromMeasured = draw(c, scale);
      EXPECT_EQ(TextLayout::stats().misses - before.misses, c.reused ? 0u : 1u);
      EXPECT_EQ(fromMeasured, laidOutAtWidth);
      bool inked = false;
      for (unsigned char p : laidOutAtWidth) inked = inked || p != 0;
      EXPECT_TRUE(inked);
    }
  }
  TextLayout::clearCache();
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// Text drawn from the glyphs kept with its layout, without the lock, is pixel for pixel what
// Pango draws from the layout: every kind of text, wrapped, cut and aligned every way, at scales
// 1 to 3 and at fractional positions, and through both ways a draw reuses a layout made for
// measuring. Text Pango must draw itself (glyphs no font has) is drawn by Pango.
TEST(TextLayoutGlyphTest, GlyphsDrawWhatPangoDraws) {
  enum class Path { glyphs, pango, none };
  enum class Prepare { nothing, measuredWithoutLimit, measuredWider };
  struct Case {
    std::string what, text;
    TextStyle style;
    double width, height;
    Path path;
    Prepare prepare = Prepare::nothing;
  };
  auto style = [](int lines, LineBreakMode mode, TextAlignment alignment = TextAlignment::natural, double size = 14,
                  bool bold = false) {
    return TextStyle{bold ? Font::boldSystemFont(size) : Font::systemFont(size), lines, mode, alignment};
  };
  const std::string message = "the quick brown fox jumps over the lazy dog while the call goes on and on";
  const std::string arabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85";
  const std::string hebrew = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d";
  const std::string megabyte(1 << 20, 'x');
  const LineBreakMode wrap = LineBreakMode::byWordWrapping;
  const LineBreakMode tail = LineBreakMode::byTruncatingTail;
  const std::vector<Case> cases = {
      {"latin", "Maria Lopez", style(1, tail, TextAlignment::natural, 16, true), 150, 24, Path::glyphs},
      {"wrapped", message, style(0, wrap), 150, 100, Path::glyphs},
      {"wrapped by characters", message, style(0, LineBreakMode::byCharWrapping), 97.5, 100, Path::glyphs},
      {"clipped on one line", message, style(1, LineBreakMode::byClipping), 120, 24, Path::glyphs},
      {"ellipsized at the head", message, style(1, LineBreakMode::byTruncatingHead), 120, 24, Path::glyphs},
      {"ellipsized in the middle", message, style(1, LineBreakMode::byTruncatingMiddle), 120, 24, Path::glyphs},
      {"ellipsized at the tail", message, style(1, tail), 120, 24, Path::glyphs},
      {"two lines, then ellipsized", message, style(2, tail), 120, 50, Path::glyphs},
      {"centred", message, style(0, wrap, TextAlignment::center), 150, 100, Path::glyphs},
      {"right", message, style(0, wrap, TextAlignment::right), 150, 100, Path::glyphs},
      {"left", message, style(0, wrap, TextAlignment::left), 150, 100, Path::glyphs},
      {"arabic, natural", arabic + " " + arabic, style(0, wrap), 100, 80, Path::glyphs},
      {"arabic, ellipsized", arabic + " " + arabic + " " + arabic, style(1, tail), 90, 24, Path::glyphs},
      {"hebrew, right", hebrew, style(0, wrap, TextAlignment::right), 150, 30, Path::glyphs},
      {"hebrew within latin", "call " + hebrew + " now", style(0, wrap, TextAlignment::center), 150, 30, Path::glyphs},
      {"combining marks", "e\xcc\x81 a\xcc\x88\xcc\x81 n\xcc\x83 o\xcc\xa3\xcc\x82 Z\xcd\x91\xcd\x97", style(0, wrap), 150, 30,
       Path::glyphs},
      {"emoji", "hi \xf0\x9f\x91\x8b \xf0\x9f\x8e\x89 \xf0\x9f\x87\xab\xf0\x9f\x87\xb7!", style(0, wrap), 150, 30, Path::glyphs},
      {"invalid UTF-8", "caf\xc3 \xff\xfe ok \xe2\x82", style(0, wrap), 150, 30, Path::glyphs},
      {"tabs, paragraphs and a zero-width space", "a\tb\nsecond\xe2\x80\x8bline\n\nlast", style(0, wrap), 150, 80,
       Path::glyphs},
      {"CJK: no font has it, boxes with codes", "\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c", style(0, wrap), 150, 30,
       Path::pango},
      {"a megabyte without spaces", megabyte, style(0, wrap), 200, 110, Path::glyphs},
      {"empty", "", style(0, wrap), 150, 30, Path::none},
      {"one line measured without a limit, centred", "16:32", style(1, tail, TextAlignment::center, 12), 60, 20, Path::glyphs,
       Prepare::measuredWithoutLimit},
      {"one line measured without a limit, right", "Send", style(1, tail, TextAlignment::right, 13), 61.3, 20, Path::glyphs,
       Prepare::measuredWithoutLimit},
      {"lines laid out at a greater width", message, style(0, wrap), 0, 100, Path::glyphs, Prepare::measuredWider},
  };
  // The image of the case's text drawn at `scale` with its rectangle at (x, y), as raw pixels.
  auto draw = [](const Case& c, double width, double scale, double x, double y) {
    return testing::textPixels(c.text, c.style, Color{0.1, 0.2, 0.6, 0.9}, {x, y, width, c.height}, scale);
  };
  // Draws of glyphs of one colour, and those of them composited by pixman (the others cut ink
  // within pixels at their clips' edges: marks above the line, text cut at the rect's side).
  size_t glyphDraws = 0, compositedDraws = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextLayout::clearCache();
    double width = c.width;
    if (c.prepare == Prepare::measuredWithoutLimit) {
      TextLayout::measure(c.text, c.style, 0);
    } else if (c.prepare == Prepare::measuredWider) {
      // Sized to fit at a greater width, then drawn at the width of its widest line.
      width = TextLayout::measure(c.text, c.style, 200).width;
      ASSERT_LT(width, 200);
    }
    const auto start = TextLayout::stats();
    size_t draws = 0;
    for (double scale : {1.0, 2.0, 3.0}) {
      for (auto [x, y] : {std::pair{0.0, 0.0}, std::pair{0.3, 0.7}, std::pair{10.125, 3.49}}) {
        SCOPED_TRACE("scale " + std::to_string(scale) + " at " + std::to_string(x) + ", " + std::to_string(y));
        TextLayout::setDrawsGlyphs(true);
        const auto fromGlyphs = draw(c, width, scale, x, y);
        TextLayout::setDrawsGlyphs(false);
        const auto byPango = draw(c, width, scale, x, y);
        TextLayout::setDrawsGlyphs(true);
        ++draws;
        EXPECT_EQ(fromGlyphs, byPango);
        const bool inked = std::any_of(byPango.begin(), byPango.end(), [](unsigned char p) { return p != 0; });
        EXPECT_EQ(inked, c.path != Path::none);
      }
    }
    const auto end = TextLayout::stats();
    // How the draws from glyphs went into the image: each one way, the colour emoji by Cairo, the
    // others mostly composited by pixman.
    const size_t composited = end.composited - start.composited, forColour = end.cairoForColour - start.cairoForColour;
    EXPECT_EQ(composited + forColour + end.cairoForClip - start.cairoForClip + end.cairoForOther - start.cairoForOther,
              end.glyphDraws - start.glyphDraws);
    EXPECT_EQ(end.cairoForOther, start.cairoForOther);
    if (c.path == Path::glyphs && c.what == "emoji") {
      EXPECT_EQ(forColour, draws);
    } else if (c.path == Path::glyphs) {
      EXPECT_EQ(forColour, 0u);
      glyphDraws += draws;
      compositedDraws += composited;
    }
    EXPECT_EQ(end.misses, start.misses + (c.prepare == Prepare::nothing && c.path != Path::none ? 1 : 0))
        << "laid out once, or drawn from the layout made for measuring";
    EXPECT_EQ(end.glyphDraws - start.glyphDraws, c.path == Path::glyphs ? draws : 0);
    EXPECT_EQ(end.pangoDraws - start.pangoDraws, c.path == Path::glyphs ? draws : c.path == Path::pango ? 2 * draws : 0);
  }
  EXPECT_GE(compositedDraws, glyphDraws / 2) << "most composited without Cairo's lock";
  TextLayout::clearCache();
}

// Glyphs composited by pixman draw what Pango draws in every kind of context text is drawn in:
// clips of whole pixels and between pixels, rounded clips, regions, groups (with their device
// offsets), translucent colours over a background, targets without alpha; and where pixman would
// not draw exactly (another operator, a clip that cuts ink within pixels), Cairo draws them.
TEST(TextLayoutGlyphTest, CompositedGlyphsDrawWhatPangoDrawsUnderClipsAndGroups) {
  enum class Expect { someComposited, byCairoForClip, byCairo };
  struct Context {
    std::string what;
    std::function<void(cairo_t*)> before, after;
    Color color;
    cairo_format_t format = CAIRO_FORMAT_ARGB32;
    Expect expect = Expect::someComposited;
  };
  auto nothing = [](cairo_t*) {};
  auto deviceClip = [](double x, double y, double w, double h) {
    return [=](cairo_t* cr) {
      cairo_save(cr);
      cairo_identity_matrix(cr);
      cairo_rectangle(cr, x, y, w, h);
      cairo_restore(cr);
      cairo_clip(cr);
    };
  };
  const Color ink{0.1, 0.2, 0.6, 0.9};
  const std::vector<Context> contexts = {
      {"no clip", nothing, nothing, ink},
      {"a clip of whole pixels", deviceClip(12, 7, 200, 150), nothing, ink},
      {"a clip of whole pixels through the text", deviceClip(40, 31, 151, 23), nothing, ink, CAIRO_FORMAT_ARGB32},
      {"a region of two rectangles",
       [](cairo_t* cr) {
         cairo_save(cr);
         cairo_identity_matrix(cr);
         cairo_rectangle(cr, 0, 0, 90, 300);
         cairo_rectangle(cr, 120, 20, 300, 300);
         cairo_restore(cr);
         cairo_clip(cr);
       },
       nothing, ink},
      {"a clip between pixels around the text",
       [](cairo_t* cr) {
         cairo_rectangle(cr, 0.37, 0.61, 170.2, 120.45);
         cairo_clip(cr);
       },
       nothing, ink},
      {"a clip between pixels through the text",
       [](cairo_t* cr) {
         cairo_rectangle(cr, 20.37, 10.61, 60.2, 12.45);
         cairo_clip(cr);
       },
       nothing, ink},
      {"a rounded clip",
       [](cairo_t* cr) {
         const double x = 0.4, y = 0.3, w = 165.3, h = 110.2, r = 9.5;
         cairo_new_sub_path(cr);
         cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
         cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
         cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
         cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
         cairo_close_path(cr);
         cairo_clip(cr);
       },
       nothing, ink},
      {"a circle through the text",
       [](cairo_t* cr) {
         cairo_arc(cr, 60.3, 30.2, 28.7, 0, 2 * M_PI);
         cairo_clip(cr);
       },
       nothing, ink, CAIRO_FORMAT_ARGB32, Expect::byCairoForClip},
      {"a group", [](cairo_t* cr) { cairo_push_group(cr); },
       [](cairo_t* cr) {
         cairo_pop_group_to_source(cr);
         cairo_paint_with_alpha(cr, 0.7);
       },
       ink},
      {"a group within a clip (its image offset)",
       [](cairo_t* cr) {
         cairo_save(cr);
         cairo_identity_matrix(cr);
         cairo_rectangle(cr, 17, 9, 230, 170);
         cairo_restore(cr);
         cairo_clip(cr);
         cairo_push_group(cr);
       },
       [](cairo_t* cr) {
         cairo_pop_group_to_source(cr);
         cairo_paint_with_alpha(cr, 0.5);
       },
       ink},
      {"opaque", nothing, nothing, Color{0.8, 0.1, 0.3, 1}},
      {"faint", nothing, nothing, Color{0.3, 0.9, 0.5, 0.13}},
      {"white", nothing, nothing, Color{1, 1, 1, 1}},
      {"a target without alpha", nothing, nothing, Color{0.2, 0.3, 0.1, 0.6}, CAIRO_FORMAT_RGB24},
      {"another operator", [](cairo_t* cr) { cairo_set_operator(cr, CAIRO_OPERATOR_ADD); }, nothing, ink,
       CAIRO_FORMAT_ARGB32, Expect::byCairo},
  };
  const std::string message = "the quick brown fox jumps over the lazy dog while the call goes on and on";
  const std::vector<std::pair<TextStyle, Rect>> texts = {
      {{Font::systemFont(14), 0, LineBreakMode::byWordWrapping, TextAlignment::natural}, {3.3, 2.7, 150, 100}},
      {{Font::boldSystemFont(16), 1, LineBreakMode::byTruncatingTail, TextAlignment::center}, {0.5, 40.25, 120, 24}},
      {{Font::systemFont(12), 1, LineBreakMode::byClipping, TextAlignment::left}, {10, 20, 80, 20}},
  };
  // The text drawn over a background in the context, at `scale`, as raw pixels.
  auto draw = [](const Context& c, const std::string& text, const TextStyle& style, const Rect& rect, double scale) {
    const int w = static_cast<int>(std::ceil(180 * scale)), h = static_cast<int>(std::ceil(130 * scale));
    cairo_surface_t* surface = cairo_image_surface_create(c.format, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0.9, 0.8, 0.2, 0.5);
    cairo_rectangle(cr, 0, 0, w / 2.0, h);
    cairo_fill(cr);
    cairo_scale(cr, scale, scale);
    c.before(cr);
    TextLayout::draw(cr, text, style, c.color, rect);
    c.after(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> pixels(data, data + static_cast<size_t>(cairo_image_surface_get_stride(surface)) * h);
    cairo_surface_destroy(surface);
    return pixels;
  };
  TextLayout::clearCache();
  for (const Context& c : contexts) {
    SCOPED_TRACE(c.what);
    const auto start = TextLayout::stats();
    size_t draws = 0;
    for (const auto& [style, rect] : texts)
      for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE("scale " + std::to_string(scale) + ", text at " + std::to_string(rect.x()));
        TextLayout::setDrawsGlyphs(true);
        const auto fromGlyphs = draw(c, message, style, rect, scale);
        TextLayout::setDrawsGlyphs(false);
        const auto byPango = draw(c, message, style, rect, scale);
        TextLayout::setDrawsGlyphs(true);
        ++draws;
        EXPECT_EQ(fromGlyphs, byPango);
      }
    const auto end = TextLayout::stats();
    const size_t composited = end.composited - start.composited;
    EXPECT_EQ(end.glyphDraws - start.glyphDraws, draws);
    if (c.expect == Expect::someComposited) {
      EXPECT_GE(composited, draws / 3) << "composited without Cairo's lock";
      EXPECT_EQ(end.cairoForOther, start.cairoForOther);
    }
    if (c.expect == Expect::byCairoForClip) {
      EXPECT_EQ(composited, 0u);
      EXPECT_EQ(end.cairoForClip - start.cairoForClip, draws);
    }
    if (c.expect == Expect::byCairo) {
      EXPECT_EQ(composited, 0u);
      EXPECT_EQ(end.cairoForOther - start.cairoForOther, draws);
    }
  }
  TextLayout::clearCache();
}

}  // namespace
}  // namespace ui
