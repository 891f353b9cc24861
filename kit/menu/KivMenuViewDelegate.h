#pragma once
// What the menu panel reports to the call view.

namespace kiv {

class KivMenuViewDelegate {
 public:
  virtual ~KivMenuViewDelegate() = default;
  virtual void hideMenuView() {}
  // The recording entry's state before the tap.
  virtual void toggleRecording(bool isSelected) { (void)isSelected; }
  // The mute entry's state before the tap.
  virtual void toggleRoomMute(bool isSelected) { (void)isSelected; }
  // The requested layout state (the entry's state before the tap, inverted).
  virtual void switchLayout(bool isSelected) { (void)isSelected; }
};

}  // namespace kiv
