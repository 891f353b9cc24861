// The Auto Layout engine.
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
#include "ui/layout/LayoutEngine.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/core/Log.h"
#include "ui/core/View.h"
#include "ui/layout/Constraint.h"
#include "ui/layout/LayoutState.h"
#include "ui/layout/Solver.h"

namespace ui {

namespace layout {

constexpr uint32_t kNone = UINT32_MAX;
constexpr int kX = 0, kY = 1, kWidth = 2, kHeight = 3;
constexpr int kWidthAxis = kWidth;
// Stays keep a view where its constraints leave it free; weaker than any priority.
constexpr double kStayStrength = 1e-3;
// Constants beyond this are clamped, so that "as wide as possible" stays a number.
constexpr double kLargest = 1e8;
// The platform's default content compression resistance and hugging priorities.
constexpr LayoutPriority kCompressionResistance = kPriorityDefaultHigh;
constexpr LayoutPriority kHugging = kPriorityDefaultLow;

struct Record;

struct Param {
  View* view = nullptr;
  uint32_t variables[4] = {kNone, kNone, kNone, kNone};
  uint32_t pins[4] = {kNone, kNone, kNone, kNone};
  double pinned[4] = {};
};

struct Component {
  Solver solver;
  std::vector<View*> members;  // null once destroyed
  std::vector<Param> params;
  std::vector<Record*> records;
  std::vector<uint32_t> owners;  // solver variable -> member index * 4 + axis
  // Member variables not yet checked for a stay, and the variables whose values changed since
  // the frames were last queued.
  std::vector<Solver::Variable> unsettled;
  std::vector<Solver::Variable> changed;
  size_t index = 0;              // in Impl::components
  uint64_t rootPass = 0;         // the write pass that last checked the root of the members
  bool inRoot = false;
  bool queuedRebuild = false;
  bool touched = false;
  size_t weight() const { return members.size() + records.size(); }
};

struct Record {
  Constraint* constraint = nullptr;
  uint64_t sequence = 0;
  Component* component = nullptr;
  size_t indexInComponent = 0;
  std::optional<Solver::ConstraintId> id;  // while in the solver (not broken)
  std::vector<View*> views;                // views whose variables the equation uses
  std::vector<View*> listed;               // views whose LayoutState::involved holds it
  double anchorConstant = 0;               // the constant part the anchors contribute
  LayoutPriority priority = kPriorityRequired;
  EdgeInsets insets[2];
  bool usesGuide = false;
  size_t guideIndex = 0;
};

struct VarRef {
  View* view;
  int axis;
  double coefficient;
};

double frameValue(const View& view, int axis) {
  const Rect f = view.frame();
  switch (axis) {
    case kX: return f.x();
    case kY: return f.y();
    case kWidth: return f.width();
    default: return f.height();
  }
}

bool isHorizontal(Attribute a) {
  return a == Attribute::left || a == Attribute::right || a == Attribute::leading || a == Attribute::trailing ||
         a == Attribute::centerX || a == Attribute::width;
}

// The anchor as variables and a constant, in the coordinates of `owner`, times `factor`.
// Returns false when the anchor's view is not inside `owner`.
bool anchorTerms(const AnchorBase& anchor, View* owner, double factor, std::vector<VarRef>& out, double& constant,
                 EdgeInsets* insetsOut) {
  View* view = anchor.view;
  if (!view || anchor.attribute == Attribute::notAnAttribute) return false;
  const bool horizontal = isHorizontal(anchor.attribute);
  const int position = horizontal ? kX : kY;
  const int size = horizontal ? kWidth : kHeight;
  double sizeFactor = 0;
  bool usesPosition = true;
  switch (anchor.attribute) {
    case Attribute::left:
    case Attribute::leading:
    case Attribute::top: break;
    case Attribute::right:
    case Attribute::trailing:
    case Attribute::bottom: sizeFactor = 1; break;
    case Attribute::centerX:
    case Attribute::centerY: sizeFactor = 0.5; break;
    case Attribute::width:
    case Attribute::height:
      sizeFactor = 1;
      usesPosition = false;
      break;
    case Attribute::notAnAttribute: return false;
  }
  if (usesPosition && view != owner) {
    out.push_back({view, position, factor});
    for (auto parent = view->superview(); parent.get() != owner; parent = parent->superview()) {
      if (!parent) return false;
      out.push_back({parent.get(), position, factor});
      const Point origin = parent->bounds().origin;
      constant -= factor * (horizontal ? origin.x : origin.y);
    }
  }
  if (sizeFactor != 0) out.push_back({view, size, factor * sizeFactor});
  if (anchor.guide) {
    const EdgeInsets e = view->safeAreaInsets();
    if (insetsOut) *insetsOut = e;
    const double lead = horizontal ? e.left : e.top;
    const double trail = horizontal ? e.right : e.bottom;
    double shift = 0;
    switch (anchor.attribute) {
      case Attribute::left:
      case Attribute::leading:
      case Attribute::top: shift = lead; break;
      case Attribute::right:
      case Attribute::trailing:
      case Attribute::bottom: shift = -trail; break;
      case Attribute::centerX:
      case Attribute::centerY: shift = (lead - trail) / 2; break;
      case Attribute::width:
      case Attribute::height: shift = -(lead + trail); break;
      case Attribute::notAnAttribute: break;
    }
    constant += factor * shift;
  }
  return true;
}

double clampLarge(double v) { return std::clamp(v, -kLargest, kLargest); }

// Collects the terms of `first - multiplier * second`; the constant part goes to `constant`.
bool constraintTerms(const Constraint& c, std::vector<VarRef>& out, double& constant, EdgeInsets insets[2]) {
  out.clear();
  constant = 0;
  if (!anchorTerms(c.first(), c.owner(), 1, out, constant, &insets[0])) return false;
  if (c.second() && !anchorTerms(*c.second(), c.owner(), -clampLarge(c.multiplier()), out, constant, &insets[1])) {
    return false;
  }
  return true;
}

double strengthFor(LayoutPriority priority) {
  if (!(priority < kPriorityRequired)) return Solver::kRequired;
  // Each 150 points of priority weigh ten times more, so stronger constraints give way last.
  return std::pow(10.0, std::clamp<double>(priority, 1, 999) / 150.0);
}

Solver::Relation solverRelation(Relation r) {
  switch (r) {
    case Relation::lessThanOrEqual: return Solver::Relation::lessOrEqual;
    case Relation::greaterThanOrEqual: return Solver::Relation::greaterOrEqual;
    case Relation::equal: break;
  }
  return Solver::Relation::equal;
}

double snap(double v) {
  // Solved values carry rounding noise; land on the 1/1024 grid when that close to it.
  if (!(std::fabs(v) < kLargest * 10)) return v;
  const double scaled = v * 1024;
  const double r = static_cast<double>(static_cast<int64_t>(scaled + (scaled < 0 ? -0.5 : 0.5))) / 1024;
  return std::fabs(r - v) < 1e-7 ? r : v;
}

}  // namespace layout

using layout::Component;
using layout::Param;
using layout::Record;
using layout::VarRef;

struct LayoutEngine::Impl {
  std::vector<std::unique_ptr<Component>> components;
  uint64_t nextSequence = 1;
  size_t activeCount = 0;
  std::vector<Component*> rebuildQueue;
  std::vector<Component*> touched;
  std::vector<View*> frameQueue;
  std::vector<View*> pinQueue;
  std::vector<View*> laterQueue;  // frames for other trees, during writeFrames
  std::vector<Record*> guideRecords;
  View* writing = nullptr;
  bool writingBack = false;
  uint64_t writePass = 0;
  std::vector<VarRef> scratchRefs;
  std::vector<Solver::Variable> scratchChanged;

  static Record* record(const Constraint& c) { return static_cast<Record*>(c.engineHandle_); }
  static View::LayoutState& state(View& v) {
    View::LayoutState* st = v.layoutState();
    return st ? *st : v.ensureLayoutState();
  }
  static bool solvedFor(View& v) { return !state(v).translatesSeen; }

  Component* newComponent() {
    components.push_back(std::make_unique<Component>());
    components.back()->index = components.size() - 1;
    return components.back().get();
  }

  // Detaches everything from `comp` (members, params, records) and frees it.
  void destroy(Component* comp) {
    for (View* member : comp->members) {
      if (member) state(*member).component = nullptr;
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
    components.pop_back();
  }

  void touch(Component* comp) {
    if (comp->touched) return;
    comp->touched = true;
    touched.push_back(comp);
  }

  void queueRebuild(Component* comp) {
    if (comp->queuedRebuild) return;
    comp->queuedRebuild = true;
    rebuildQueue.push_back(comp);
  }

  void queueFrame(View& view, uint8_t axes = 0xF) {
    auto& st = state(view);
    st.staleAxes |= axes;
    if (st.frameQueued) return;
    st.frameQueued = true;
    frameQueue.push_back(&view);
  }

  void queuePins(View& view) {
    auto& st = state(view);
    if (st.pinsQueued) return;
    st.pinsQueued = true;
    pinQueue.push_back(&view);
  }

  // Keeps a member's last values in its LayoutState (before its solver is dropped).
  static void saveValues(Component* comp) {
    if (!comp->solver.isConsistent()) return;
    settleStays(comp);
    for (View* member : comp->members) {
      if (!member) continue;
      auto& st = state(*member);
      for (int axis = 0; axis < 4; ++axis) st.values[axis] = comp->solver.value(st.variables[axis]);
    }
  }

  void registerMember(Component* comp, View& view) {
    auto& st = state(view);
    st.component = comp;
    const auto memberIndex = static_cast<uint32_t>(comp->members.size());
    comp->members.push_back(&view);
    for (int axis = 0; axis < 4; ++axis) {
      Solver::Variable var = comp->solver.addVariable();
      if (comp->owners.size() <= var) comp->owners.resize(var + 1, layout::kNone);
      comp->owners[var] = memberIndex * 4 + axis;
      st.variables[axis] = var;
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
  // resistance), not larger (hugging).
  static void addIntrinsic(Component* comp, View& view) {
    auto& st = state(view);
    const Size size = view.intrinsicContentSize();
    const double natural[2] = {size.width, size.height};
    for (int dimension = 0; dimension < 2; ++dimension) {
      const double value = std::isfinite(natural[dimension]) ? natural[dimension] : -1;
      st.intrinsicSize[dimension] = value;
      st.intrinsic[2 * dimension] = st.intrinsic[2 * dimension + 1] = layout::kNone;
      if (value < 0) continue;
      const Solver::Expression expression{{{st.variables[layout::kWidthAxis + dimension], 1}}, -value};
      st.intrinsic[2 * dimension] =
          comp->solver.add(expression, Solver::Relation::greaterOrEqual, layout::strengthFor(layout::kCompressionResistance))
              .value_or(layout::kNone);
      st.intrinsic[2 * dimension + 1] =
          comp->solver.add(expression, Solver::Relation::lessOrEqual, layout::strengthFor(layout::kHugging))
              .value_or(layout::kNone);
    }
  }

  // Follows a changed natural size: an edit when the view keeps having one, else a rebuild.
  void intrinsicChanged(Component* comp, View& view) {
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
  // checked are the new ones and those whose rows changed since the last check.
  static void settleStays(Component* comp) {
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
      st.stays[axis] = solver.addEdit(var, st.values[axis], layout::kStayStrength).value_or(layout::kNone);
    };
    for (Solver::Variable var : comp->unsettled) settle(var);
    comp->unsettled.clear();
    const size_t checkedTo = comp->changed.size();
    for (size_t i = checkedFrom; i < checkedTo; ++i) settle(comp->changed[i]);
    solver.takeChanged(comp->changed);
  }

  Solver::Variable variableFor(Component* comp, View& view, int axis) {
    auto& st = state(view);
    if (!st.translatesSeen) return st.variables[axis];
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
  void addToSolver(Record& r) {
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
    } else if (!c.broken_) {
      c.broken_ = true;
      log::debug("Unable to simultaneously satisfy constraints. Will attempt to recover by breaking {}", c.describe());
    }
    if (!comp->solver.isConsistent()) queueRebuild(comp);
  }

  void attach(Component* comp, Record& r) {
    r.component = comp;
    r.indexInComponent = comp->records.size();
    comp->records.push_back(&r);
  }

  void detach(Record& r) {
    Component* comp = r.component;
    if (!comp) return;
    auto& list = comp->records;
    list[r.indexInComponent] = list.back();
    list[r.indexInComponent]->indexInComponent = r.indexInComponent;
    list.pop_back();
    r.component = nullptr;
  }

  // Moves everything of `source` into `target` and frees `source`.
  void merge(Component* target, Component* source) {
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

  // Finds (or makes) the component for the record's views and adds the record to it.
  void place(Record& r) {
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

  // Rebuilds the components from their constraints, in activation order (they may split).
  void rebuild(std::vector<Component*> group) {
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

  void runRebuilds() {
    while (!rebuildQueue.empty()) {
      Component* comp = rebuildQueue.back();
      rebuildQueue.pop_back();
      comp->queuedRebuild = false;
      rebuild({comp});
    }
  }

  void applyPins() {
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

  void refreshGuides() {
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

  void changeConstant(Record& r) {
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

  void collectChanged() {
    for (Component* comp : touched) {
      comp->touched = false;
      settleStays(comp);
      scratchChanged.swap(comp->changed);
      comp->changed.clear();
      for (Solver::Variable var : scratchChanged) {
        if (var >= comp->owners.size() || comp->owners[var] == layout::kNone) continue;
        const uint32_t owner = comp->owners[var];
        if (View* member = comp->members[owner / 4]) queueFrame(*member, static_cast<uint8_t>(1u << (owner % 4)));
      }
    }
    touched.clear();
  }

  bool writeFrames(View* root) {
    bool changed = false;
    std::vector<View*>& later = laterQueue;  // a member, so that a view destroyed meanwhile leaves it
    later.clear();
    writingBack = true;
    const size_t limit = frameQueue.size() * 8 + 64;
    size_t i = 0;
    ++writePass;
    for (; i < frameQueue.size() && i < limit; ++i) {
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
      for (int axis = 0; axis < 4; ++axis) {
        if (st.staleAxes & (1u << axis)) st.values[axis] = layout::snap(comp->solver.value(st.variables[axis]));
      }
      st.staleAxes = 0;
      const Rect frame{st.values[0], st.values[1], st.values[2], st.values[3]};
      if (frame == view->frame()) continue;
      writing = view;
      view->setFrame(frame);
      writing = nullptr;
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

  void removeQueued(std::vector<View*>& queue, View* view) {
    if (writingBack) {
      std::replace(queue.begin(), queue.end(), view, static_cast<View*>(nullptr));  // being walked
    } else {
      queue.erase(std::remove(queue.begin(), queue.end(), view), queue.end());
    }
  }

  // The view's frame role changed: rebuild every component that solves for it or reads it.
  void translatesChanged(View& view) {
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
};

LayoutEngine::LayoutEngine() : impl_(std::make_unique<Impl>()) {}

LayoutEngine& LayoutEngine::shared() {
  static LayoutEngine engine;
  return engine;
}

void LayoutEngine::activate(Constraint& constraint) {
  if (constraint.engineHandle_) return;
  auto* r = new Record;
  r->constraint = &constraint;
  r->sequence = impl_->nextSequence++;
  constraint.engineHandle_ = r;
  ++impl_->activeCount;

  double anchorConstant = 0;
  layout::constraintTerms(constraint, impl_->scratchRefs, anchorConstant, r->insets);
  for (const VarRef& ref : impl_->scratchRefs) {
    if (std::find(r->views.begin(), r->views.end(), ref.view) == r->views.end()) r->views.push_back(ref.view);
  }
  r->listed = r->views;
  for (View* item : {constraint.firstItem(), constraint.secondItem()}) {
    if (item && std::find(r->listed.begin(), r->listed.end(), item) == r->listed.end()) r->listed.push_back(item);
  }
  for (View* view : r->listed) {
    auto& st = Impl::state(*view);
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
    if (inSolver || comp->records.empty()) impl_->queueRebuild(comp);
  }
  if (r->usesGuide) {
    auto& guides = impl_->guideRecords;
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
    if (&view == impl_->writing) return;
    impl_->queueFrame(view);
    if (impl_->writingBack) return;  // moved by its superview's resizing: the pass rewrites it
    if (!comp->queuedRebuild) impl_->intrinsicChanged(comp, view);
    // Set by code: free axes keep the new frame; constrained ones are solved again.
    for (int axis = 0; axis < 4; ++axis) {
      const double value = layout::frameValue(view, axis);
      if (value == st->values[axis]) continue;
      st->values[axis] = value;
      if (comp->queuedRebuild || st->stays[axis] == layout::kNone) continue;
      impl_->touch(comp);
      if (!comp->solver.suggestValue(st->stays[axis], value)) impl_->queueRebuild(comp);
    }
    return;
  }
  for (int axis = 0; axis < 4; ++axis) st->values[axis] = layout::frameValue(view, axis);
  if (!st->readers.empty()) impl_->queuePins(view);
}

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
      if (shared && std::find(crossing.begin(), crossing.end(), shared) == crossing.end()) crossing.push_back(shared);
    }
  }
  for (const auto& c : crossing) c->setActive(false);
}

void LayoutEngine::viewDestroyed(View& view) {
  // The view's own constraints go at once (the list dies with the view).
  for (const auto& c : view.constraints_) {
    deactivate(*c);
    c->active_ = false;
    c->broken_ = false;
    c->owner_ = nullptr;
  }
  std::vector<std::shared_ptr<Constraint>> doomed;
  if (View::LayoutState* st = view.layoutState()) {
    for (Constraint* c : st->involved) {
      if (auto shared = c->weak_from_this().lock()) doomed.push_back(std::move(shared));
    }
  }
  for (const auto& c : doomed) c->setActive(false);
  View::LayoutState* st = view.layoutState();
  if (!st) return;
  if (Component* comp = st->component) {
    for (View*& member : comp->members) {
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
  if (st->frameQueued) impl_->removeQueued(impl_->frameQueue, &view);
  impl_->removeQueued(impl_->laterQueue, &view);
  if (st->pinsQueued) impl_->removeQueued(impl_->pinQueue, &view);
  st->frameQueued = st->pinsQueued = false;
}

bool LayoutEngine::updateFrames(View* root) {
  if (!root) return false;
  bool changed = false;
  for (int round = 0; round < 4; ++round) {
    impl_->refreshGuides();
    impl_->applyPins();
    impl_->runRebuilds();
    impl_->collectChanged();
    if (impl_->frameQueue.empty()) break;
    changed = impl_->writeFrames(root) || changed;
    if (impl_->pinQueue.empty() && impl_->rebuildQueue.empty()) break;
  }
  return changed;
}

size_t LayoutEngine::activeConstraintCount() const { return impl_->activeCount; }

void LayoutEngine::reset() {
  std::vector<Record*> records;
  for (const auto& comp : impl_->components) records.insert(records.end(), comp->records.begin(), comp->records.end());
  // Latest first, which is how owners' lists shrink cheapest.
  std::sort(records.begin(), records.end(), [](Record* a, Record* b) { return a->sequence > b->sequence; });
  std::vector<std::shared_ptr<Constraint>> all;
  for (Record* r : records) {
    if (auto shared = r->constraint->weak_from_this().lock()) all.push_back(std::move(shared));
  }
  for (const auto& c : all) c->setActive(false);
  while (!impl_->components.empty()) impl_->destroy(impl_->components.back().get());
  for (View* view : impl_->frameQueue) Impl::state(*view).frameQueued = false;
  for (View* view : impl_->pinQueue) Impl::state(*view).pinsQueued = false;
  impl_->frameQueue.clear();
  impl_->pinQueue.clear();
  impl_->rebuildQueue.clear();
  impl_->touched.clear();
}

}  // namespace ui
