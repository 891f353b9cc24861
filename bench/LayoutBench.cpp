// Auto Layout: adding and solving a vertical stack, re-solving it after a width change, and
// editing one view among many independent ones.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ui/core/View.h"
#include "ui/layout/Constraint.h"
#include "ui/layout/LayoutEngine.h"

namespace {

using ui::Constraint;
using ui::LayoutEngine;
using ui::View;

struct Scene {
  std::shared_ptr<View> container;
  std::vector<std::shared_ptr<View>> views;
  std::vector<std::shared_ptr<Constraint>> heights;
};

Scene makeViews(int n) {
  Scene scene;
  scene.container = View::create();
  scene.container->setFrame({0, 0, 375, 812});
  for (int i = 0; i < n; ++i) {
    auto view = View::create();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    scene.container->addSubview(view);
    scene.views.push_back(view);
  }
  return scene;
}

// Each view: top = previous bottom + 8, left = 16, width = container width - 32, height = 44.
void constrainStack(Scene& scene) {
  View& box = *scene.container;
  for (size_t i = 0; i < scene.views.size(); ++i) {
    View& view = *scene.views[i];
    auto top = i == 0 ? view.topAnchor().constraintEqualTo(box.topAnchor(), 8)
                      : view.topAnchor().constraintEqualTo(scene.views[i - 1]->bottomAnchor(), 8);
    auto height = view.heightAnchor().constraintEqualToConstant(44);
    Constraint::activate({top, view.leftAnchor().constraintEqualTo(box.leftAnchor(), 16),
                          view.widthAnchor().constraintEqualTo(box.widthAnchor(), 1, -32), height});
    scene.heights.push_back(height);
  }
}

// Each view on its own: top = container top + 52 i, left = 16, width 100, height 44.
void constrainIndependent(Scene& scene) {
  View& box = *scene.container;
  for (size_t i = 0; i < scene.views.size(); ++i) {
    View& view = *scene.views[i];
    auto height = view.heightAnchor().constraintEqualToConstant(44);
    Constraint::activate({view.topAnchor().constraintEqualTo(box.topAnchor(), 52.0 * static_cast<double>(i)),
                          view.leftAnchor().constraintEqualTo(box.leftAnchor(), 16),
                          view.widthAnchor().constraintEqualToConstant(100), height});
    scene.heights.push_back(height);
  }
}

void BM_StackAddAndSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    LayoutEngine::shared().reset();
    Scene scene = makeViews(n);
    state.ResumeTiming();
    constrainStack(scene);
    LayoutEngine::shared().updateFrames(scene.container.get());
    state.PauseTiming();
    if (scene.views.back()->frame().y() != 8 + 52.0 * (n - 1)) state.SkipWithError("wrong stack layout");
    LayoutEngine::shared().reset();
    scene = {};
    state.ResumeTiming();
  }
}

void BM_StackResolveAfterWidthChange(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LayoutEngine::shared().reset();
  Scene scene = makeViews(n);
  constrainStack(scene);
  LayoutEngine::shared().updateFrames(scene.container.get());
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    scene.container->setFrame({0, 0, wide ? 414.0 : 375.0, 812});
    LayoutEngine::shared().updateFrames(scene.container.get());
  }
  if (scene.views.back()->frame().width() != (wide ? 382 : 343)) state.SkipWithError("wrong width");
  LayoutEngine::shared().reset();
}

void BM_StackEditOneHeight(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LayoutEngine::shared().reset();
  Scene scene = makeViews(n);
  constrainStack(scene);
  LayoutEngine::shared().updateFrames(scene.container.get());
  bool tall = false;
  for (auto _ : state) {
    tall = !tall;
    scene.heights[static_cast<size_t>(n / 2)]->setConstant(tall ? 60 : 44);
    LayoutEngine::shared().updateFrames(scene.container.get());
  }
  LayoutEngine::shared().reset();
}

void BM_IndependentEditOneHeight(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LayoutEngine::shared().reset();
  Scene scene = makeViews(n);
  constrainIndependent(scene);
  LayoutEngine::shared().updateFrames(scene.container.get());
  bool tall = false;
  const size_t middle = static_cast<size_t>(n / 2);
  for (auto _ : state) {
    tall = !tall;
    scene.heights[middle]->setConstant(tall ? 60 : 44);
    LayoutEngine::shared().updateFrames(scene.container.get());
  }
  if (scene.views[middle]->frame().height() != (tall ? 60 : 44)) state.SkipWithError("wrong height");
  LayoutEngine::shared().reset();
}

BENCHMARK(BM_StackAddAndSolve)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackResolveAfterWidthChange)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StackEditOneHeight)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndependentEditOneHeight)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
