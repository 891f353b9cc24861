#pragma once
// One entry of the moderator menu. A reference type compared by identity.
#include <memory>
#include <optional>
#include <string>

#include "kit/settings/KivEnumerations.h"

namespace kiv {

class KivMenuOptionObject {
 public:
  static std::shared_ptr<KivMenuOptionObject> create() {
    return std::shared_ptr<KivMenuOptionObject>(new KivMenuOptionObject());
  }
  KivMenuOptionObject(const KivMenuOptionObject&) = delete;
  KivMenuOptionObject& operator=(const KivMenuOptionObject&) = delete;

  std::optional<std::string> name;
  bool isSelected = false;  // the entry's switch is on
  std::optional<MenuOptions> optionTag;

 private:
  KivMenuOptionObject() = default;
};

}  // namespace kiv
