#pragma once
// Whether two pointers name the same object: the one that owns them, whatever base or member
// interface each points at. Registrations (notification observers, control and gesture targets)
// are keyed this way, so that a view named through another of its bases is the same target.
#include <memory>

namespace ui {

inline bool sameOwner(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace ui
