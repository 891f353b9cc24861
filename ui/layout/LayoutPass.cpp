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
// Plain leaves solved ahead of their writes, at most (their views stay in level 1 between).
constexpr size_t kBatch = 64;
void prefetchView(const View* view) {
  __builtin_prefetch(view);
  __builtin_prefetch(reinterpret_cast<const char*>(view) + 64);
  __builtin_prefetch(reinterpret_cast<const char*>(view) + 128);
}
void prefetchState(const View* view) {
  if (const View::LayoutState* st = view->layoutState()) __builtin_prefetch(st, 1);
}
}  // namespace

// The frame of a member from its solved values: the axes in `stale` are read from the solver,
// the others kept; they become the member's values. Four scalars: the frame is built from
// them, not read back from the stores just made (a wide load of narrow stores waits for them).
// Inlined where it is used: a frame returned through memory would be read back at once.
__attribute__((always_inline)) inline View::SolvedFrame LayoutEngine::Impl::solvedFrame(Component& comp, uint32_t index,
                                                                                      unsigned stale, View* view) {
  layout::MemberSlot& own = comp.slots[index];
  const auto solved = [&](int axis) {
    return stale & (1u << axis) ? layout::snap(comp.solver.value(own.variables[axis])) : own.values[axis];
  };
  const View::SolvedFrame frame{view, solved(0), solved(1), solved(2), solved(3)};
  own.values[0] = frame.x;
  own.values[1] = frame.y;
  own.values[2] = frame.width;
  own.values[3] = frame.height;
  return frame;
}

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
  frameQueue.push_back({&view, 0});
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

void LayoutEngine::Impl::removeQueuedFrame(View* view) {
  if (writingBack) {
    for (layout::QueuedFrame& entry : frameQueue) {  // being walked
      if (entry.view == view) entry.view = nullptr;
    }
  } else {
    std::erase_if(frameQueue, [view](const layout::QueuedFrame& entry) { return entry.view == view; });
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
  if (pinQueue.empty()) return;
  // Taken for the walk (a suggested value may queue more); both lists keep their storage.
  std::vector<View*>& views = pinScratch;
  views.clear();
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
  views.clear();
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
    // The members whose variables changed, each once with the axes that changed, found in the
    // component's own arrays; they wait there for their frames.
    for (Solver::Variable var : scratchChanged) {
      if (var >= comp->owners.size() || comp->owners[var] == layout::kNone) continue;
      const uint32_t owner = comp->owners[var];
      uint8_t& axes = comp->pendingAxes[owner / 4];
      if (axes == 0) comp->pendingMembers.push_back(owner / 4);
      axes = static_cast<uint8_t>(axes | (1u << (owner % 4)));
    }
    if (!comp->pendingMembers.empty() && !comp->listed) {
      comp->listed = true;
      collected.push_back(comp);
    }
  }
  touched.clear();
}

bool LayoutEngine::Impl::placeSolved(View& view, double x, double y, double width, double height) {
  writing_ = &view;
  bool moved;
  // A plain view's setFrame is the base's: its work is called with the values in registers
  // (a rect built on the stack would be read back before its stores land), and it tells
  // whether the frame moved.
  if (view.isPlainView()) {
    moved = view.placeFrame(x, y, width, height);
  } else {
    const Rect frame{x, y, width, height};
    moved = frame != view.frame();
    if (moved) view.setFrame(frame);
  }
  writing_ = nullptr;
  return moved;
}

bool LayoutEngine::Impl::writeMembers(Component* comp, View* root, std::vector<View*>& later) {
  bool changed = false;
  // A component's views are all in one tree (its constraints' owners join them).
  if (comp->rootPass != writePass) {
    View* first = nullptr;
    for (size_t k = comp->writeCursor; k < comp->pendingMembers.size() && !first; ++k) {
      first = comp->members[comp->pendingMembers[k]];
    }
    comp->rootPass = writePass;
    comp->inRoot = first && first->root() == root;
  }
  if (!comp->inRoot) {
    for (size_t k = comp->writeCursor; k < comp->pendingMembers.size(); ++k) {
      const uint32_t index = comp->pendingMembers[k];
      comp->pendingAxes[index] = 0;
      if (View* view = comp->members[index]) later.push_back(view);
    }
    comp->writeCursor = comp->pendingMembers.size();
  }
  std::vector<View::SolvedFrame>& batch = scratchFrames;
  while (!comp->retired && comp->writeCursor < comp->pendingMembers.size()) {
    if (!comp->solver.isConsistent()) {
      for (size_t k = comp->writeCursor; k < comp->pendingMembers.size(); ++k) comp->pendingAxes[comp->pendingMembers[k]] = 0;
      comp->writeCursor = comp->pendingMembers.size();
      break;
    }
    // A run of plain leaves (a stack's rows) is solved first and written in one go: writing
    // their frames runs no other code, so nothing changes the component meanwhile.
    batch.clear();
    const size_t count = comp->pendingMembers.size();
    size_t k = comp->writeCursor;
    for (; k < count && batch.size() < kBatch; ++k) {
      if (k + kViewAhead < count) {
        if (View* ahead = comp->members[comp->pendingMembers[k + kViewAhead]]) prefetchView(ahead);
      }
      const uint32_t index = comp->pendingMembers[k];
      View* view = comp->members[index];
      if (view && !view->isPlainLeaf()) break;
      const unsigned stale = comp->pendingAxes[index];
      comp->pendingAxes[index] = 0;
      if (view) batch.push_back(solvedFrame(*comp, index, stale, view));
    }
    comp->writeCursor = k;
    if (!batch.empty()) changed = View::placeSolvedFrames(batch.data(), batch.size()) || changed;
    if (k == count || batch.size() == kBatch) continue;
    // Any other view: its setFrame may run any code (read through the component again after).
    comp->writeCursor = k + 1;
    const uint32_t index = comp->pendingMembers[k];
    const unsigned stale = comp->pendingAxes[index];
    comp->pendingAxes[index] = 0;
    const View::SolvedFrame frame = solvedFrame(*comp, index, stale, comp->members[index]);
    changed = placeSolved(*frame.view, frame.x, frame.y, frame.width, frame.height) || changed;
  }
  if (!comp->retired) {
    comp->pendingMembers.clear();
    comp->writeCursor = 0;
    comp->listed = false;
  }
  return changed;
}

bool LayoutEngine::Impl::writeFrames(View* root) {
  bool changed = false;
  std::vector<View*>& later = laterQueue;  // a member, so that a view destroyed meanwhile leaves it
  later.clear();
  writingBack = true;
  size_t waiting = 0;
  for (Component* comp : collected) waiting += comp->pendingMembers.size();
  const size_t limit = (frameQueue.size() + waiting) * 8 + 64;
  // The views queued before this pass's components were collected come first, then the
  // collected members, then the views queued while frames are written.
  const size_t queuedBefore = frameQueue.size();
  bool membersWritten = false;
  size_t i = 0;
  ++writePass;
  for (; i < limit; ++i) {
    if (i == queuedBefore && !membersWritten) {
      membersWritten = true;
      // A frame written may destroy a component (its waiting members join the frame queue)
      // or list more.
      for (size_t c = 0; c < collected.size(); ++c) {
        if (Component* comp = collected[c]; comp->listed) changed = writeMembers(comp, root, later) || changed;
      }
      collected.clear();
    }
    if (i >= frameQueue.size()) break;
    if (i + kViewAhead < frameQueue.size() && frameQueue[i + kViewAhead].view) {
      prefetchView(frameQueue[i + kViewAhead].view);
    }
    if (i + kStateAhead < frameQueue.size() && frameQueue[i + kStateAhead].view) {
      prefetchState(frameQueue[i + kStateAhead].view);
    }
    View* view = frameQueue[i].view;
    if (!view) continue;
    auto& st = *view->layoutState();
    st.frameQueued = false;
    Component* comp = st.component;
    if (!comp || !comp->solver.isConsistent()) continue;
    if (comp->rootPass != writePass) {
      comp->rootPass = writePass;
      comp->inRoot = view->root() == root;
    }
    if (!comp->inRoot) {
      later.push_back(view);
      continue;
    }
    const View::SolvedFrame frame = solvedFrame(*comp, st.memberIndex, st.staleAxes | frameQueue[i].axes, view);
    st.staleAxes = 0;
    changed = placeSolved(*view, frame.x, frame.y, frame.width, frame.height) || changed;
  }
  writingBack = false;
  for (; i < frameQueue.size(); ++i) {
    if (frameQueue[i].view) later.push_back(frameQueue[i].view);
  }
  for (View* view : later) {
    if (view) state(*view).frameQueued = false;
  }
  frameQueue.clear();
  for (View* view : later) {
    if (view) queueFrame(*view);
  }
  later.clear();
  retiredComponents.clear();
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
    if (frameQueue.empty() && collected.empty()) break;
    changed = writeFrames(root) || changed;
    // Writing frames can set frames of views that others read, or drop views.
    if (pinQueue.empty() && rebuildQueue.empty()) break;
  }
  return changed;
}

}  // namespace ui
