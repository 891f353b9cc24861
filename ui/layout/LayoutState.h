#pragma once
// The Auto Layout engine's bookkeeping for one view (declared in View.h as View::LayoutState).
// Only ui/layout reads or writes it; View owns it so that it lives and dies with the view.
#include <cstdint>
#include <vector>

#include "ui/core/View.h"

namespace ui {

namespace layout {
struct Component;
}

struct View::LayoutState {
  // What a layout pass reads for each frame it writes comes first, together.

  // Set while the engine solves for this view's frame (translates == false): the component
  // that holds its variables (x, y, width, height) and its last values, in the component's
  // arrays at `memberIndex` (Component::slots), and the weak edits (stays) that keep the values
  // of those its constraints leave free (UINT32_MAX: none).
  layout::Component* component = nullptr;
  uint32_t memberIndex = 0;
  // The values set by code, or last solved for when the view left its component (while it is
  // a member, its slot holds them).
  double values[4] = {};
  // translatesAutoresizingMaskIntoConstraints() as the engine last saw it.
  bool translatesSeen = true;
  bool frameQueued = false;  // waiting to have its solved frame written
  uint8_t staleAxes = 0;     // bit per variable whose solved value may differ from its slot's
  bool pinsQueued = false;   // readers must pick up a new frame
  uint32_t stays[4] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};

  // Active constraints whose equations read this view's frame: as an item, through its
  // safe-area guide, or as an ancestor between an item and the constraint's owner.
  std::vector<Constraint*> involved;

  // The intrinsic content size in use (negative: none) and its constraints in the solver:
  // width >= (compression resistance), width <= (hugging), then the same for the height.
  double intrinsicSize[2] = {-1, -1};
  uint32_t intrinsic[4] = {};
  // The natural size enters as a required equality (intrinsic[2 * dimension] then holds it and
  // intrinsic[2 * dimension + 1] is UINT32_MAX) until a constraint disagrees with it.
  bool naturalAsEquality = true;

  // Components that read this view's frame as fixed values (its frame is set by code).
  std::vector<layout::Component*> readers;
};

}  // namespace ui
