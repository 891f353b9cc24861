#pragma once
// What the bottom option bar reports. Arguments are the tapped button's selected state at tap time.

namespace kiv {

class KivBottomOptionDelegate {
 public:
  virtual ~KivBottomOptionDelegate() = default;
  virtual void didTapMuteAudio(bool isSelected) { (void)isSelected; }
  virtual void didTapMuteVideo(bool isSelected) { (void)isSelected; }
  virtual void didTapSwitchCamera(bool isSelected) { (void)isSelected; }
  // The protocol's fourth requirement is never sent by the bar and is left out.
  virtual void didTapSwitchAudio() {}
  virtual void didTapDisconnect(bool isSelected) { (void)isSelected; }
  virtual void didTapGroupChat() {}
};

}  // namespace kiv
