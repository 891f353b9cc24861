// The text layout cache's bounds, and the cost of laying out long texts.
#include <gtest/gtest.h>

#include <string>

#include "ui/controls/TextLayout.h"

namespace ui {
namespace {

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
    std::string text = std::to_string(n) + " ";
    while (text.size() < bytes) text += "lorem ipsum ";
    return text;
  }
  const TextStyle style{Font::systemFont(14), 0, LineBreakMode::byWordWrapping, TextAlignment::left};

 private:
  size_t capacity_ = TextLayout::cacheCapacity();
  size_t bytes_ = TextLayout::cacheByteCapacity();
};

TEST_F(TextLayoutCacheTest, LongTextsAreBoundedByMemoryNotByCount) {
  ASSERT_GE(TextLayout::cacheCapacity(), 60u) << "the count alone would keep them all";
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
  EXPECT_EQ(TextLayout::cacheSize(), 10u) << "the big one went, the short ones fit";
  EXPECT_LE(TextLayout::cacheBytes(), size_t{1} << 16);
  TextLayout::clearCache();
  EXPECT_EQ(TextLayout::cacheBytes(), 0u);
}

}  // namespace
}  // namespace ui
