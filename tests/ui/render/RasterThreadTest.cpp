// The renderer's threads: the pool that hands out the bands of a frame, and frames drawn by
// several threads over views of every kind that the walk reaches while drawing (text, images
// resampled through the shared cache, switches, spinners, translucent groups, rounded clips,
// views that draw themselves). Also built with ThreadSanitizer (label "threads").
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/Image.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Label.h"
#include "ui/controls/ResampledImages.h"
#include "ui/controls/Switch.h"
#include "ui/core/MainQueue.h"
#include "ui/core/View.h"
#include "ui/render/FrameRenderer.h"
#include "ui/render/RasterPool.h"
#include "ui/render/Renderer.h"
#include "ui/testing/StateReset.h"

namespace {

using ui::Color;
using ui::Rect;
using ui::View;
using ui::render::FrameRenderer;
using ui::render::RasterPool;
using ui::render::Surface;

// Every task runs once, whatever the number of threads and tasks; the threads that ran them
// are no more than asked for.
TEST(RasterPoolTest, EveryTaskRunsOnceOnAtMostTheThreadsAskedFor) {
  for (int threads : {1, 2, 4, 7}) {
    for (size_t count : {0u, 1u, 3u, 50u}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " tasks");
      std::vector<std::atomic<int>> runs(count);
      std::mutex mutex;
      std::vector<std::thread::id> seen;
      RasterPool::shared().run(count, threads, [&](size_t k) {
        runs[k].fetch_add(1);
        std::lock_guard lock(mutex);
        if (std::find(seen.begin(), seen.end(), std::this_thread::get_id()) == seen.end())
          seen.push_back(std::this_thread::get_id());
      });
      for (size_t k = 0; k < count; ++k) EXPECT_EQ(runs[k].load(), 1) << "task " << k;
      EXPECT_LE(seen.size(), static_cast<size_t>(threads));
      if (threads == 1 && count > 0) {
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], std::this_thread::get_id());
      }
    }
  }
}

// Tasks that wait for each other finish only if they run at the same time: the pool's threads
// take part.
TEST(RasterPoolTest, TasksRunAtTheSameTime) {
  std::atomic<int> arrived = 0;
  std::atomic<bool> together = true;
  RasterPool::shared().run(3, 3, [&](size_t) {
    arrived.fetch_add(1);
    // (Bounded, so that a pool that ran them one after another fails instead of hanging.)
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (arrived.load() < 3)
      if (std::chrono::steady_clock::now() > until) {
        together = false;
        return;
      } else {
        std::this_thread::yield();
      }
  });
  EXPECT_EQ(arrived.load(), 3);
  EXPECT_TRUE(together.load());
}

// A run inside a task, and runs from two threads at once, do all their tasks (on their own
// thread where the pool is taken) and never wait for each other.
TEST(RasterPoolTest, NestedAndConcurrentRunsFinish) {
  std::atomic<int> inner = 0;
  RasterPool::shared().run(4, 4, [&](size_t) {
    RasterPool::shared().run(5, 4, [&](size_t) { inner.fetch_add(1); });
  });
  EXPECT_EQ(inner.load(), 20);
  std::atomic<int> total = 0;
  auto many = [&] {
    for (int k = 0; k < 50; ++k) RasterPool::shared().run(6, 3, [&](size_t) { total.fetch_add(1); });
  };
  std::thread other(many);
  many();
  other.join();
  EXPECT_EQ(total.load(), 2 * 50 * 6);
}

// A view that draws a picture of the time, as a player view shows video.
class Picture : public View {
 public:
  bool drawsContent() const override { return true; }
  void drawContent(cairo_t* cr, const Rect& bounds, double time) const override {
    cairo_set_source_rgb(cr, 0.3, 0.5 + 0.4 * std::sin(time * 5), 0.6);
    cairo_arc(cr, bounds.midX(), bounds.midY(), bounds.height() / 3, 0, 6.283);
    cairo_fill(cr);
  }
};

std::shared_ptr<ui::Image> ringImage(int seed) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 90, 90);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0.1 * seed, 0.4, 0.8, 1);
  cairo_set_line_width(cr, 9);
  cairo_arc(cr, 45, 45, 30, 0, 6.283);
  cairo_stroke(cr);
  cairo_destroy(cr);
  auto image = ui::Image::create(s, 3);
  cairo_surface_destroy(s);
  return image;
}

// A list of rows with avatars (icons at a fraction of their pixels: resampled), names, switches,
// a spinner, a column of marks, a translucent rounded badge and a picture, over a root of
// 200 x 400 points.
struct Screen {
  std::shared_ptr<View> root, list, badge;
  std::vector<std::shared_ptr<ui::Label>> names;
  std::shared_ptr<ui::ActivityIndicator> spinner;
  std::shared_ptr<Picture> picture;

  Screen() {
    root = View::create();
    root->setFrame({0, 0, 200, 400});
    root->setBackgroundColor(Color::white());
    list = View::create();
    list->setFrame({0, 20, 200, 300});
    list->setClipsToBounds(true);
    list->setCornerRadius(12);
    list->setBackgroundColor(Color::white(0.94));
    root->addSubview(list);
    for (int k = 0; k < 12; ++k) {
      auto row = View::create();
      row->setFrame({0, k * 30.0, 200, 30});
      row->setBackgroundColor(k % 2 ? Color::white() : Color::rgba(0.92, 0.95, 1));
      auto avatar = ui::ImageView::create(ringImage(k % 5));
      avatar->setFrame({6.5, 3.25, 23, 23});
      avatar->setContentMode(ui::ContentMode::aspectFit);
      auto name = ui::Label::create();
      name->setFrame({34, 5, 110, 20});
      name->setText("Row " + std::to_string(k));
      auto toggle = ui::Switch::create();
      toggle->setFrame({148, 0, 51, 31});
      toggle->setOn(k % 3 == 0);
      row->addSubview(avatar);
      row->addSubview(name);
      row->addSubview(toggle);
      list->addSubview(row);
      names.push_back(name);
    }
    spinner = ui::ActivityIndicator::create();
    spinner->setFrame({20, 330, 30, 30});
    spinner->setColor(Color::darkGray());
    spinner->startAnimating();
    root->addSubview(spinner);
    picture = std::make_shared<Picture>();
    picture->setFrame({60, 326, 130, 70});
    root->addSubview(picture);
    // A column of small marks down the whole screen, drawn last: every band draws some, with
    // no text (drawn one thread at a time) between them.
    for (int k = 0; k < 40; ++k) {
      auto mark = ui::ImageView::create(ringImage(k % 7));
      mark->setFrame({186.5 - (k % 2) * 8, k * 10.0 + 0.5, 9, 9});
      root->addSubview(mark);
    }
    badge = View::create();
    badge->setFrame({150, 10, 40, 40});
    badge->setCornerRadius(20);
    badge->setBackgroundColor(Color::red());
    badge->setAlpha(0.7);
    root->addSubview(badge);
  }
};

// Frames of a changing screen drawn by 1, 2, 4 and 7 threads side by side, every frame split into
// bands: the same pixels as one thread and as a whole redraw, with the image cache shared and
// emptied in between so that threads fill it at the same time.
TEST(ParallelFrameTest, FramesDrawnByThreadsEqualOneThreadsAndAWholeRedraw) {
  ui::testing::resetMainQueue();
  Screen screen;
  const ui::render::RenderOptions options{.scale = 2};
  const std::vector<int> threads{1, 2, 4, 7};
  std::vector<std::unique_ptr<FrameRenderer>> renderers;
  for (int t : threads) {
    renderers.push_back(std::make_unique<FrameRenderer>());
    renderers.back()->setRasterThreads(t);
    renderers.back()->setParallelPixels(0);
  }
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    if (step % 2 == 0) ui::ResampledImages::shared().clear();
    screen.names[static_cast<size_t>(step)]->setText("Changed " + std::to_string(step));
    screen.list->setBounds({0, 7.5 * step, 200, 300});
    screen.badge->setAlpha(0.4 + 0.1 * step);
    ui::MainQueue::main().runFor(0.05);
    const Surface whole = ui::render::renderToSurface(*screen.root, options);
    for (size_t k = 0; k < renderers.size(); ++k) {
      SCOPED_TRACE(std::to_string(threads[k]) + " threads");
      if (step == 3) renderers[k]->invalidate();
      const Surface& kept = renderers[k]->render(*screen.root, options);
      ASSERT_EQ(kept.width(), whole.width());
      long differing = 0;
      for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) differing += kept.pixel(x, y) != whole.pixel(x, y);
      EXPECT_EQ(differing, 0);
      EXPECT_LE(renderers[k]->lastFrame().threads, threads[k]);
      if (threads[k] > 1) {
        EXPECT_GT(renderers[k]->lastFrame().parts, renderers[k]->lastFrame().damage.size());
      }
    }
  }
  EXPECT_GT(ui::ResampledImages::shared().misses(), 0u);
}

}  // namespace
