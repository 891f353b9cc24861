// Placeholder bodies; this concern's engineer replaces them.
#include "kit/core/KivVideoViewClass.h"

namespace kiv {

void KivVideoViewClass::createMenuList(const std::vector<MenuOptions>& /*options*/) {}
void KivVideoViewClass::updateMenuOptions(bool /*state*/, MenuOptions /*eventType*/) {}
void KivVideoViewClass::didTapMenu() {}
void KivVideoViewClass::hideMenuView() {}
void KivVideoViewClass::toggleRecording(bool /*isSelected*/) {}
void KivVideoViewClass::toggleRoomMute(bool /*isSelected*/) {}
void KivVideoViewClass::switchLayout(bool /*isSelected*/) {}
void KivVideoViewClass::roomRecordOn(const KivPayload& /*data*/) {}
void KivVideoViewClass::roomRecordOff(const KivPayload& /*data*/) {}
void KivVideoViewClass::didhardMute(const KivPayload& /*data*/) {}
void KivVideoViewClass::didhardUnMute(const KivPayload& /*data*/) {}
void KivVideoViewClass::didHardMuteReceived(const KivPayload& /*data*/) {}
void KivVideoViewClass::didHardunMuteReceived(const KivPayload& /*data*/) {}

}  // namespace kiv
