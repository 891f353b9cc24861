#pragma once
// What a menu row reports to its panel: the user flipped the row's switch. The row passes its
// entry, not the switch's new position; the panel decides from the entry's tag and state.
#include <memory>

namespace kiv {

class KivMenuOptionObject;

class KivMoreDelegate {
 public:
  virtual ~KivMoreDelegate() = default;
  virtual void menuSwitchChanged(const std::shared_ptr<KivMenuOptionObject>& menuData) { (void)menuData; }
};

}  // namespace kiv
