// Auto Layout at two levels, on the same workloads:
// - view level (public API): constraints activated on views, then the frame a host runs
//   (layoutIfNeeded: the engine's pass writing the frames, then layoutSubviews of every view that
//   changed size);
// - solver level (BM_Solver*): the same equations handed to ui::Solver directly, as the engine
//   would hand them over (anchors in the owner's coordinates, a frame set by code as a required
//   edit), for the cost of the engine's bookkeeping on top of the solver.
// bench/kiwi_compare.py runs the same workloads through kiwisolver in the same run and prints
// the ratios (see bench/README.md).
//
// Workloads, each a vertical stack of n views (top = previous bottom + 8, left and right 16 from
// the container's edges):
// - pinned stack: the container's frame is set by code; each height is a required constant 44;
// - constrained stack: the container is itself placed by constraints (its edges on its
//   superview's), so its four variables are solved too;
// - intrinsic stack: a constrained stack whose heights come from an intrinsic content height of
//   44 (compression resistance and hugging, no height constraint).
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

constexpr double kWidth = 375, kHeight = 812, kRowHeight = 44, kGap = 8, kInset = 16;

class IntrinsicView : public View {
 public:
  ui::Size intrinsicContentSize() const override { return {-1, kRowHeight}; }
};

enum class Kind { pinned, constrained, intrinsic };

struct Scene {
  std::shared_ptr<View> root;       // frame set by code
  std::shared_ptr<View> container;  // the stack's superview
  std::vector<std::shared_ptr<View>> views;
  std::vector<std::shared_ptr<Constraint>> heights;
};

Scene makeViews(int n, Kind kind) {
  Scene scene;
  scene.root = View::create();
  scene.root->setFrame({0, 0, kWidth, kHeight});
  if (kind == Kind::pinned) {
    scene.container = scene.root;
  } else {
    scene.container = View::create();
    scene.container->setTranslatesAutoresizingMaskIntoConstraints(false);
    scene.root->addSubview(scene.container);
  }
  for (int i = 0; i < n; ++i) {
    auto view = kind == Kind::intrinsic ? std::make_shared<IntrinsicView>() : View::create();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    scene.container->addSubview(view);
    scene.views.push_back(view);
  }
  return scene;
}

// The stack's own constraints first, then (constrained kinds) the container's, as a view
// that builds its content before it is placed does.
void constrainStack(Scene& scene, Kind kind, ui::LayoutPriority heightPriority = ui::kPriorityRequired) {
  View& box = *scene.container;
  for (size_t i = 0; i < scene.views.size(); ++i) {
    View& view = *scene.views[i];
    auto top = i == 0 ? view.topAnchor().constraintEqualTo(box.topAnchor(), kGap)
                      : view.topAnchor().constraintEqualTo(scene.views[i - 1]->bottomAnchor(), kGap);
    Constraint::activate({top, view.leftAnchor().constraintEqualTo(box.leftAnchor(), kInset),
                          view.rightAnchor().constraintEqualTo(box.rightAnchor(), -kInset)});
    if (kind == Kind::intrinsic) continue;
    auto height = view.heightAnchor().constraintEqualToConstant(kRowHeight);
    height->setPriority(heightPriority);
    height->setActive(true);
    scene.heights.push_back(height);
  }
  if (kind != Kind::pinned) {
    View& root = *scene.root;
    Constraint::activate({box.leftAnchor().constraintEqualTo(root.leftAnchor()),
                          box.topAnchor().constraintEqualTo(root.topAnchor()),
                          box.widthAnchor().constraintEqualTo(root.widthAnchor()),
                          box.heightAnchor().constraintEqualTo(root.heightAnchor())});
  }
}

bool stackIsRight(const Scene& scene, double width, double extra = 0) {
  const auto& last = *scene.views.back();
  const double n = static_cast<double>(scene.views.size());
  return last.frame().width() == width - 2 * kInset && last.frame().y() == kGap + (kRowHeight + kGap) * (n - 1) + extra;
}

// The frame a host runs after a change.
void layoutFrame(Scene& scene) { scene.root->layoutIfNeeded(); }

// Activating the stack's constraints and the first layout frame.
template <Kind kind>
void BM_StackAddAndLayout(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    ui::testing::resetLayoutEngine();
    Scene scene = makeViews(n, kind);
    state.ResumeTiming();
    constrainStack(scene, kind);
    layoutFrame(scene);
    state.PauseTiming();
    if (!stackIsRight(scene, kWidth)) state.SkipWithError("wrong stack layout");
    ui::testing::resetLayoutEngine();
    scene = {};
    state.ResumeTiming();
  }
}

// The width of the root changes (set by code); the frame writes every view's frame and lays
// out each resized view. `enginePassOnly`: the engine's pass alone (no layoutSubviews), to
// show how the frame's cost divides.
template <Kind kind, bool enginePassOnly = false>
void BM_StackWidthEdit(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ui::testing::resetLayoutEngine();
  Scene scene = makeViews(n, kind);
  constrainStack(scene, kind);
  layoutFrame(scene);
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    scene.root->setFrame({0, 0, wide ? 414.0 : kWidth, kHeight});
    if (enginePassOnly) {
      LayoutEngine::shared().updateFrames(scene.root.get());
    } else {
      layoutFrame(scene);
    }
  }
  if (!stackIsRight(scene, wide ? 414 : kWidth)) state.SkipWithError("wrong width");
  ui::testing::resetLayoutEngine();
}

template <Kind kind>
void BM_StackWidthEditEnginePass(benchmark::State& state) {
  BM_StackWidthEdit<kind, true>(state);
}

// One height constant in the middle of a constrained stack changes (44 <-> 60); the frame writes
// the frames below it. Required, or at priority 999 (an optional constraint: an edit).
template <int priority>
void BM_StackHeightConstant(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ui::testing::resetLayoutEngine();
  Scene scene = makeViews(n, Kind::constrained);
  constrainStack(scene, Kind::constrained, static_cast<ui::LayoutPriority>(priority));
  layoutFrame(scene);
  bool tall = false;
  for (auto _ : state) {
    tall = !tall;
    scene.heights[static_cast<size_t>(n / 2)]->setConstant(tall ? 60 : kRowHeight);
    layoutFrame(scene);
  }
  if (!stackIsRight(scene, kWidth, tall ? 16 : 0)) state.SkipWithError("wrong heights");
  ui::testing::resetLayoutEngine();
}

// Each view on its own: top = container top + 52 i, left = 16, width 100, height 44; one height
// changes.
void BM_IndependentEditOneHeight(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ui::testing::resetLayoutEngine();
  Scene scene = makeViews(n, Kind::pinned);
  View& box = *scene.container;
  for (size_t i = 0; i < scene.views.size(); ++i) {
    View& view = *scene.views[i];
    auto height = view.heightAnchor().constraintEqualToConstant(kRowHeight);
    Constraint::activate({view.topAnchor().constraintEqualTo(box.topAnchor(), 52.0 * static_cast<double>(i)),
                          view.leftAnchor().constraintEqualTo(box.leftAnchor(), kInset),
                          view.widthAnchor().constraintEqualToConstant(100), height});
    scene.heights.push_back(height);
  }
  layoutFrame(scene);
  bool tall = false;
  const size_t middle = static_cast<size_t>(n / 2);
  for (auto _ : state) {
    tall = !tall;
    scene.heights[middle]->setConstant(tall ? 60 : kRowHeight);
    layoutFrame(scene);
  }
  if (scene.views[middle]->frame().height() != (tall ? 60 : kRowHeight)) state.SkipWithError("wrong height");
  ui::testing::resetLayoutEngine();
}

// --- The same equations on the solver alone ---

using ui::Solver;

struct SolverStack {
  Solver solver;
  Solver::ConstraintId widthPin = 0;      // the container's width (an edit, required)
  std::vector<Solver::ConstraintId> heights;  // per view: its height constraint
  std::vector<Solver::Variable> variables;   // x, y, width, height per view
  double sum = 0;
};

Solver::ConstraintId must(std::optional<Solver::ConstraintId> id) { return id.value_or(0); }

// Like the engine: anchors of the container in its own coordinates (its left and top at 0), a
// frame set by code pinned by required edits; the constrained kinds solve the container's own
// variables against its superview's pinned size, those constraints added last.
void buildSolverStack(SolverStack& s, int n, Kind kind, double heightStrength = Solver::kRequired) {
  Solver& solver = s.solver;
  constexpr double req = Solver::kRequired;
  using R = Solver::Relation;
  Solver::Variable width = solver.addVariable();
  if (kind == Kind::pinned) s.widthPin = must(solver.addEdit(width, kWidth, req));
  for (int i = 0; i < n; ++i) {
    Solver::Variable v[4];
    for (auto& var : v) {
      var = solver.addVariable();
      s.variables.push_back(var);
    }
    if (i == 0) {
      solver.add({{{v[1], 1}}, -kGap}, R::equal, req);
    } else {
      const auto* previous = &s.variables[s.variables.size() - 8];
      solver.add({{{v[1], 1}, {previous[1], -1}, {previous[3], -1}}, -kGap}, R::equal, req);
    }
    solver.add({{{v[0], 1}}, -kInset}, R::equal, req);
    solver.add({{{v[0], 1}, {v[2], 1}, {width, -1}}, kInset}, R::equal, req);
    if (kind == Kind::intrinsic) {
      solver.add({{{v[3], 1}}, -kRowHeight}, R::greaterOrEqual, 1e5);  // compression resistance (750)
      solver.add({{{v[3], 1}}, -kRowHeight}, R::lessOrEqual, 46.4);    // hugging (250)
    } else {
      s.heights.push_back(must(solver.add({{{v[3], 1}}, -kRowHeight}, R::equal, heightStrength)));
    }
  }
  if (kind != Kind::pinned) {
    Solver::Variable rootWidth = solver.addVariable(), rootHeight = solver.addVariable();
    Solver::Variable x = solver.addVariable(), y = solver.addVariable(), height = solver.addVariable();
    s.widthPin = must(solver.addEdit(rootWidth, kWidth, req));
    solver.addEdit(rootHeight, kHeight, req);
    solver.add({{{x, 1}}, 0}, R::equal, req);
    solver.add({{{y, 1}}, 0}, R::equal, req);
    solver.add({{{width, 1}, {rootWidth, -1}}, 0}, R::equal, req);
    solver.add({{{height, 1}, {rootHeight, -1}}, 0}, R::equal, req);
  }
}

// Reads what changed, as the engine does to write frames.
void readChanged(SolverStack& s, std::vector<Solver::Variable>& changed) {
  changed.clear();
  s.solver.takeChanged(changed);
  for (auto var : changed) s.sum += s.solver.value(var);
}

template <Kind kind>
void BM_SolverStackAdd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Solver::Variable> changed;
  for (auto _ : state) {
    SolverStack s;
    buildSolverStack(s, n, kind);
    readChanged(s, changed);
    if (s.solver.value(s.variables[s.variables.size() - 3]) != kGap + (kRowHeight + kGap) * (n - 1)) {
      state.SkipWithError("wrong stack");
    }
  }
}

template <Kind kind>
void BM_SolverStackWidthEdit(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SolverStack s;
  buildSolverStack(s, n, kind);
  std::vector<Solver::Variable> changed;
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    s.solver.suggestValue(s.widthPin, wide ? 414 : kWidth);
    readChanged(s, changed);
  }
  benchmark::DoNotOptimize(s.sum);
  if (s.solver.value(s.variables[s.variables.size() - 2]) != (wide ? 414 : kWidth) - 2 * kInset) {
    state.SkipWithError("wrong width");
  }
}

// A constrained stack's middle height constant changes: a required equality's constant, or
// the same change through a strong edit (the height held by an edit instead of a constraint).
void BM_SolverStackRequiredConstant(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SolverStack s;
  buildSolverStack(s, n, Kind::constrained);
  std::vector<Solver::Variable> changed;
  readChanged(s, changed);
  bool tall = false;
  for (auto _ : state) {
    tall = !tall;
    if (!s.solver.setConstant(s.heights[static_cast<size_t>(n / 2)], tall ? -60 : -kRowHeight)) {
      state.SkipWithError("not changed in place");
      break;
    }
    readChanged(s, changed);
  }
  benchmark::DoNotOptimize(s.sum);
  if (s.solver.value(s.variables[s.variables.size() - 3]) != kGap + (kRowHeight + kGap) * (n - 1) + (tall ? 16 : 0)) {
    state.SkipWithError("wrong heights");
  }
}

void BM_SolverStackStrongEdit(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SolverStack s;
  buildSolverStack(s, n, Kind::constrained, 1e6);
  std::vector<Solver::Variable> changed;
  readChanged(s, changed);
  bool tall = false;
  for (auto _ : state) {
    tall = !tall;
    s.solver.suggestValue(s.heights[static_cast<size_t>(n / 2)], tall ? 60 : kRowHeight);
    readChanged(s, changed);
  }
  benchmark::DoNotOptimize(s.sum);
  if (s.solver.value(s.variables[s.variables.size() - 3]) != kGap + (kRowHeight + kGap) * (n - 1) + (tall ? 16 : 0)) {
    state.SkipWithError("wrong heights");
  }
}

void sizes(benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(1000)->Arg(10000); }

BENCHMARK_TEMPLATE(BM_StackAddAndLayout, Kind::pinned)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StackAddAndLayout, Kind::constrained)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StackAddAndLayout, Kind::intrinsic)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StackWidthEdit, Kind::pinned)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_StackWidthEdit, Kind::constrained)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_StackWidthEditEnginePass, Kind::pinned)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_StackWidthEditEnginePass, Kind::constrained)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_StackHeightConstant, 1000)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_StackHeightConstant, 999)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndependentEditOneHeight)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SolverStackAdd, Kind::pinned)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SolverStackAdd, Kind::constrained)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SolverStackAdd, Kind::intrinsic)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SolverStackWidthEdit, Kind::pinned)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SolverStackWidthEdit, Kind::constrained)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolverStackRequiredConstant)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolverStackStrongEdit)->Apply(sizes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
