// The text layout cache's bounds, and the cost of laying out long texts.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace ui
