// The layout pass: what changed since the last one is solved and written to the frames.
#include <algorithm>

#include "ui/layout/AnchorTerms.h"
#include "ui/layout/LayoutEngineImpl.h"

namespace ui {

using layout::Component;
using layout::Param;
using layout::Record;

namespace {
// The views a pass goes through are far apart in memory: each loop asks for the view a few
// turns ahead and for the engine's record of the one half as far ahead (its address is in the
// view, asked for earlier).
constexpr size_t kViewAhead = 16, kStateAhead = 8;
void prefetchView(const View* view) {
  __builtin_prefetch(view);
  __builtin_prefetch(reinterpret_cast<const char*>(view) + 64);
  __builtin_prefetch(reinterpret_cast<const char*>(view) + 128);
}
void prefetchState(const View* view) {
  if (const View::LayoutState* st = view->layoutState()) __builtin_prefetch(st, 1);
}
}  // namespace

void LayoutEngine::Impl::touch(Component* comp) {
  if (comp->touched) return;
  comp->touched = true;
  touched.push_back(comp);
}

void LayoutEngine::Impl::queueRebuild(Component* comp) {
  if (comp->queuedRebuild) return;
  comp->queuedRebuild = true;
  rebuildQueue.push_back(comp);
}

void LayoutEngine::Impl::queueFrame(View& view, uint8_t axes) {
  auto& st = state(view);
  st.staleAxes |= axes;
  if (st.frameQueued) return;
  st.frameQueued = true;
  frameQueue.push_back(&view);
}

void LayoutEngine::Impl::queuePins(View& view) {
  auto& st = state(view);
  if (st.pinsQueued) return;
  st.pinsQueued = true;
  pinQueue.push_back(&view);
}

void LayoutEngine::Impl::removeQueued(std::vector<View*>& queue, View* view) {
  if (writingBack) {
    std::replace(queue.begin(), queue.end(), view, static_cast<View*>(nullptr));  // being walked
  } else {
    queue.erase(std::remove(queue.begin(), queue.end(), view), queue.end());
  }
}

void LayoutEngine::Impl::refreshGuides() {
  EdgeInsets insets[2];
  for (Record* r : guideRecords) {
    if (!r->component) continue;
    double anchorConstant = 0;
    if (!layout::constraintTerms(*r->constraint, scratchRefs, anchorConstant, insets)) continue;
    if (insets[0] == r->insets[0] && insets[1] == r->insets[1]) continue;
    r->insets[0] = insets[0];
    r->insets[1] = insets[1];
    r->anchorConstant = anchorConstant;
    changeConstant(*r);
  }
}

void LayoutEngine::Impl::applyPins() {
  std::vector<View*> views;
  views.swap(pinQueue);
  for (View* view : views) {
    auto& st = state(*view);
    st.pinsQueued = false;
    for (Component* comp : st.readers) {
      if (comp->queuedRebuild) continue;
      for (Param& param : comp->params) {
        if (param.view != view) continue;
        for (int axis = 0; axis < 4; ++axis) {
          if (param.pins[axis] == layout::kNone) continue;
          const double value = layout::frameValue(*view, axis);
          if (value == param.pinned[axis]) continue;
          param.pinned[axis] = value;
          touch(comp);
          if (!comp->solver.suggestValue(param.pins[axis], value)) queueRebuild(comp);
        }
      }
    }
  }
}

void LayoutEngine::Impl::runRebuilds() {
  while (!rebuildQueue.empty()) {
    Component* comp = rebuildQueue.back();
    rebuildQueue.pop_back();
    comp->queuedRebuild = false;
    rebuild({comp});
  }
}

void LayoutEngine::Impl::collectChanged() {
  for (Component* comp : touched) {
    comp->touched = false;
    settleStays(comp);
    scratchChanged.swap(comp->changed);
    comp->changed.clear();
    const auto memberOf = [comp](Solver::Variable var) -> View* {
      if (var >= comp->owners.size() || comp->owners[var] == layout::kNone) return nullptr;
      return comp->members[comp->owners[var] / 4];
    };
    // The members of the variables ahead, found once: [k % kViewAhead] holds the one at k.
    const size_t count = scratchChanged.size();
    View* ahead[kViewAhead] = {};
    for (size_t k = 0; k < count && k < kViewAhead; ++k) {
      if ((ahead[k] = memberOf(scratchChanged[k]))) prefetchView(ahead[k]);
    }
    for (size_t k = 0; k < count; ++k) {
      View* member = ahead[k % kViewAhead];
      if (k + kStateAhead < count && ahead[(k + kStateAhead) % kViewAhead]) {
        prefetchState(ahead[(k + kStateAhead) % kViewAhead]);
      }
      if (member) queueFrame(*member, static_cast<uint8_t>(1u << (comp->owners[scratchChanged[k]] % 4)));
      View*& next = ahead[k % kViewAhead];
      next = k + kViewAhead < count ? memberOf(scratchChanged[k + kViewAhead]) : nullptr;
      if (next) prefetchView(next);
    }
  }
  touched.clear();
}

bool LayoutEngine::Impl::writeFrames(View* root) {
  bool changed = false;
  std::vector<View*>& later = laterQueue;  // a member, so that a view destroyed meanwhile leaves it
  later.clear();
  writingBack = true;
  const size_t limit = frameQueue.size() * 8 + 64;
  size_t i = 0;
  ++writePass;
  for (; i < frameQueue.size() && i < limit; ++i) {
    if (i + kViewAhead < frameQueue.size() && frameQueue[i + kViewAhead]) prefetchView(frameQueue[i + kViewAhead]);
    if (i + kStateAhead < frameQueue.size() && frameQueue[i + kStateAhead]) prefetchState(frameQueue[i + kStateAhead]);
    View* view = frameQueue[i];
    if (!view) continue;
    auto& st = *view->layoutState();
    st.frameQueued = false;
    Component* comp = st.component;
    if (!comp || !comp->solver.isConsistent()) continue;
    // A component's views are all in one tree (its constraints' owners join them).
    if (comp->rootPass != writePass) {
      comp->rootPass = writePass;
      comp->inRoot = view->root() == root;
    }
    if (!comp->inRoot) {
      later.push_back(view);
      continue;
    }
    // Four scalars: the frame is built from them, not read back from the stores just made
    // (a wide load of narrow stores waits for them to land).
    const unsigned stale = st.staleAxes;
    const auto solved = [&](int axis) {
      return stale & (1u << axis) ? layout::snap(comp->solver.value(st.variables[axis])) : st.values[axis];
    };
    const double x = solved(0), y = solved(1), width = solved(2), height = solved(3);
    st.values[0] = x;
    st.values[1] = y;
    st.values[2] = width;
    st.values[3] = height;
    st.staleAxes = 0;
    const Rect frame{x, y, width, height};
    if (frame == view->frame()) continue;
    writing_ = view;
    view->setFrame(frame);
    writing_ = nullptr;
    changed = true;
  }
  writingBack = false;
  for (; i < frameQueue.size(); ++i) {
    if (frameQueue[i]) later.push_back(frameQueue[i]);
  }
  for (View* view : later) {
    if (view) state(*view).frameQueued = false;
  }
  frameQueue.clear();
  for (View* view : later) {
    if (view) queueFrame(*view);
  }
  later.clear();
  return changed;
}

void LayoutEngine::Impl::checkNaturalEqualities() {
  for (Component* comp : touched) {
    if (comp->naturalEqualities == 0 || comp->optionalRecords == 0 || comp->queuedRebuild) continue;
    if (!comp->solver.isConsistent()) continue;
    for (Record* r : comp->records) {
      if (r->id && r->priority < kPriorityRequired && comp->solver.unmetBy(*r->id) > 1e-7) {
        dropNaturalEqualities(comp);
        break;
      }
    }
  }
}

bool LayoutEngine::Impl::runPass(View* root) {
  bool changed = false;
  for (int round = 0; round < 4; ++round) {
    refreshGuides();
    applyPins();
    runRebuilds();
    checkNaturalEqualities();
    runRebuilds();
    collectChanged();
    if (frameQueue.empty()) break;
    changed = writeFrames(root) || changed;
    // Writing frames can set frames of views that others read, or drop views.
    if (pinQueue.empty() && rebuildQueue.empty()) break;
  }
  return changed;
}

}  // namespace ui
