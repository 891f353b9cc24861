// Measuring labels the way the chat rows do: a 200-character message wrapped at a row's width,
// and a participant's name on one line. "Cold" empties the layout cache before each measurement
// (a message seen for the first time); "Cached" measures the same label again.
//
// Drawing laid-out text at scale 3 (BM_Draw*): argument 1 draws from the glyphs kept with the
// layout, without the cache's lock; 0 has Pango draw the layout under the lock, as text was drawn
// before. The threaded ones draw on 1 to 4 threads at once, each into an image of its own.
// BM_MeasureWhileOthersDraw lays texts out on one thread while three others draw.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ui/controls/Label.h"

namespace {

std::string message200() {
  std::string s;
  while (s.size() < 200) s += "The quick brown fox jumps over the lazy dog. ";
  s.resize(200);
  return s;
}

std::shared_ptr<ui::Label> chatLabel(const std::string& text) {
  auto label = ui::Label::create();
  label->setFont(ui::Font::systemFont(14));
  label->setNumberOfLines(0);
  label->setLineBreakMode(ui::LineBreakMode::byWordWrapping);
  label->setText(text);
  return label;
}

constexpr ui::Size kRowOffer{265, 1e9};  // a 375-point table less 110

void BM_MessageSizeThatFitsCold(benchmark::State& state) {
  auto label = chatLabel(message200());
  for (auto _ : state) {
    state.PauseTiming();
    ui::TextLayout::clearCache();
    state.ResumeTiming();
    benchmark::DoNotOptimize(label->sizeThatFits(kRowOffer));
  }
}
BENCHMARK(BM_MessageSizeThatFitsCold)->Unit(benchmark::kMicrosecond);

void BM_MessageSizeThatFitsCached(benchmark::State& state) {
  auto label = chatLabel(message200());
  label->sizeThatFits(kRowOffer);
  for (auto _ : state) benchmark::DoNotOptimize(label->sizeThatFits(kRowOffer));
}
BENCHMARK(BM_MessageSizeThatFitsCached)->Unit(benchmark::kMicrosecond);

void BM_NameSizeCold(benchmark::State& state) {
  auto label = ui::Label::create();
  label->setFont(ui::Font::boldSystemFont(16));
  label->setText("Maria Lopez");
  for (auto _ : state) {
    state.PauseTiming();
    ui::TextLayout::clearCache();
    state.ResumeTiming();
    benchmark::DoNotOptimize(label->intrinsicContentSize());
  }
}
BENCHMARK(BM_NameSizeCold)->Unit(benchmark::kMicrosecond);

// Many different messages through a cache smaller than their number: the eviction path.
void BM_MessagesThroughSmallCache(benchmark::State& state) {
  ui::TextLayout::clearCache();
  ui::TextLayout::setCacheCapacity(64);
  std::vector<std::shared_ptr<ui::Label>> labels;
  for (int i = 0; i < 128; ++i) labels.push_back(chatLabel(std::to_string(i) + " " + message200()));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(labels[i++ % labels.size()]->sizeThatFits(kRowOffer));
  ui::TextLayout::setCacheCapacity(1024);
}
BENCHMARK(BM_MessagesThroughSmallCache)->Unit(benchmark::kMicrosecond);

// An image of `size` points at scale 3 to draw text into, over and over.
class Canvas {
 public:
  explicit Canvas(ui::Size size)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(3 * size.width),
                                            static_cast<int>(3 * size.height))),
        cr_(cairo_create(surface_)) {
    cairo_scale(cr_, 3, 3);
  }
  ~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_t* cr() const { return cr_; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

const ui::TextStyle kMessageStyle{ui::Font::systemFont(14), 0, ui::LineBreakMode::byWordWrapping,
                                  ui::TextAlignment::natural};
const ui::TextStyle kNameStyle{ui::Font::boldSystemFont(16), 1, ui::LineBreakMode::byTruncatingTail,
                               ui::TextAlignment::natural};

// Draws `text` in `rect` again and again (the layout cached), from its glyphs or by Pango.
void drawRepeatedly(benchmark::State& state, const std::string& text, const ui::TextStyle& style, const ui::Rect& rect) {
  if (state.thread_index() == 0) ui::TextLayout::setDrawsGlyphs(state.range(0) != 0);
  Canvas canvas({rect.maxX(), rect.maxY()});
  ui::TextLayout::draw(canvas.cr(), text, style, ui::Color::black(), rect, ui::TextVerticalAlignment::top);
  for (auto _ : state)
    ui::TextLayout::draw(canvas.cr(), text, style, ui::Color::black(), rect, ui::TextVerticalAlignment::top);
  if (state.thread_index() == 0) ui::TextLayout::setDrawsGlyphs(true);
}

// A 200-character message wrapped at a chat row's width (four lines).
void BM_DrawMessage(benchmark::State& state) { drawRepeatedly(state, message200(), kMessageStyle, {0, 0, 265, 100}); }
BENCHMARK(BM_DrawMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A participant's name on one line.
void BM_DrawName(benchmark::State& state) { drawRepeatedly(state, "Maria Lopez", kNameStyle, {0, 0, 150, 24}); }
BENCHMARK(BM_DrawName)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The message's first draw after it was measured (a row that comes into view): with glyphs, the
// draw also makes them.
void BM_FirstDrawMessage(benchmark::State& state) {
  ui::TextLayout::setDrawsGlyphs(state.range(0) != 0);
  const std::string message = message200();
  Canvas canvas({265, 100});
  for (auto _ : state) {
    state.PauseTiming();
    ui::TextLayout::clearCache();
    ui::TextLayout::measure(message, kMessageStyle, 265);
    state.ResumeTiming();
    ui::TextLayout::draw(canvas.cr(), message, kMessageStyle, ui::Color::black(), {0, 0, 265, 100},
                         ui::TextVerticalAlignment::top);
  }
  ui::TextLayout::setDrawsGlyphs(true);
}
BENCHMARK(BM_FirstDrawMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The message drawn on several threads at once (the same text, so one cache entry): real time
// per draw on each thread; with the lock the threads take turns.
void BM_DrawMessageThreads(benchmark::State& state) {
  drawRepeatedly(state, message200(), kMessageStyle, {0, 0, 265, 100});
}
BENCHMARK(BM_DrawMessageThreads)->Arg(0)->Arg(1)->ThreadRange(1, 4)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Laying out texts seen for the first time on one thread while three others draw the message
// over and over: with Pango drawing under the cache's lock the layouts wait for those draws.
void BM_MeasureWhileOthersDraw(benchmark::State& state) {
  ui::TextLayout::setDrawsGlyphs(state.range(0) != 0);
  const std::string message = message200();
  std::atomic<bool> stop{false};
  std::vector<std::thread> drawers;
  for (int i = 0; i < 3; ++i)
    drawers.emplace_back([&] {
      Canvas canvas({265, 100});
      while (!stop) ui::TextLayout::draw(canvas.cr(), message, kMessageStyle, ui::Color::black(), {0, 0, 265, 100});
    });
  size_t n = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(ui::TextLayout::measure(std::to_string(n++) + " " + message, kMessageStyle, 265));
  stop = true;
  for (auto& drawer : drawers) drawer.join();
  ui::TextLayout::setDrawsGlyphs(true);
}
BENCHMARK(BM_MeasureWhileOthersDraw)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
