// Building and changing the engine's components.
//
// Active constraints are split into components: a component holds the views it solves for
// (translates == false) and the constraints between them, in one Solver. Views whose frames are
// set by code (translates == true) do not join components: each component that reads such a
// view pins its own copy of the view's variables with required edits, so an edit to one
// component never touches another, and a container's size change is one suggestValue per
// component that reads it.
//
// Adding a constraint merges the components it links (the smaller into the larger) and adds one
// row. Changing a constant is an edit in the solver; when that fails (the required constraints
// no longer hold together), and after a removal, the component is rebuilt from its constraints
// in activation order at the next layout pass, which keeps the earlier constraints when a
// required one conflicts and gives broken ones another try.
#include <algorithm>
#include <cmath>

#include "ui/core/Log.h"
#include "ui/layout/AnchorTerms.h"
#include "ui/layout/Constraint.h"
#include "ui/layout/LayoutEngineImpl.h"

namespace ui {

using layout::Component;
using layout::Param;
using layout::Record;
using layout::VarRef;

Component* LayoutEngine::Impl::newComponent() {
  components.push_back(std::make_unique<Component>());
  components.back()->index = components.size() - 1;
  return components.back().get();
}

// Detaches everything from `comp` (members, params, records) and frees it.
void LayoutEngine::Impl::destroy(Component* comp) {
  if (comp->listed) {
    // Members still waiting for their frames wait in the frame queue, for whichever component
    // solves for them next.
    for (size_t k = comp->writeCursor; k < comp->pendingMembers.size(); ++k) {
      const uint32_t index = comp->pendingMembers[k];
      if (View* member = comp->members[index]) queueFrame(*member, comp->pendingAxes[index]);
    }
    comp->pendingMembers.clear();
    comp->writeCursor = 0;
    comp->listed = false;
    // While frames are written the list is being walked (the component is then kept).
    if (!writingBack) collected.erase(std::remove(collected.begin(), collected.end(), comp), collected.end());
  }
  for (size_t index = 0; index < comp->members.size(); ++index) {
    View* member = comp->members[index];
    if (!member) continue;
    auto& st = state(*member);
    std::copy(std::begin(comp->slots[index].values), std::end(comp->slots[index].values), st.values);
    st.component = nullptr;
  }
  for (Param& param : comp->params) {
    if (!param.view) continue;
    auto& readers = state(*param.view).readers;
    readers.erase(std::remove(readers.begin(), readers.end(), comp), readers.end());
  }
  for (Record* r : comp->records) {
    r->component = nullptr;
    r->id.reset();
  }
  rebuildQueue.erase(std::remove(rebuildQueue.begin(), rebuildQueue.end(), comp), rebuildQueue.end());
  touched.erase(std::remove(touched.begin(), touched.end(), comp), touched.end());
  size_t index = comp->index;
  std::swap(components[index], components.back());
  components[index]->index = index;
  if (writingBack) {
    // The pass writing frames may hold it: freed when the writing ends.
    comp->retired = true;
    retiredComponents.push_back(std::move(components.back()));
  }
  components.pop_back();
}

// Finds (or makes) the component for the record's views and adds the record to it.
void LayoutEngine::Impl::place(Record& r) {
  Component* target = nullptr;
  for (View* view : r.views) {
    if (!solvedFor(*view)) continue;
    Component* comp = state(*view).component;
    if (comp && comp->queuedRebuild) rebuild({comp});
  }
  for (View* view : r.views) {
    if (!solvedFor(*view)) continue;
    Component* comp = state(*view).component;
    if (comp && (!target || comp->weight() > target->weight())) target = comp;
  }
  if (!target) target = newComponent();
  for (View* view : r.views) {
    if (!solvedFor(*view)) continue;
    Component* comp = state(*view).component;
    if (comp && comp != target) merge(target, comp);
  }
  for (View* view : r.views) {
    if (solvedFor(*view) && !state(*view).component) registerMember(target, *view);
  }
  attach(target, r);
  addToSolver(r);
}

// Moves everything of `source` into `target` and frees `source`.
void LayoutEngine::Impl::merge(Component* target, Component* source) {
  // A source waiting for its rebuild gets it here: its broken constraints try again too.
  const bool retryBroken = source->queuedRebuild;
  saveValues(source);
  std::vector<View*> members = source->members;
  std::vector<Record*> records = source->records;
  source->records.clear();
  destroy(source);
  for (View* member : members) {
    if (member) registerMember(target, *member);
  }
  std::sort(records.begin(), records.end(), [](Record* a, Record* b) { return a->sequence < b->sequence; });
  for (Record* r : records) {
    r->component = nullptr;
    attach(target, *r);
    if (retryBroken || !r->constraint->broken_) addToSolver(*r);
  }
}

// Rebuilds the components from their constraints, in activation order (they may split).
void LayoutEngine::Impl::rebuild(std::vector<Component*> group) {
  std::vector<Record*> records;
  for (Component* comp : group) {
    saveValues(comp);
    records.insert(records.end(), comp->records.begin(), comp->records.end());
    comp->records.clear();
    for (View* member : comp->members) {
      if (member) queueFrame(*member);
    }
  }
  for (Component* comp : group) destroy(comp);
  std::sort(records.begin(), records.end(), [](Record* a, Record* b) { return a->sequence < b->sequence; });
  for (Record* r : records) {
    r->component = nullptr;
    r->id.reset();
  }
  for (Record* r : records) place(*r);
}

void LayoutEngine::Impl::attach(Component* comp, Record& r) {
  r.component = comp;
  r.indexInComponent = comp->records.size();
  comp->records.push_back(&r);
}

void LayoutEngine::Impl::detach(Record& r) {
  Component* comp = r.component;
  if (!comp) return;
  auto& list = comp->records;
  list[r.indexInComponent] = list.back();
  list[r.indexInComponent]->indexInComponent = r.indexInComponent;
  list.pop_back();
  r.component = nullptr;
}

void LayoutEngine::Impl::registerMember(Component* comp, View& view) {
  auto& st = state(view);
  st.component = comp;
  const auto memberIndex = static_cast<uint32_t>(comp->members.size());
  st.memberIndex = memberIndex;
  comp->members.push_back(&view);
  comp->pendingAxes.push_back(0);
  layout::MemberSlot& own = comp->slots.emplace_back();
  std::copy(std::begin(st.values), std::end(st.values), own.values);
  for (int axis = 0; axis < 4; ++axis) {
    Solver::Variable var = comp->solver.addVariable();
    if (comp->owners.size() <= var) comp->owners.resize(var + 1, layout::kNone);
    comp->owners[var] = memberIndex * 4 + axis;
    own.variables[axis] = var;
    // A variable that had a stay in the component it comes from (a merge, a rebuild) keeps
    // it, ahead of the constraints; the others are checked at the next pass.
    if (st.stays[axis] != layout::kNone) {
      st.stays[axis] = comp->solver.addEdit(var, st.values[axis], layout::kStayStrength).value_or(layout::kNone);
    } else {
      comp->unsettled.push_back(var);
    }
  }
  addIntrinsic(comp, view);
  touch(comp);
}

// A natural size enters as two optional constraints per axis: not smaller (compression
// resistance), not larger (hugging). While no constraint disagrees with it, both hold and the
// size is exact, so it enters as a required equality instead: the rows of a chain that depends
// on it then stay short (the optional pair's slack and error terms would follow every view
// below it). A required constraint that fails beside it, or an optional one left unmet, turns
// the component's natural sizes back into the pairs (dropNaturalEqualities).
void LayoutEngine::Impl::addIntrinsic(Component* comp, View& view) {
  auto& st = state(view);
  const Size size = view.intrinsicContentSize();
  const double natural[2] = {size.width, size.height};
  for (int dimension = 0; dimension < 2; ++dimension) {
    const double value = std::isfinite(natural[dimension]) ? natural[dimension] : -1;
    st.intrinsicSize[dimension] = value;
    st.intrinsic[2 * dimension] = st.intrinsic[2 * dimension + 1] = layout::kNone;
    if (value < 0) continue;
    const Solver::Expression expression{{{slot(st).variables[layout::kWidthAxis + dimension], 1}}, -value};
    if (st.naturalAsEquality) {
      if (auto id = comp->solver.add(expression, Solver::Relation::equal, Solver::kRequired)) {
        st.intrinsic[2 * dimension] = *id;
        ++comp->naturalEqualities;
        continue;
      }
      st.naturalAsEquality = false;
    }
    st.intrinsic[2 * dimension] =
        comp->solver.add(expression, Solver::Relation::greaterOrEqual, layout::strengthFor(layout::kCompressionResistance))
            .value_or(layout::kNone);
    st.intrinsic[2 * dimension + 1] =
        comp->solver.add(expression, Solver::Relation::lessOrEqual, layout::strengthFor(layout::kHugging))
            .value_or(layout::kNone);
  }
}

void LayoutEngine::Impl::dropNaturalEqualities(Component* comp) {
  for (View* member : comp->members) {
    if (member) state(*member).naturalAsEquality = false;
  }
  comp->naturalEqualities = 0;
  queueRebuild(comp);
}

// Follows a changed natural size: an edit when the view keeps having one, else a rebuild.
void LayoutEngine::Impl::intrinsicChanged(Component* comp, View& view) {
  auto& st = state(view);
  const Size size = view.intrinsicContentSize();
  const double natural[2] = {size.width, size.height};
  for (int dimension = 0; dimension < 2; ++dimension) {
    const double value = std::isfinite(natural[dimension]) ? natural[dimension] : -1;
    const double old = st.intrinsicSize[dimension];
    if (value == old || (value < 0 && old < 0)) continue;
    if (value < 0 || old < 0) {
      queueRebuild(comp);
      return;
    }
    st.intrinsicSize[dimension] = value;
    touch(comp);
    for (int k = 0; k < 2; ++k) {
      const uint32_t id = st.intrinsic[2 * dimension + k];
      if (id != layout::kNone && !comp->solver.setConstant(id, -value)) queueRebuild(comp);
    }
  }
}

// A member variable that the constraints leave free keeps its current value through a weak
// stay. Only those get one: a stay on a variable that constraints determine would only add
// error terms for the solver to carry through every row that depends on it. The variables
// checked are the new ones and, when rows were added, removed or pivoted, the changed ones.
void LayoutEngine::Impl::settleStays(Component* comp) {
  Solver& solver = comp->solver;
  if (!solver.isConsistent()) return;
  const size_t checkedFrom = comp->changed.size();
  solver.takeChanged(comp->changed);
  auto settle = [&](Solver::Variable var) {
    if (var >= comp->owners.size() || comp->owners[var] == layout::kNone) return;
    const uint32_t owner = comp->owners[var];
    View* member = comp->members[owner / 4];
    if (!member) return;
    auto& st = state(*member);
    const int axis = static_cast<int>(owner % 4);
    if (st.stays[axis] != layout::kNone || !solver.canMoveFreely(var)) return;
    const double value = comp->slots[owner / 4].values[axis];
    st.stays[axis] = solver.addEdit(var, value, layout::kStayStrength).value_or(layout::kNone);
  };
  for (Solver::Variable var : comp->unsettled) settle(var);
  comp->unsettled.clear();
  // Edits that moved only constants leave every variable as free as it was.
  if (solver.shapeVersion() != comp->settledShape) {
    const size_t checkedTo = comp->changed.size();
    for (size_t i = checkedFrom; i < checkedTo; ++i) settle(comp->changed[i]);
  }
  solver.takeChanged(comp->changed);
  comp->settledShape = solver.shapeVersion();
}

Solver::Variable LayoutEngine::Impl::variableFor(Component* comp, View& view, int axis) {
  auto& st = state(view);
  if (!st.translatesSeen) return slot(st).variables[axis];
  Param* param = nullptr;
  for (Param& p : comp->params) {
    if (p.view == &view) param = &p;
  }
  if (!param) {
    comp->params.emplace_back();
    param = &comp->params.back();
    param->view = &view;
    st.readers.push_back(comp);
  }
  if (param->variables[axis] == layout::kNone) {
    param->variables[axis] = comp->solver.addVariable();
    param->pinned[axis] = layout::frameValue(view, axis);
    param->pins[axis] =
        comp->solver.addEdit(param->variables[axis], param->pinned[axis], Solver::kRequired).value_or(layout::kNone);
  }
  return param->variables[axis];
}

// Adds the record's equation to its component's solver, or marks the constraint broken.
void LayoutEngine::Impl::addToSolver(Record& r) {
  Component* comp = r.component;
  Constraint& c = *r.constraint;
  double anchorConstant = 0;
  r.id.reset();
  r.priority = c.priority();
  if (!layout::constraintTerms(c, scratchRefs, anchorConstant, r.insets)) {
    log::debug("Ignoring a constraint whose views left its owner: {}", c.describe());
    return;
  }
  r.anchorConstant = anchorConstant;
  Solver::Expression expression;
  expression.constant = anchorConstant - layout::clampLarge(c.constant());
  for (const VarRef& ref : scratchRefs) {
    expression.terms.push_back({variableFor(comp, *ref.view, ref.axis), ref.coefficient});
  }
  r.id = comp->solver.add(expression, layout::solverRelation(c.relation()), layout::strengthFor(c.priority()));
  touch(comp);
  if (r.id) {
    c.broken_ = false;
    if (r.priority < kPriorityRequired) ++comp->optionalRecords;
  } else if (comp->naturalEqualities > 0) {
    dropNaturalEqualities(comp);  // it may fail only beside exact natural sizes: tried again without
  } else if (!c.broken_) {
    c.broken_ = true;
    log::debug("Unable to simultaneously satisfy constraints. Will attempt to recover by breaking {}", c.describe());
  }
  if (!comp->solver.isConsistent()) queueRebuild(comp);
}

void LayoutEngine::Impl::changeConstant(Record& r) {
  Component* comp = r.component;
  if (!comp || comp->queuedRebuild) return;
  Constraint& c = *r.constraint;
  if (r.priority != c.priority()) {
    queueRebuild(comp);
  } else if (!r.id) {
    addToSolver(r);  // a broken constraint tries again with its new constant
  } else if (comp->solver.isEditable(*r.id)) {
    touch(comp);
    if (!comp->solver.setConstant(*r.id, r.anchorConstant - layout::clampLarge(c.constant()))) queueRebuild(comp);
  } else {
    queueRebuild(comp);
  }
}

// The view's frame role changed: rebuild every component that solves for it or reads it.
void LayoutEngine::Impl::translatesChanged(View& view) {
  auto& st = state(view);
  st.translatesSeen = view.translatesAutoresizingMaskIntoConstraints();
  std::vector<Component*> group = st.readers;
  if (st.component) group.push_back(st.component);
  if (!st.translatesSeen) {
    st.readers.clear();
  }
  if (!st.component) {
    for (int axis = 0; axis < 4; ++axis) st.values[axis] = layout::frameValue(view, axis);
  }
  std::sort(group.begin(), group.end());
  group.erase(std::unique(group.begin(), group.end()), group.end());
  if (!group.empty()) rebuild(group);
}

// Keeps the members' last values (before the solver is dropped; destroy() hands them to the views).
void LayoutEngine::Impl::saveValues(Component* comp) {
  if (!comp->solver.isConsistent()) return;
  settleStays(comp);
  for (size_t index = 0; index < comp->members.size(); ++index) {
    if (!comp->members[index]) continue;
    layout::MemberSlot& own = comp->slots[index];
    for (int axis = 0; axis < 4; ++axis) own.values[axis] = comp->solver.value(own.variables[axis]);
  }
}

}  // namespace ui
