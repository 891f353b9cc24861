// Auto Layout: adding and solving a vertical stack, re-solving it after a width change, and
// editing one view among many independent ones. The Solver* cases run the same stack on the
// solver alone (the engine's stays and pins included, no views), for comparison with other
// solvers; the others include the engine's bookkeeping and writing the frames to the views.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ui/core/View.h"
#include "ui/layout/Constraint.h"
#include "ui/layout/LayoutEngine.h"
#include "ui/layout/Solver.h"
#include "ui/testing/StateReset.h"

namespace {

using ui::Constraint;
using ui::LayoutEngine;
using ui::View;

// Each engine case builds a container with n child views, constrains them either as a chain or
// independently, and lets updateFrames solve and write the frames. The heights vector runs
// parallel to the views, so a case can later change one constant without touching the rest. The
// engine is shared by the whole process, so these cases reset it before building a scene and again
// at their end. The solver cases state the same stack as raw equations and need no reset, since
// each owns its solver.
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
    // Turned off so that the constraints added later decide the frame. The container is left as it
    // is, and its size comes from setFrame.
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
    // The first view hangs from the container and each later one from its predecessor, so the tops
    // form one chain: 8, 60, 112 and so on.
    auto top = i == 0 ? view.topAnchor().constraintEqualTo(box.topAnchor(), 8)
                      : view.topAnchor().constraintEqualTo(scene.views[i - 1]->bottomAnchor(), 8);
    auto height = view.heightAnchor().constraintEqualToConstant(44);
    // The width arguments are multiplier, then constant: 1 * 375 - 32 = 343.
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
    // Constraints refer to the container or to constants, not to a sibling, so a height edit here
    // moves no other view.
    Constraint::activate({view.topAnchor().constraintEqualTo(box.topAnchor(), 52.0 * static_cast<double>(i)),
                          view.leftAnchor().constraintEqualTo(box.leftAnchor(), 16),
                          view.widthAnchor().constraintEqualToConstant(100), height});
    scene.heights.push_back(height);
  }
}

void BM_StackAddAndSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Creating the views is kept out of the measurement; only adding the constraints and the first
    // solve are timed.
    state.PauseTiming();
    ui::testing::resetLayoutEngine();
    Scene scene = makeViews(n);
    state.ResumeTiming();
    constrainStack(scene);
    LayoutEngine::shared().updateFrames(scene.container.get());
    state.PauseTiming();
    // The first top is 8 and each further view adds 44 + 8, so with n = 100 the last one must be
    // at 8 + 52 * 99 = 5156.
    if (scene.views.back()->frame().y() != 8 + 52.0 * (n - 1)) state.SkipWithError("wrong stack layout");
    ui::testing::resetLayoutEngine();
    // Emptied while the timer is paused. Left to the end of the loop body, the views would be
    // destroyed after ResumeTiming and counted.
    scene = {};
    state.ResumeTiming();
  }
}

void BM_StackResolveAfterWidthChange(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ui::testing::resetLayoutEngine();
  Scene scene = makeViews(n);
  constrainStack(scene);
  LayoutEngine::shared().updateFrames(scene.container.get());
  bool wide = false;
  for (auto _ : state) {
    // Flipping gives every iteration a width that differs from the previous one, so there is a
    // change to solve each time.
    wide = !wide;
    scene.container->setFrame({0, 0, wide ? 414.0 : 375.0, 812});
    LayoutEngine::shared().updateFrames(scene.container.get());
  }
  // The flag still holds the last iteration's choice: 414 - 32 = 382 or 375 - 32 = 343.
  if (scene.views.back()->frame().width() != (wide ? 382 : 343)) state.SkipWithError("wrong width");
  ui::testing::resetLayoutEngine();
}

void BM_StackEditOneHeight(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ui::testing::resetLayoutEngine();
  Scene scene = makeViews(n);
  constrainStack(scene);
  LayoutEngine::shared().updateFrames(scene.container.get());
  bool tall = false;
  for (auto _ : state) {
    tall = !tall;
    // Growing the middle view from 44 to 60 pushes down everything below it. With n = 100, view 50
    // changes and the 49 after it move by 16, view 51 going from 2660 to 2676.
    scene.heights[static_cast<size_t>(n / 2)]->setConstant(tall ? 60 : 44);
    LayoutEngine::shared().updateFrames(scene.container.get());
  }
  ui::testing::resetLayoutEngine();
}

// Counterpart of the stack edit: the same height change in a scene of the same size, but with one
// view affected. Comparing the two separates the cost of moved views from the cost of scene size.
void BM_IndependentEditOneHeight(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ui::testing::resetLayoutEngine();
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
  ui::testing::resetLayoutEngine();
}

// The stack as the engine gives it to the solver: per view four variables held by weak stays,
// the container's width pinned by a required edit.
struct SolverStack {
  ui::Solver solver;
  ui::Solver::ConstraintId widthPin = 0;
  // Flat, so view i starts at index 4 * i. The container's width is not in here, which makes
  // size() - 2 the last view's width.
  std::vector<ui::Solver::Variable> variables;  // x, y, width, height per view
};

void buildSolverStack(SolverStack& s, int n) {
  using ui::Solver;
  Solver& solver = s.solver;
  Solver::Variable width = solver.addVariable();
  // The id is kept because the re-solve case moves this pin to another width instead of building
  // the system again.
  s.widthPin = *solver.addEdit(width, 375, Solver::kRequired);
  for (int i = 0; i < n; ++i) {
    Solver::Variable v[4];
    for (auto& var : v) {
      var = solver.addVariable();
      // A faint pull towards 0 that the required equations below override. Its id is dropped, as
      // no case suggests a new value for it.
      solver.addEdit(var, 0, 1e-3);
      s.variables.push_back(var);
    }
    if (i == 0) {
      solver.add({{{v[1], 1}}, -8}, Solver::Relation::equal, Solver::kRequired);
    } else {
      // The current view's four variables are already appended, so the previous view's begin eight
      // from the end. The pointer is used before the next push_back could move the storage.
      const auto* previous = &s.variables[s.variables.size() - 8];
      // An expression is its terms plus a constant, set equal to zero: y - previous y - previous
      // height - 8 = 0, so 8 + 44 + 8 = 60 for the second view.
      solver.add({{{v[1], 1}, {previous[1], -1}, {previous[3], -1}}, -8}, Solver::Relation::equal, Solver::kRequired);
    }
    solver.add({{{v[0], 1}}, -16}, Solver::Relation::equal, Solver::kRequired);
    // The constant is +32 because the container's width stands on the left with -1: width - 375 +
    // 32 = 0 gives 343.
    solver.add({{{v[2], 1}, {width, -1}}, 32}, Solver::Relation::equal, Solver::kRequired);
    solver.add({{{v[3], 1}}, -44}, Solver::Relation::equal, Solver::kRequired);
  }
}

void BM_SolverStackAddAndSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Built and destroyed within the timed loop, so freeing the solver counts here, unlike the
    // teardown in the engine's case.
    SolverStack s;
    buildSolverStack(s, n);
    benchmark::DoNotOptimize(s.solver.value(s.variables.back()));
  }
}

void BM_SolverStackResolveAfterWidthChange(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SolverStack s;
  buildSolverStack(s, n);
  std::vector<ui::Solver::Variable> changed;
  bool wide = false;
  double sum = 0;
  for (auto _ : state) {
    wide = !wide;
    s.solver.suggestValue(s.widthPin, wide ? 414 : 375);
    // The vector is reused, and clearing keeps its capacity, so later iterations need not grow it
    // again.
    changed.clear();
    s.solver.takeChanged(changed);
    // Reading each changed value stands in for the engine's reading of results; the sum is handed
    // to DoNotOptimize so that the reads are not removed.
    for (auto var : changed) sum += s.solver.value(var);
  }
  benchmark::DoNotOptimize(sum);
  if (s.solver.value(s.variables[s.variables.size() - 2]) != (wide ? 382 : 343)) state.SkipWithError("wrong width");
}

// Sizes rise tenfold, so a cost that is linear in the number of views shows as about ten times the
// time per step.
BENCHMARK(BM_SolverStackAddAndSolve)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolverStackResolveAfterWidthChange)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StackAddAndSolve)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackResolveAfterWidthChange)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StackEditOneHeight)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndependentEditOneHeight)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
