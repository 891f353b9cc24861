// Placeholder bodies; this concern's engineer replaces them.
#include "kit/core/KivVideoViewClass.h"

namespace kiv {

void KivVideoViewClass::openGroupChat() {}
void KivVideoViewClass::openPrivateChat(const std::string& /*clientId*/) {}
void KivVideoViewClass::closeChatView() {}
void KivVideoViewClass::sendPrivateMessage(const std::shared_ptr<KivChatModel>& /*chat*/) {}
void KivVideoViewClass::sendGroupMessage(const std::shared_ptr<KivChatModel>& /*chat*/) {}
void KivVideoViewClass::roomDidMessageReceived(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
void KivVideoViewClass::updateUserListforChatdata(const std::string& /*clientId*/, bool /*isView*/) {}

}  // namespace kiv
