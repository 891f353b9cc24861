#pragma once
// One participant of the call, the local user included. A reference type: the roster, the rows
// and the notifications share one object, and records are compared by identity.
#include <atomic>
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
  friend struct KivRecordOrder;
  KivParticipantModelObject() : creationOrder_(nextCreationOrder()) {}
  static uint64_t nextCreationOrder() {
    static std::atomic<uint64_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
  // Records are made where they are listed, so lists the kit builds stay in creation order; the
  // kit's lists find a record's place by it (KivRecordOrder). Not one of the record's fields.
  const uint64_t creationOrder_;
};

// The kit's reading of a record's creation number: increasing in the order records were made.
struct KivRecordOrder {
  static uint64_t of(const KivParticipantModelObject& record) { return record.creationOrder_; }
};

}  // namespace kiv
