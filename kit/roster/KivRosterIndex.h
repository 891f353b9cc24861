#pragma once
// A side index over the call view's roster (participantList), so that finding a participant by
// client id does not scan the list from the front. The list stays the one source of truth, in
// arrival order; the index answers exactly what that scan would (the first record with that id,
// duplicates included) and is kept in step by the roster's writers. It checks itself against
// the list on every lookup: a list changed behind its back (another length, or another record
// where it expected one) is indexed again from scratch before it answers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kiv {

class KivParticipantModelObject;

class KivRosterIndex {
 public:
  using Record = std::shared_ptr<KivParticipantModelObject>;
  using List = std::vector<Record>;

  // The position of the first record in `list` whose clientId equals `clientId` (a record
  // without a clientId never matches), or none.
  std::optional<size_t> find(const List& list, const std::string& clientId);
  // After records were appended to the end of `list`.
  void appended(const List& list);
  // After `removed`, the record at `position`, was erased from `list`.
  void erased(const List& list, size_t position, const Record& removed);

 private:
  // The arrival numbers of the records listed under one client id, in list order.
  struct Entry {
    uint64_t first = 0;
    std::vector<uint64_t> later;
  };
  void rebuild(const List& list);
  void add(const Record& record, uint64_t arrival);
  std::optional<size_t> lookup(const std::string& clientId) const;

  std::vector<uint64_t> arrivals_;  // parallel to the list, increasing
  std::unordered_map<std::string, Entry> byClient_;
  uint64_t next_ = 0;
};

}  // namespace kiv
