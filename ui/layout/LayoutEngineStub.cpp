// Placeholder engine so the tree links while the solver is written; replaced by LayoutEngine.cpp.
#include "ui/layout/LayoutEngine.h"

namespace ui {
struct LayoutEngine::Impl {};
LayoutEngine::LayoutEngine() = default;
LayoutEngine& LayoutEngine::shared() {
  static LayoutEngine engine;
  return engine;
}
bool LayoutEngine::updateFrames(View*) { return false; }
void LayoutEngine::activate(Constraint&) {}
void LayoutEngine::deactivate(Constraint&) {}
void LayoutEngine::constantChanged(Constraint&) {}
void LayoutEngine::viewGeometryChanged(View&) {}
void LayoutEngine::viewRemovedFromSuperview(View&) {}
void LayoutEngine::viewDestroyed(View&) {}
size_t LayoutEngine::activeConstraintCount() const { return 0; }
void LayoutEngine::reset() {}
}  // namespace ui
