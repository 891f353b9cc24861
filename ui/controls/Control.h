#pragma once
// The base of buttons and switches. Actions are registered for control events with a target
// held weakly and an action name; registering the same (target, action name, events) twice keeps
// one registration, as the platform's addTarget:action:forControlEvents: does. An action whose
// target is gone is skipped. A host's actions and the kit's actions on the same control are kept
// side by side.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/View.h"

namespace ui {

enum class ControlEvent : unsigned {
  touchDown = 1 << 0,
  touchUpInside = 1 << 6,
  touchUpOutside = 1 << 7,
  touchCancel = 1 << 8,
  valueChanged = 1 << 12,
  editingChanged = 1 << 17,
};
constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
  return static_cast<ControlEvent>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has(ControlEvent set, ControlEvent flag) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

enum class ControlState : unsigned { normal = 0, highlighted = 1 << 0, disabled = 1 << 1, selected = 1 << 2 };

class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  static std::shared_ptr<Control> create() { return std::shared_ptr<Control>(new Control()); }

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected) { selected_ = selected; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
  // The state used to pick per-state values: disabled, else highlighted, else selected, else normal.
  ControlState state() const;

  void addTarget(const std::weak_ptr<const void>& target, const std::string& actionName, ControlEvent events,
                 Action action);
  // Every action of that target for those events (the target named by any pointer to it).
  void removeTarget(const std::weak_ptr<const void>& target, ControlEvent events);
  void removeAllTargets();
  // Live registrations (targets gone are not counted).
  size_t targetCount() const;
  size_t targetCount(ControlEvent event) const;
  bool hasTarget(const std::weak_ptr<const void>& target, const std::string& actionName) const;

  // Runs the actions registered for `event`, in registration order (as the platform's
  // sendActionsForControlEvents:).
  void sendActions(ControlEvent event);

  // Touch tracking, called by the window's touch delivery. The default: touch-down on begin;
  // touch-up-inside when the touch ends inside the bounds (touch-up-outside otherwise). A
  // disabled control ignores touches.
  void touchBegan(Point inSelf) override;
  void touchMoved(Point inSelf) override;
  void touchEnded(Point inSelf) override;
  void touchCancelled() override;
  // An enabled control tracks its own touches; a disabled one lets them reach its ancestors.
  bool handlesTouchesItself() const override { return isEnabled(); }

  std::string className() const override { return "Control"; }

 protected:
  // Made only through create() (or a subclass's).
  Control() = default;

 private:
  struct Registration {
    std::weak_ptr<const void> target;
    std::string actionName;
    ControlEvent events;
    Action action;
  };
  std::vector<Registration> registrations_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace ui
