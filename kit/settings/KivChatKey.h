#pragma once
// A conversation of the chat store and of the call view's open chat: none open, the group
// conversation, the private conversation with one participant (by client id), or the private
// messages whose sender is not known.
//
// Client ids come from other participants, so the kit's own markers are kinds, not texts: a
// participant whose id is "groupchat" or "non" has a private conversation like anyone else and
// can alias neither the group conversation nor "no chat open". Likewise a participant whose id
// is empty never sees the messages of unknown sender. text() gives the texts the conversations
// are known by ("non", "groupchat", the client id) for logs and hosts.
#include <compare>
#include <ostream>
#include <string>

namespace kiv {

class KivChatKey {
 public:
  enum class Kind { none, group, participant, unknownSender };

  static KivChatKey none() { return KivChatKey(Kind::none, "non"); }
  static KivChatKey group() { return KivChatKey(Kind::group, "groupchat"); }
  static KivChatKey participant(std::string clientId) { return KivChatKey(Kind::participant, std::move(clientId)); }
  static KivChatKey unknownSender() { return KivChatKey(Kind::unknownSender, ""); }

  Kind kind() const { return kind_; }
  bool isNone() const { return kind_ == Kind::none; }
  bool isGroup() const { return kind_ == Kind::group; }
  // The participant's client id for a private conversation; null for every other kind.
  const std::string* clientId() const { return kind_ == Kind::participant ? &text_ : nullptr; }
  // "non", "groupchat", the participant's client id, or "" for the unknown sender.
  const std::string& text() const { return text_; }

  friend auto operator<=>(const KivChatKey&, const KivChatKey&) = default;
  friend bool operator==(const KivChatKey&, const KivChatKey&) = default;
  friend std::ostream& operator<<(std::ostream& os, const KivChatKey& key) {
    switch (key.kind_) {
      case Kind::none: return os << "<no chat>";
      case Kind::group: return os << "<group>";
      case Kind::unknownSender: return os << "<unknown sender>";
      case Kind::participant: break;
    }
    return os << "\"" << key.text_ << "\"";
  }

 private:
  KivChatKey(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

}  // namespace kiv
