// Placeholder bodies; this concern's engineer replaces them.
#include "kit/core/KivVideoViewClass.h"

namespace kiv {

void KivVideoViewClass::didTapMuteAudio(bool /*isSelected*/) {}
void KivVideoViewClass::didTapMuteVideo(bool /*isSelected*/) {}
void KivVideoViewClass::didTapSwitchCamera(bool /*isSelected*/) {}
void KivVideoViewClass::didTapSwitchAudio() {}
void KivVideoViewClass::didTapDisconnect(bool /*isSelected*/) {}
void KivVideoViewClass::didTapGroupChat() {}
void KivVideoViewClass::didCloseAudioMediaList() {}
void KivVideoViewClass::didSelectAudioMedia(const std::shared_ptr<KivAudioMediaModel>& /*media*/) {}
void KivVideoViewClass::didNotifyDeviceUpdate(const std::string& /*name*/) {}
void KivVideoViewClass::openAudioMediaList() {}
void KivVideoViewClass::removeAudioPOPover() {}

}  // namespace kiv
