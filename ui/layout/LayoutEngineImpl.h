#pragma once
// The Auto Layout engine's bookkeeping, shared by its source files (ui/layout only): the
// components (views linked by constraints, each with its own solver), the engine's record of
// each active constraint, and the engine's state between passes.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/core/View.h"
#include "ui/layout/LayoutAnchor.h"
#include "ui/layout/LayoutEngine.h"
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

// A view whose frame is set by code, as one component reads it: its variables there, each held
// at the frame's value by a required edit.
struct Param {
  View* view = nullptr;
  uint32_t variables[4] = {kNone, kNone, kNone, kNone};
  uint32_t pins[4] = {kNone, kNone, kNone, kNone};
  double pinned[4] = {};
};

// A view waiting for its solved frame, with the axes whose values changed (more may be in its
// LayoutState::staleAxes). A view is listed once when it waits through LayoutState::frameQueued.
// The members whose variables a pass finds changed wait in their component instead
// (Component::pendingMembers), so a view may wait both ways (the second finds its frame written).
struct QueuedFrame {
  View* view;
  uint8_t axes;
};

// What a pass reads of a member to write its frame, in the component's arrays: its variables
// and the values last solved for (or set by code).
struct MemberSlot {
  double values[4];
  uint32_t variables[4];
};

// Views linked by constraints, solved together.
struct Component {
  Solver solver;
  std::vector<View*> members;  // null once destroyed
  std::vector<MemberSlot> slots;  // per member
  std::vector<Param> params;
  std::vector<Record*> records;
  std::vector<uint32_t> owners;  // solver variable -> member index * 4 + axis
  // Per member, the axes found changed while a pass lists frames (else 0), and those members,
  // waiting for their frames; the pass writes them from `writeCursor` on.
  std::vector<uint8_t> pendingAxes;
  std::vector<uint32_t> pendingMembers;
  size_t writeCursor = 0;
  bool listed = false;  // in Impl::collected
  bool retired = false;  // destroyed while frames were written (freed after)
  // Member variables not yet checked for a stay, and the variables whose values changed since
  // the frames were last queued.
  std::vector<Solver::Variable> unsettled;
  std::vector<Solver::Variable> changed;
  uint64_t settledShape = 0;  // the solver's shapeVersion() when the stays were last checked
  size_t naturalEqualities = 0;  // natural sizes held by required equalities
  size_t optionalRecords = 0;    // records added with an optional priority
  size_t index = 0;              // in Impl::components
  uint64_t rootPass = 0;         // the write pass that last checked the root of the members
  bool inRoot = false;
  bool queuedRebuild = false;
  bool touched = false;
  size_t weight() const { return members.size() + records.size(); }
};

// The engine's record of an active constraint.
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

// One term of an equation: a view's axis times a coefficient.
struct VarRef {
  View* view;
  int axis;
  double coefficient;
};

}  // namespace layout

// The engine's state, and its work in the order a layout pass does it (LayoutPass.cpp), after
// the operations that build and change components (LayoutComponents.cpp). LayoutEngine.cpp
// holds the public entry points, which record what changed and leave the solving to the pass.
struct LayoutEngine::Impl {
  using Component = layout::Component;
  using Record = layout::Record;
  using Param = layout::Param;
  using VarRef = layout::VarRef;

  std::vector<std::unique_ptr<Component>> components;
  uint64_t nextSequence = 1;
  size_t activeCount = 0;
  std::vector<Component*> rebuildQueue;
  std::vector<Component*> touched;
  std::vector<layout::QueuedFrame> frameQueue;
  // Components whose members wait for their frames (Component::pendingMembers), and the
  // components destroyed while frames were written, freed when the writing ends.
  std::vector<Component*> collected;
  std::vector<std::unique_ptr<Component>> retiredComponents;
  std::vector<View*> pinQueue;
  std::vector<View*> laterQueue;  // frames for other trees, during writeFrames
  std::vector<View*> pinScratch;  // the pin queue as applyPins walks it
  std::vector<Record*> guideRecords;
  bool writingBack = false;
  uint64_t writePass = 0;
  std::vector<VarRef> scratchRefs;
  std::vector<Solver::Variable> scratchChanged;
  std::vector<View::SolvedFrame> scratchFrames;

  static Record* record(const Constraint& c) { return static_cast<Record*>(c.engineHandle_); }
  static View::LayoutState& state(View& v) {
    View::LayoutState* st = v.layoutState();
    return st ? *st : v.ensureLayoutState();
  }
  static bool solvedFor(View& v) { return !state(v).translatesSeen; }
  // A member's variables and values (the view has a component).
  static layout::MemberSlot& slot(View::LayoutState& st) { return st.component->slots[st.memberIndex]; }

  // --- Components (LayoutComponents.cpp) ---
  Component* newComponent();
  // Detaches everything from `comp` (members, params, records) and frees it.
  void destroy(Component* comp);
  // Finds (or makes) the component for the record's views and adds the record to it, merging
  // the components it links.
  void place(Record& r);
  void merge(Component* target, Component* source);
  // Rebuilds the components from their constraints, in activation order (they may split).
  void rebuild(std::vector<Component*> group);
  void attach(Component* comp, Record& r);
  void detach(Record& r);
  // A view joins a component: its four variables, its natural size.
  void registerMember(Component* comp, View& view);
  static void addIntrinsic(Component* comp, View& view);
  // The component's natural sizes go back to the optional pairs (a rebuild).
  void dropNaturalEqualities(Component* comp);
  void intrinsicChanged(Component* comp, View& view);
  // The solver variable of a view's axis: a member's own, or a pinned copy of a view whose
  // frame is set by code.
  Solver::Variable variableFor(Component* comp, View& view, int axis);
  void addToSolver(Record& r);
  void changeConstant(Record& r);
  void translatesChanged(View& view);
  static void saveValues(Component* comp);
  static void settleStays(Component* comp);

  // --- Queues between passes (LayoutPass.cpp) ---
  void touch(Component* comp);
  void queueRebuild(Component* comp);
  void queueFrame(View& view, uint8_t axes = 0xF);
  void queuePins(View& view);
  void removeQueued(std::vector<View*>& queue, View* view);
  void removeQueuedFrame(View* view);

  // --- The layout pass, phase by phase (LayoutPass.cpp) ---
  // Runs the phases below until no frame written asks for another round (at most four).
  bool runPass(View* root);
  // 1. Safe-area insets that moved change the constants of the constraints that read them.
  void refreshGuides();
  // 2. Frames set by code move the pinned copies in the components that read them.
  void applyPins();
  // 3. Components waiting for a rebuild (a removal, a failed edit) are rebuilt.
  void runRebuilds();
  // 4. Components whose natural sizes, held exactly, leave an optional constraint unmet go
  //    back to the optional pairs (rebuilt at once).
  void checkNaturalEqualities();
  // 5. Free variables get their stays; the views whose variables changed wait for frames.
  void collectChanged();
  // 6. The solved frames of the views in `root`'s tree are written; others wait.
  bool writeFrames(View* root);
  // A member's frame from its solved values (the axes in `stale` from the solver), which become
  // its values.
  static View::SolvedFrame solvedFrame(Component& comp, uint32_t index, unsigned stale, View* view);
  // Writes one view's frame from four values; true when it moved.
  static bool placeSolved(View& view, double x, double y, double width, double height);
  // Writes the frames of a collected component's waiting members (writeFrames).
  bool writeMembers(Component* comp, View* root, std::vector<View*>& later);
};

}  // namespace ui
