#pragma once
// One chat message, sent or received. A reference type: the chat store and the chat panel share
// one object, and records are compared by identity. Every field starts absent.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "kit/settings/KivEnumerations.h"

namespace kiv {

class KivChatModel {
 public:
  static std::shared_ptr<KivChatModel> create() { return std::shared_ptr<KivChatModel>(new KivChatModel()); }
  KivChatModel(const KivChatModel&) = delete;
  KivChatModel& operator=(const KivChatModel&) = delete;

  // Received: the sender's client id. Sent private message: the recipient's id. Sent group
  // message: absent.
  std::optional<std::string> senderID;
  std::optional<std::string> message;
  std::optional<std::string> senderName;  // "M E" on sent messages
  std::optional<MessageType> messageType;
  std::optional<std::chrono::system_clock::time_point> date;  // local time the record was made
  std::optional<bool> isBroadCase;  // received messages only: the payload's "broadcast" value

 private:
  KivChatModel() = default;
};

}  // namespace kiv
