// Placeholder bodies; this concern's engineer replaces them.
#include "kit/core/KivVideoViewClass.h"

namespace kiv {

void KivVideoViewClass::parseEarlyJoinParticipant(const nlohmann::json& /*userList*/) {}
void KivVideoViewClass::updateParticipantList(const nlohmann::json& /*info*/) {}
void KivVideoViewClass::roomUserDidJoined(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::roomUserDidDisconnected(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::streamDidRemoteStreamVideoMute(const std::shared_ptr<KivStream>& /*stream*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::streamDidRemoteStreamVideoUnMute(const std::shared_ptr<KivStream>& /*stream*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::streamDidRemoteStreamAudioMute(const std::shared_ptr<KivStream>& /*stream*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::streamDidRemoteStreamAudioUnMute(const std::shared_ptr<KivStream>& /*stream*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::didTapUserList() {}
void KivVideoViewClass::closeParticipantList() {}
void KivVideoViewClass::switchParticipantAudio(const std::string& /*clientId*/, bool /*isMuted*/) {}
void KivVideoViewClass::switchParticipantVideo(const std::string& /*clientId*/, bool /*isMuted*/) {}
void KivVideoViewClass::disconnectParticipant(const std::string& /*clientId*/) {}

}  // namespace kiv
