#include "ui/controls/Control.h"

#include <algorithm>

#include "ui/core/Log.h"
#include "ui/core/SameOwner.h"

namespace ui {

ControlState Control::state() const {
  if (!enabled_) return ControlState::disabled;
  if (highlighted_) return ControlState::highlighted;
  if (selected_) return ControlState::selected;
  return ControlState::normal;
}

void Control::addTarget(const std::weak_ptr<const void>& target, const std::string& actionName, ControlEvent events,
                        Action action) {
  if (target.expired() || !action) {
    log::debug("{}: ignoring action \"{}\" with no live target or no function", className(), actionName);
    return;
  }
  std::erase_if(registrations_, [](const Registration& r) { return r.target.expired(); });
  for (const auto& r : registrations_)
    if (sameOwner(r.target, target) && r.actionName == actionName && r.events == events) return;
  registrations_.push_back({target, actionName, events, std::move(action)});
}

void Control::removeTarget(const std::weak_ptr<const void>& target, ControlEvent events) {
  const unsigned removed = static_cast<unsigned>(events);
  for (auto& r : registrations_) {
    if (!sameOwner(r.target, target)) continue;
    r.events = static_cast<ControlEvent>(static_cast<unsigned>(r.events) & ~removed);
  }
  std::erase_if(registrations_, [](const Registration& r) { return static_cast<unsigned>(r.events) == 0; });
}

void Control::removeAllTargets() { registrations_.clear(); }

size_t Control::targetCount() const {
  return size_t(std::count_if(registrations_.begin(), registrations_.end(),
                              [](const Registration& r) { return !r.target.expired(); }));
}

size_t Control::targetCount(ControlEvent event) const {
  return size_t(std::count_if(registrations_.begin(), registrations_.end(), [event](const Registration& r) {
    return !r.target.expired() && has(r.events, event);
  }));
}

bool Control::hasTarget(const std::weak_ptr<const void>& target, const std::string& actionName) const {
  return std::any_of(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
    return sameOwner(r.target, target) && r.actionName == actionName && !r.target.expired();
  });
}

void Control::sendActions(ControlEvent event) {
  // Copy: an action may add or remove registrations, or release this control.
  auto keep = weak_from_this().lock();
  // An action removed during this pass still runs if its target is alive; one added waits for the
  // next send.
  const auto registrations = registrations_;
  for (const auto& r : registrations) {
    if (!has(r.events, event)) continue;
    // The strong reference keeps the target alive while its action runs.
    auto target = r.target.lock();
    if (!target) continue;
    r.action(*this);
  }
}

void Control::touchBegan(Point) {
  if (!enabled_) return;
  setHighlighted(true);
  sendActions(ControlEvent::touchDown);
}

void Control::touchMoved(Point inSelf) {
  if (!enabled_) return;
  // The platform keeps the highlight within a margin around the bounds; the bounds will do here.
  const bool inside = pointInside(inSelf);
  // The setter is called only when the touch crosses the edge, which spares overrides repeated
  // work on each move.
  if (inside != isHighlighted()) setHighlighted(inside);
}

void Control::touchEnded(Point inSelf) {
  if (!enabled_) return;
  // Cleared first, so the actions see the control already released.
  setHighlighted(false);
  sendActions(pointInside(inSelf) ? ControlEvent::touchUpInside : ControlEvent::touchUpOutside);
}

void Control::touchCancelled() {
  if (!enabled_) return;
  setHighlighted(false);
  sendActions(ControlEvent::touchCancel);
}

}  // namespace ui
