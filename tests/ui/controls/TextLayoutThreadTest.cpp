// Text drawn from several threads at once (also built with ThreadSanitizer): the threads share the
// cache's entries, their glyphs are drawn outside its lock (composited by pixman from glyph images
// of each thread's own), and entries are evicted while other threads draw them; every image is
// the one a single thread draws.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/controls/TextPixels.h"
#include "ui/controls/TextLayout.h"

namespace ui {
namespace {

struct Case {
  std::string text;
  TextStyle style;
  Rect rect;
};

std::vector<Case> cases() {
  const std::string message = "the quick brown fox jumps over the lazy dog while the call goes on";
  const TextStyle wrapping{Font::systemFont(14), 0, LineBreakMode::byWordWrapping, TextAlignment::natural};
  return {
      {message, wrapping, {0.5, 0.25, 120, 90}},
      {message, {Font::boldSystemFont(16), 1, LineBreakMode::byTruncatingMiddle, TextAlignment::center}, {1, 0, 110, 24}},
      {"Maria Lopez", {Font::boldSystemFont(16), 1, LineBreakMode::byTruncatingTail, TextAlignment::natural}, {0, 0, 120, 24}},
      {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d", wrapping, {0.3, 0.6, 120, 24}},
      {"hi \xf0\x9f\x91\x8b e\xcc\x81", wrapping, {0, 0, 120, 24}},
      // No font has these: Pango draws them under the lock, beside the others drawn without it.
      {"\xe4\xbd\xa0\xe5\xa5\xbd", wrapping, {0, 0, 120, 24}},
      {"16:32", {Font::systemFont(12), 1, LineBreakMode::byTruncatingTail, TextAlignment::right}, {0, 0, 60, 20}},
  };
}

// The case's text drawn at scale 2 into an image of its own.
std::vector<unsigned char> drawn(const Case& c) { return testing::textPixels(c.text, c.style, Color::black(), c.rect, 2); }

TEST(TextLayoutThreadTest, ThreadsDrawingAtOnceDrawWhatOneThreadDraws) {
  const size_t capacity = TextLayout::cacheCapacity();
  TextLayout::clearCache();
  const std::vector<Case> all = cases();
  std::vector<std::vector<unsigned char>> expected;
  for (const Case& c : all) expected.push_back(drawn(c));

  // Fewer entries than texts: the threads' draws evict each other's entries all the time, and a
  // further thread empties the cache now and then, while the others draw.
  TextLayout::setCacheCapacity(3);
  const auto before = TextLayout::stats();
  constexpr int kThreads = 4, kRounds = 4;
  std::atomic<int> mismatches{0}, running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round)
        for (size_t i = 0; i < all.size(); ++i) {
          const size_t k = (i + static_cast<size_t>(t)) % all.size();  // each thread in its own order
          if (drawn(all[k]) != expected[k]) ++mismatches;
        }
      --running;
    });
  }
  std::thread clearing([&] {
    while (running > 0) {
      TextLayout::clearCache();
      std::this_thread::yield();
    }
  });
  for (auto& thread : threads) thread.join();
  clearing.join();
  const auto after = TextLayout::stats();
  TextLayout::setCacheCapacity(capacity);
  TextLayout::clearCache();

  EXPECT_EQ(mismatches, 0);
  const size_t draws = static_cast<size_t>(kThreads * kRounds) * all.size();
  EXPECT_EQ(after.glyphDraws + after.pangoDraws - before.glyphDraws - before.pangoDraws, draws);
  EXPECT_EQ(after.pangoDraws - before.pangoDraws, static_cast<size_t>(kThreads * kRounds)) << "only the text no font has";
  // All but the emoji (colours of its own: Cairo, one thread at a time) composited by pixman on
  // the drawing threads, from glyph images of each thread's own.
  EXPECT_EQ(after.cairoForColour - before.cairoForColour, static_cast<size_t>(kThreads * kRounds));
  EXPECT_EQ(after.composited - before.composited, draws - 2 * static_cast<size_t>(kThreads * kRounds));
}

}  // namespace
}  // namespace ui
