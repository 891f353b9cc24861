#pragma once
// What the chat panel reports to the call view.
#include <memory>

namespace kiv {

class KivChatModel;

class KivChatViewDelegate {
 public:
  virtual ~KivChatViewDelegate() = default;
  virtual void closeChatView() {}
  // The record just sent; its senderID holds the recipient's client id.
  virtual void sendPrivateMessage(const std::shared_ptr<KivChatModel>& chat) { (void)chat; }
  virtual void sendGroupMessage(const std::shared_ptr<KivChatModel>& chat) { (void)chat; }
};

}  // namespace kiv
