// Rendering a call screen: a 390 x 844 window with about 60 views (bars of image buttons, a
// side panel of participant rows with avatars, names and buttons, labels and a spinner).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <numbers>
#include <string>

#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/Button.h"
#include "ui/controls/Image.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Label.h"
#include "ui/controls/TextLayout.h"
#include "ui/core/Window.h"
#include "ui/render/FrameRenderer.h"
#include "ui/render/RasterPool.h"
#include "ui/render/Renderer.h"

namespace {

using ui::Color;

// An icon like the kit's: a 120 x 120 px glyph drawn at 3x.
std::shared_ptr<ui::Image> icon(int seed) {
  // The seed picks one of four ring radii (30 to 45) and one of three bar offsets (20 to 40),
  // giving twelve different glyphs. Seed 5, for example, has radius 35 and its bar at y = 40.
  // Every call makes a new image, even for a repeated seed.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 120);
  cairo_t* cr = cairo_create(surface);
  // A new ARGB32 surface starts fully transparent, so only the ring and the bar carry ink and the
  // view's background shows around them.
  cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
  cairo_set_line_width(cr, 10);
  cairo_arc(cr, 60, 60, 30 + seed % 4 * 5, 0, 2 * std::numbers::pi);
  cairo_stroke(cr);
  cairo_rectangle(cr, 50, 20 + seed % 3 * 10, 20, 50);
  cairo_fill(cr);
  cairo_destroy(cr);
  // At scale 3 the 120 pixels measure 40 points, the size of an avatar's frame.
  auto image = ui::Image::create(surface, 3.0);
  // Gives up this function's own reference to the surface; the context's went with cairo_destroy.
  cairo_surface_destroy(surface);
  return image;
}

// Builds the whole scene once, with fixed frames and no constraints, so every case draws the same
// content. Views are added from the full-screen video up to the toast and spinner, and several
// overlap, translucent ones among them, so blending is part of the cost.
std::shared_ptr<ui::Window> callScreen() {
  auto window = ui::Window::create({390, 844});
  window->setBackgroundColor(Color::black());

  auto video = ui::View::create();  // stands for the talker video
  video->setFrame({0, 0, 390, 844});
  video->setBackgroundColor(Color::rgba(0.18, 0.22, 0.28));
  window->addSubview(video);

  auto preview = ui::View::create();
  preview->setFrame({260, 110, 110, 160});
  preview->setBackgroundColor(Color::rgba(0.35, 0.4, 0.3));
  preview->setCornerRadius(10);
  // Together with the corner radius this makes the preview need a rounded clip, which the avatars
  // and the toast ask for as well.
  preview->setClipsToBounds(true);
  preview->setBorderWidth(1);
  preview->setBorderColor(Color::white().withAlpha(0.6));
  window->addSubview(preview);

  auto makeBar = [&](double y, int buttons) {
    auto bar = ui::View::create();
    bar->setFrame({0, y, 390, 64});
    bar->setBackgroundColor(Color::darkGray().withAlpha(0.8));
    for (int i = 0; i < buttons; ++i) {
      auto button = ui::Button::create();
      // The buttons share 370 points evenly. Five stand 74 apart, the last at x = 306; six stand
      // about 61.7 apart, the last ending near 366, inside the 390 wide bar.
      button->setFrame({10.0 + i * (370.0 / buttons), 8, 48, 48});
      button->setImage(icon(i));
      button->imageView()->setContentMode(ui::ContentMode::aspectFit);
      button->setBackgroundColor(Color::white().withAlpha(0.9));
      // Half of the 48 point side, which turns the square button into a circle.
      button->setCornerRadius(24);
      bar->addSubview(button);
    }
    window->addSubview(bar);
    return bar;
  };
  makeBar(47, 5);
  makeBar(746, 6);

  auto panel = ui::View::create();
  // Fills the gap between the bars exactly: the upper one ends at 47 + 64 = 111, and 111 + 635 =
  // 746 is where the lower one starts.
  panel->setFrame({0, 111, 280, 635});
  panel->setBackgroundColor(Color::white());
  panel->setClipsToBounds(true);
  window->addSubview(panel);
  auto title = ui::Label::create();
  title->setFrame({16, 8, 248, 30});
  title->setFont(ui::Font::boldSystemFont(18));
  title->setText("Participants (8)");
  panel->addSubview(title);
  for (int row = 0; row < 8; ++row) {
    auto cell = ui::View::create();
    // Rows start below the title, which ends at 38. The eighth begins at 46 + 7 * 60 = 466 and
    // ends at 526, so all eight fit in the panel's 635 points.
    cell->setFrame({0, 46.0 + row * 60, 280, 60});
    cell->setBackgroundColor(row % 2 ? Color::white() : Color::white(0.96));
    auto avatar = ui::ImageView::create(icon(row));
    avatar->setFrame({12, 10, 40, 40});
    avatar->setContentMode(ui::ContentMode::aspectFit);
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    avatar->setBackgroundColor(Color::lightGray());
    auto name = ui::Label::create();
    name->setFrame({60, 10, 160, 22});
    name->setFont(ui::Font::systemFont(15));
    name->setText("Participant number " + std::to_string(row + 1));
    auto role = ui::Label::create();
    role->setFrame({60, 32, 160, 18});
    role->setFont(ui::Font::systemFont(12));
    role->setTextColor(Color::gray());
    role->setText(row == 0 ? "moderator" : "participant");
    auto mute = ui::Button::create();
    mute->setFrame({228, 14, 32, 32});
    mute->setImage(icon(row + 1));
    mute->imageView()->setContentMode(ui::ContentMode::aspectFit);
    // The views have different types, and a braced list in a loop needs a single one, hence the
    // conversions to the base pointer.
    for (const auto& v : {std::shared_ptr<ui::View>(avatar), std::shared_ptr<ui::View>(name),
                          std::shared_ptr<ui::View>(role), std::shared_ptr<ui::View>(mute)})
      cell->addSubview(v);
    panel->addSubview(cell);
  }

  auto toast = ui::Label::create();
  toast->setFrame({95, 680, 200, 36});
  toast->setBackgroundColor(Color::black().withAlpha(0.7));
  toast->setTextColor(Color::white());
  toast->setTextAlignment(ui::TextAlignment::center);
  toast->setCornerRadius(18);
  toast->setClipsToBounds(true);
  toast->setText("Recording started");
  window->addSubview(toast);

  auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicatorStyle::large);
  spinner->setFrame({300, 300, 37, 37});
  spinner->setColor(Color::white());
  spinner->startAnimating();
  window->addSubview(spinner);

  // Lays the tree out before it is returned, so this first pass falls into the setup and not into
  // a timed frame.
  window->layoutIfNeeded();
  return window;
}

// Counts the given view itself as well as all its descendants, so the reported number includes the
// window.
size_t countViews(const ui::View& view) {
  size_t n = 1;
  for (const auto& s : view.subviews()) n += countViews(*s);
  return n;
}

// Only rendering is timed, with text layouts left cached between iterations. The argument is
// pixels per point: scale 3 gives 1170 x 2532 pixels, nine times as many as scale 1.
void BM_RenderCallScreen(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  auto window = callScreen();
  for (auto _ : state) {
    // The surface is released at the end of each iteration, so every frame also pays for creating
    // its own.
    auto surface = ui::render::renderToSurface(*window, {.scale = scale});
    benchmark::DoNotOptimize(surface.get());
  }
  state.counters["views"] = static_cast<double>(countViews(*window));
  // A rate counter is divided by the measured time: 100 iterations in half a second are reported
  // as 200.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderCallScreen)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The frame at scales 1, 2 and 3 in one run, each timed apart: the ratios to scale 3 say what
// machine speed does not (a scale-1 frame has a ninth of the pixels; icons drawn from their 3x
// pixels are resampled once per size, so the lower scales must not cost more than scale 3).
void BM_RenderCallScreenScaleRatios(benchmark::State& state) {
  auto window = callScreen();
  double seconds[3] = {0, 0, 0};
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      const auto start = std::chrono::steady_clock::now();
      auto surface = ui::render::renderToSurface(*window, {.scale = k + 1.0});
      benchmark::DoNotOptimize(surface.get());
      seconds[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  state.counters["scale1_over_scale3"] = seconds[0] / seconds[2];
  state.counters["scale2_over_scale3"] = seconds[1] / seconds[2];
}
BENCHMARK(BM_RenderCallScreenScaleRatios)->Unit(benchmark::kMillisecond);

// The same frame with no text layout cached: what the first frame after a change of every text
// costs.
void BM_RenderCallScreenColdText(benchmark::State& state) {
  auto window = callScreen();
  for (auto _ : state) {
    // Has to be repeated in every iteration because drawing fills the cache again. The clearing
    // itself is inside the measured time.
    ui::TextLayout::clearCache();
    auto surface = ui::render::renderToSurface(*window, {.scale = 3});
    benchmark::DoNotOptimize(surface.get());
  }
}
BENCHMARK(BM_RenderCallScreenColdText)->Unit(benchmark::kMillisecond);

// Encoding a scale-3 frame as PNG (what the demo pays per written frame on top of drawing).
void BM_WriteCallScreenPng(benchmark::State& state) {
  auto window = callScreen();
  // Drawn once before the loop, so the timing covers only the encoding and the writing of the
  // file.
  const auto surface = ui::render::renderToSurface(*window, {.scale = 3});
  const auto path = (std::filesystem::temp_directory_path() / "kiv-render-bench.png").string();
  // Each iteration writes to the same path, so one file is left to remove at the end however many
  // iterations run.
  for (auto _ : state) benchmark::DoNotOptimize(ui::render::writePng(surface, path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteCallScreenPng)->Unit(benchmark::kMillisecond);

// The same screen through the damage-tracking renderer, drawn whole every frame at scale 3, by 1
// to 4 threads (the argument; the calling thread among them): what the main thread waits for a
// frame that repaints the whole screen.
void BM_FrameRendererWhole(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  auto window = callScreen();
  ui::render::FrameRenderer renderer;
  const ui::render::RenderOptions options{.scale = 3, .rasterThreads = threads};
  renderer.render(*window, options);
  for (auto _ : state) {
    renderer.invalidate();
    benchmark::DoNotOptimize(renderer.render(*window, options).get());
  }
  state.counters["parts"] = static_cast<double>(renderer.lastFrame().parts);
}
BENCHMARK(BM_FrameRendererWhole)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// A damaged band across the screen, its height in points the first argument (at scale 3 each
// point is 3 510 pixels), drawn by the threads of the second argument with every frame split
// into bands however small: where several threads start to beat one, which sets
// FrameRenderer::kParallelPixels.
void BM_FrameRendererDamage(benchmark::State& state) {
  const double rows = static_cast<double>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  auto window = callScreen();
  ui::render::FrameRenderer renderer;
  renderer.setParallelPixels(0);
  const ui::render::RenderOptions options{.scale = 3, .rasterThreads = threads};
  renderer.render(*window, options);
  for (auto _ : state) {
    renderer.addDamage({0, 400, 390, rows});
    benchmark::DoNotOptimize(renderer.render(*window, options).get());
  }
  state.counters["pixels"] = static_cast<double>(renderer.lastFrame().damagedPixels);
  state.counters["parts"] = static_cast<double>(renderer.lastFrame().parts);
}
BENCHMARK(BM_FrameRendererDamage)
    ->ArgsProduct({{5, 20, 80, 160, 240, 320, 480}, {1, 2, 4}})
    ->Unit(benchmark::kMicrosecond);

// A sheet of rows over the screen fading in (as a panel's table does): its alpha changes every
// frame, at scale 3, drawn by the threads of the first argument. The second argument 0: nothing
// else changes, so the sheet's translucency group drawn in the frame before is composited at the
// new alpha; 1: a row's text changes every frame too, so the sheet is drawn again.
void BM_FrameRendererFade(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const bool changing = state.range(1) != 0;
  auto window = callScreen();
  auto sheet = ui::View::create();
  sheet->setFrame({15, 120, 360, 600});
  sheet->setBackgroundColor(Color::white(0.95));
  sheet->setCornerRadius(16);
  sheet->setClipsToBounds(true);
  std::shared_ptr<ui::Label> first;
  for (int k = 0; k < 12; ++k) {
    auto row = ui::View::create();
    row->setFrame({0, 50.0 * k, 360, 49.5});
    row->setBackgroundColor(Color::white());
    auto avatar = ui::ImageView::create(icon(k));
    avatar->setFrame({12, 8, 34, 34});
    row->addSubview(avatar);
    auto name = ui::Label::create();
    name->setFrame({56, 14, 240, 22});
    name->setText("Participant " + std::to_string(k + 1));
    name->setFont(ui::Font::systemFont(16));
    row->addSubview(name);
    if (!first) first = name;
    sheet->addSubview(row);
  }
  sheet->setAlpha(0.05);
  window->addSubview(sheet);
  ui::render::FrameRenderer renderer;
  const ui::render::RenderOptions options{.scale = 3, .rasterThreads = threads};
  renderer.render(*window, options);
  long frame = 0;
  for (auto _ : state) {
    ++frame;
    sheet->setAlpha(0.05 + 0.9 * static_cast<double>(frame % 20) / 20);
    if (changing) first->setText("Participant " + std::to_string(frame % 2 + 1));
    benchmark::DoNotOptimize(renderer.render(*window, options).get());
  }
  state.counters["pixels"] = static_cast<double>(renderer.lastFrame().damagedPixels);
  state.counters["groups_painted"] = static_cast<double>(renderer.lastFrame().groupsPainted);
}
BENCHMARK(BM_FrameRendererFade)->ArgsProduct({{1, 4}, {0, 1}})->Unit(benchmark::kMicrosecond);

// What handing out tasks costs: one empty task a thread, the argument's threads (waking the
// workers and waiting for the last).
void BM_RasterPoolRun(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ui::render::RasterPool::shared().run(static_cast<size_t>(threads), threads,
                                         [](size_t k) { benchmark::DoNotOptimize(k); });
  }
}
BENCHMARK(BM_RasterPoolRun)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
