// A call screen of video tiles drawn by the damage-tracking renderer at a display's 60 frames a
// second while each tile gets a new picture 15 times a second (one display frame in four), at
// the phone's size (390 x 844 points, scale 2) with 1, 4 or 9 tiles. The tiles are the Janus
// backend's player views, either as they are (they give a content version: a tile is drawn
// again when its picture changed) or with the version hidden (drawn again on every display
// frame, as every view that draws itself without one is).
//
// The time is the renderer's per display frame (with the views taking their new pictures);
// drawn_share is the share of display frames that drew any pixels.
#include <benchmark/benchmark.h>

#include <gst/gst.h>

#include <memory>
#include <optional>
#include <vector>

#include "janus/FrameSlot.h"
#include "janus/FrameView.h"
#include "ui/render/FrameRenderer.h"

namespace {

using kiv::janus::FrameView;
using kiv::janus::VideoFrame;

// A player view that does not give its version.
class UnversionedTile : public FrameView {
 public:
  std::optional<std::uint64_t> contentVersion(double) const override { return std::nullopt; }
};

// A BGRx picture of one colour at the senders' 640 x 360.
GstSample* picture(std::uint8_t shade) {
  const int w = 640, h = 360;
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(w) * h * 4, nullptr);
  gst_buffer_memset(buffer, 0, shade, static_cast<gsize>(w) * h * 4);
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, w, "height",
                                      G_TYPE_INT, h, nullptr);
  GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
  gst_buffer_unref(buffer);
  gst_caps_unref(caps);
  return sample;
}

void BM_VideoTilesAtDisplayRate(benchmark::State& state) {
  gst_init(nullptr, nullptr);
  const bool versioned = state.range(0) != 0;
  const int tiles = static_cast<int>(state.range(1));
  const int columns = tiles == 1 ? 1 : tiles == 4 ? 2 : 3;
  const int rows = (tiles + columns - 1) / columns;
  auto root = ui::View::create();
  root->setFrame({0, 0, 390, 844});
  root->setBackgroundColor(ui::Color::black());
  std::vector<std::shared_ptr<FrameView>> views;
  for (int k = 0; k < tiles; ++k) {
    std::shared_ptr<FrameView> view = versioned ? FrameView::create() : std::make_shared<UnversionedTile>();
    const double w = 390.0 / columns, h = 844.0 / rows;
    view->setFrame({(k % columns) * w, (k / columns) * h, w, h});
    view->setName("Publisher " + std::to_string(k + 1));
    view->setCaption(true);
    root->addSubview(view);
    views.push_back(view);
  }
  std::vector<GstSample*> samples;
  for (int k = 0; k < 4; ++k) samples.push_back(picture(static_cast<std::uint8_t>(40 + 50 * k)));

  ui::render::FrameRenderer renderer;
  double time = 0;
  long frame = 0, drawn = 0;
  for (auto _ : state) {
    if (frame % 4 == 0)
      for (auto& view : views) view->show(VideoFrame::fromSample(samples[static_cast<size_t>(frame / 4 % 4)]));
    time += 1.0 / 60;
    const auto& image = renderer.render(*root, {.scale = 2, .time = time});
    benchmark::DoNotOptimize(image.get());
    if (renderer.lastFrame().damagedPixels > 0) ++drawn;
    ++frame;
  }
  state.counters["drawn_share"] = frame ? static_cast<double>(drawn) / static_cast<double>(frame) : 0;
  views.clear();
  for (GstSample* s : samples) gst_sample_unref(s);
}
BENCHMARK(BM_VideoTilesAtDisplayRate)
    ->ArgNames({"versioned", "tiles"})
    ->ArgsProduct({{0, 1}, {1, 4, 9}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
