// Placeholder bodies; this concern's engineer replaces them.
#include "kit/core/KivVideoViewClass.h"

namespace kiv {

void KivVideoViewClass::roomDidConnect(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::roomDidError(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::roomDidEventError(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::roomDidAddedStream(const std::shared_ptr<KivRoom>& /*room*/, const std::shared_ptr<KivStream>& /*stream*/) {}
void KivVideoViewClass::roomDidPublishStream(const std::shared_ptr<KivRoom>& /*room*/, const std::shared_ptr<KivStream>& /*stream*/) {}
void KivVideoViewClass::roomDidSubscribeStream(const std::shared_ptr<KivRoom>& /*room*/, const std::shared_ptr<KivStream>& /*stream*/) {}
void KivVideoViewClass::roomDidActiveTalkerList(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::roomDidActiveTalkerView(const std::shared_ptr<KivRoom>& /*room*/, const std::shared_ptr<ui::View>& /*view*/) {}
void KivVideoViewClass::roomDidScreenShareStarted(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::roomDidScreenShareStopped(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::roomDidSetTalkerCount(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::roomDidCanvasStarted(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::roomDidCanvasStopped(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::didRoomDisconnect(const KivPayload& /*data*/) {}
void KivVideoViewClass::didAudioEvents(const KivPayload& /*data*/) {}
void KivVideoViewClass::didVideoEvents(const KivPayload& /*data*/) {}
void KivVideoViewClass::streamDidHardVideoMute(const std::shared_ptr<KivStream>& /*stream*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::streamDidHardVideoUnMute(const std::shared_ptr<KivStream>& /*stream*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::applyOwnMediaEvent(bool /*isAudio*/, bool /*off*/) {}

}  // namespace kiv
