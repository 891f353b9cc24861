#pragma once
// One participant of the call, the local user included. A reference type: the roster, the rows
// and the notifications share one object, and records are compared by identity.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kiv {

class KivParticipantModelObject {
 public:
  static std::shared_ptr<KivParticipantModelObject> create() {
    return std::shared_ptr<KivParticipantModelObject>(new KivParticipantModelObject());
  }
  KivParticipantModelObject(const KivParticipantModelObject&) = delete;
  KivParticipantModelObject& operator=(const KivParticipantModelObject&) = delete;

  bool isAudioMuted = false;
  bool isVideoMuted = false;
  std::optional<std::string> clientId;
  std::optional<std::string> name;
  std::optional<std::string> role;  // "moderator" or "participant"
  bool isApprovedHand = false;      // never set or read by the kit
  int64_t chatCount = 0;            // unread private messages from this participant

 private:
  KivParticipantModelObject() = default;
};

}  // namespace kiv
