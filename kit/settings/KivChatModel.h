#pragma once
// One chat message, sent or received. A reference type: the chat store and the chat panel share
// one object, and records are compared by identity. Every field starts absent.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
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

// What a chat row's height estimate needs of a record, in 16 bits, for lists that keep it beside
// their records (KivSharedList's summary): the length of the message in bytes (a longer one
// counts as maxBytes) and whether the local user sent it; a null record is `none`.
struct KivChatRowSummary {
  using type = uint16_t;
  static constexpr size_t maxBytes = 0x7ffe;
  static constexpr type none = 0xffff;
  static type of(const std::shared_ptr<KivChatModel>& record) {
    if (!record) return none;
    const size_t bytes = record->message ? std::min(record->message->size(), maxBytes) : 0;
    return static_cast<type>(bytes << 1 | (record->messageType == MessageType::send ? 1u : 0u));
  }
  static size_t bytes(type summary) { return summary >> 1; }
  static bool sent(type summary) { return (summary & 1) != 0; }
};

}  // namespace kiv
