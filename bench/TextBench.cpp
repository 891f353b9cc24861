// Measuring labels the way the chat rows do: a 200-character message wrapped at a row's width,
// and a participant's name on one line. "Cold" empties the layout cache before each measurement
// (a message seen for the first time); "Cached" measures the same label again.
#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace

BENCHMARK_MAIN();
