#pragma once
// What the top option bar reports.
#include <memory>

namespace ui {
class Button;
}

namespace kiv {

class KivTopOptionDelegate {
 public:
  virtual ~KivTopOptionDelegate() = default;
  virtual void didTapUserList() {}
  virtual void didTapMenu() {}
  // `sender` is the tapped request-list button (not used by the call view).
  virtual void didTapRequestList(const std::shared_ptr<ui::Button>& sender) { (void)sender; }
  virtual void didTapRequestFloor() {}
};

}  // namespace kiv
