// The Auto Layout engine's entry points. They record what changed (activation places a
// constraint in its component at once; other changes are edits or queued work) and leave the
// solving and the frames to the next layout pass (LayoutPass.cpp).
#include "ui/layout/LayoutEngine.h"

#include <algorithm>

#include "ui/core/View.h"
#include "ui/layout/AnchorTerms.h"
#include "ui/layout/Constraint.h"
#include "ui/layout/LayoutEngineImpl.h"

namespace ui {

using layout::Component;
using layout::Param;
using layout::Record;
using layout::VarRef;

LayoutEngine::LayoutEngine() : impl_(std::make_unique<Impl>()) {}

LayoutEngine& LayoutEngine::shared() {
  static LayoutEngine engine;
  return engine;
}

void LayoutEngine::activate(Constraint& constraint) {
  // The handle doubles as the mark of a registered constraint, so a second call adds no second
  // record.
  if (constraint.engineHandle_) return;
  auto* r = new Record;
  r->constraint = &constraint;
  r->sequence = impl_->nextSequence++;
  constraint.engineHandle_ = r;
  ++impl_->activeCount;

  double anchorConstant = 0;
  layout::constraintTerms(constraint, impl_->scratchRefs, anchorConstant, r->insets);
  // The terms must be copied out of scratchRefs before the calls below: translatesChanged and
  // place can both reach addToSolver, which refills that shared buffer. A view that appears in
  // several terms is kept once.
  for (const VarRef& ref : impl_->scratchRefs) {
    if (std::find(r->views.begin(), r->views.end(), ref.view) == r->views.end()) r->views.push_back(ref.view);
  }
  // views decides which components are linked; listed also takes in the items themselves, so that
  // each item's involved list leads back to the constraint even when no term names that item.
  r->listed = r->views;
  for (View* item : {constraint.firstItem(), constraint.secondItem()}) {
    if (item && std::find(r->listed.begin(), r->listed.end(), item) == r->listed.end()) r->listed.push_back(item);
  }
  for (View* view : r->listed) {
    auto& st = Impl::state(*view);
    // A changed role has to be settled before place, because variableFor uses translatesSeen to
    // choose between a member's own variable and a pinned copy.
    if (st.translatesSeen != view->translatesAutoresizingMaskIntoConstraints()) impl_->translatesChanged(*view);
    st.involved.push_back(&constraint);
  }
  r->usesGuide = constraint.first().guide || (constraint.second() && constraint.second()->guide);
  if (r->usesGuide) {
    r->guideIndex = impl_->guideRecords.size();
    impl_->guideRecords.push_back(r);
  }
  impl_->place(*r);
}

void LayoutEngine::deactivate(Constraint& constraint) {
  // Without a record there is nothing to undo, which makes a repeated call harmless.
  Record* r = Impl::record(constraint);
  if (!r) return;
  for (View* view : r->listed) {
    auto& involved = Impl::state(*view).involved;
    auto it = std::find(involved.rbegin(), involved.rend(), &constraint);
    if (it != involved.rend()) {
      *it = involved.back();
      involved.pop_back();
    }
  }
  if (Component* comp = r->component) {
    const bool inSolver = r->id.has_value();
    impl_->detach(*r);
    // A broken constraint has no row in the solver, so removing it leaves the solution as it was.
    // The rebuild is still queued when no records remain, as that is what frees the empty
    // component.
    if (inSolver || comp->records.empty()) impl_->queueRebuild(comp);
  }
  if (r->usesGuide) {
    auto& guides = impl_->guideRecords;
    // Removes by moving the last record into the gap and correcting its stored index. The order of
    // guideRecords is therefore not kept.
    guides[r->guideIndex] = guides.back();
    guides[r->guideIndex]->guideIndex = r->guideIndex;
    guides.pop_back();
  }
  delete r;
  constraint.engineHandle_ = nullptr;
  --impl_->activeCount;
}

void LayoutEngine::constantChanged(Constraint& constraint) {
  if (Record* r = Impl::record(constraint)) impl_->changeConstant(*r);
}

void LayoutEngine::viewGeometryChanged(View& view) {
  View::LayoutState* st = view.layoutState();
  if (!st) return;
  if (st->translatesSeen != view.translatesAutoresizingMaskIntoConstraints()) {
    impl_->translatesChanged(view);
    return;
  }
  if (Component* comp = st->component) {
    if (isWriting(view)) return;
    impl_->queueFrame(view);
    if (impl_->writingBack) return;  // moved by its superview's resizing: the pass rewrites it
    // A queued rebuild registers the members again and reads their natural sizes afresh, so this
    // edit would be wasted work.
    if (!comp->queuedRebuild) impl_->intrinsicChanged(comp, view);
    // Set by code: free axes keep the new frame; constrained ones are solved again.
    double* values = Impl::slot(*st).values;
    for (int axis = 0; axis < 4; ++axis) {
      const double value = layout::frameValue(view, axis);
      if (value == values[axis]) continue;
      values[axis] = value;
      // Checked per axis because intrinsicChanged or a failed suggestion may have queued a rebuild
      // meanwhile. An axis without a stay gets no edit; should settleStays give it one later, that
      // stay starts from the slot's value.
      if (comp->queuedRebuild || st->stays[axis] == layout::kNone) continue;
      impl_->touch(comp);
      if (!comp->solver.suggestValue(st->stays[axis], value)) impl_->queueRebuild(comp);
    }
    return;
  }
  // The view is in no component; these values seed its slot if it joins one later. Components that
  // read it have their pins updated from the queue.
  for (int axis = 0; axis < 4; ++axis) st->values[axis] = layout::frameValue(view, axis);
  if (!st->readers.empty()) impl_->queuePins(view);
}

// Deactivates the constraints that tie the removed subtree to views outside it. Those installed
// inside the subtree stay active and move with it.
void LayoutEngine::viewRemovedFromSuperview(View& view) {
  std::vector<std::shared_ptr<Constraint>> crossing;
  std::vector<View*> stack{&view};
  while (!stack.empty()) {
    View* v = stack.back();
    stack.pop_back();
    for (const auto& child : v->subviews()) stack.push_back(child.get());
    const View::LayoutState* st = v->layoutState();
    if (!st) continue;
    for (Constraint* c : st->involved) {
      View* owner = c->owner();
      if (owner && owner->isDescendant(&view)) continue;
      auto shared = c->weak_from_this().lock();
      // A constraint between two views of the subtree is found through both, hence the duplicate
      // check. Collecting first also matters because setActive(false) edits the involved lists
      // being walked here.
      if (shared && std::find(crossing.begin(), crossing.end(), shared) == crossing.end()) crossing.push_back(shared);
    }
  }
  for (const auto& c : crossing) c->setActive(false);
}

void LayoutEngine::viewDestroyed(View& view) {
  // The view's own constraints go at once (the list dies with the view).
  for (const auto& c : view.constraints_) {
    // Calls the engine directly, since setActive(false) would erase from the very list this loop
    // walks. Clearing the flags by hand then keeps the constraint's destructor from calling the
    // engine again.
    deactivate(*c);
    c->active_ = false;
    c->broken_ = false;
    c->owner_ = nullptr;
  }
  std::vector<std::shared_ptr<Constraint>> doomed;
  if (View::LayoutState* st = view.layoutState()) {
    for (Constraint* c : st->involved) {
      // What is left is owned by other views. The shared copies allow involved to shrink while
      // they are deactivated.
      if (auto shared = c->weak_from_this().lock()) doomed.push_back(std::move(shared));
    }
  }
  for (const auto& c : doomed) c->setActive(false);
  View::LayoutState* st = view.layoutState();
  if (!st) return;
  if (Component* comp = st->component) {
    for (View*& member : comp->members) {
      // The entry is nulled, not erased, because owners stores memberIndex * 4 + axis: 14 means
      // member 3, axis 2, and erasing would shift the later members.
      if (member == &view) member = nullptr;
    }
    st->component = nullptr;
    impl_->queueRebuild(comp);
  }
  for (Component* comp : st->readers) {
    for (Param& param : comp->params) {
      if (param.view == &view) param.view = nullptr;
    }
    impl_->queueRebuild(comp);
  }
  st->readers.clear();
  // While frames are written the queue may also list it without the flag.
  if (st->frameQueued || impl_->writingBack) impl_->removeQueuedFrame(&view);
  // The queues hold plain pointers, so the view has to leave them before its memory goes.
  impl_->removeQueued(impl_->laterQueue, &view);
  if (st->pinsQueued) impl_->removeQueued(impl_->pinQueue, &view);
  st->frameQueued = st->pinsQueued = false;
}

bool LayoutEngine::updateFrames(View* root) { return root && impl_->runPass(root); }

size_t LayoutEngine::activeConstraintCount() const { return impl_->activeCount; }

void LayoutEngine::reset() {
  std::vector<Record*> records;
  for (const auto& comp : impl_->components) records.insert(records.end(), comp->records.begin(), comp->records.end());
  // Latest first, which is how owners' lists shrink cheapest.
  std::sort(records.begin(), records.end(), [](Record* a, Record* b) { return a->sequence > b->sequence; });
  std::vector<std::shared_ptr<Constraint>> all;
  for (Record* r : records) {
    // Deactivating deletes the record, so the constraints are gathered before the first one is
    // switched off.
    if (auto shared = r->constraint->weak_from_this().lock()) all.push_back(std::move(shared));
  }
  for (const auto& c : all) c->setActive(false);
  while (!impl_->components.empty()) impl_->destroy(impl_->components.back().get());
  for (const layout::QueuedFrame& entry : impl_->frameQueue) {
    // Done after the components are destroyed, since destroy can queue frames for members still
    // waiting. The flags must be cleared along with the queues they describe.
    if (entry.view) Impl::state(*entry.view).frameQueued = false;
  }
  impl_->collected.clear();
  for (View* view : impl_->pinQueue) Impl::state(*view).pinsQueued = false;
  impl_->frameQueue.clear();
  impl_->pinQueue.clear();
  impl_->rebuildQueue.clear();
  impl_->touched.clear();
}

}  // namespace ui
