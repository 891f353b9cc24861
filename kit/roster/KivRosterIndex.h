#pragma once
// A side index over the call view's roster (participantList), so that finding a participant by
// client id does not scan the list from the front. The list stays the one source of truth, in
// arrival order; the index answers exactly what that scan would (the first record with that id,
// duplicates included) and is kept in step by the roster's writers, the only ones that change
// the list. It still notices the list being changed behind its back, at no cost to a hit: a
// change of length, a found record that is no longer the one the index saw at that place, or a
// miss on a list whose records differ from the ones it saw makes it index the list again before it
// answers. It knows the records it saw by their creation numbers (KivRecordOrder), which are never
// given twice, not by their addresses: the allocator hands a freed record's address to the next
// record made, which would then pass for the one the index saw there. What it cannot see without
// reading the whole list on every hit is a same-length change that leaves the found record in
// place but puts another record with that id before it. Records are expected to keep their
// clientId once listed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

namespace kiv {

class KivParticipantModelObject;

class KivRosterIndex {
 public:
  using Record = std::shared_ptr<KivParticipantModelObject>;
  using List = std::deque<Record>;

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

  // Whether the list holds exactly the records the index saw, in that order.
  bool unchanged(const List& list) const;
  // Whether the record at `position` is the one the index saw there and has that clientId.
  bool holds(const List& list, size_t position, const std::string& clientId) const;

  // A packed array that erases by moving the shorter side: a departure near the front moves
  // the few entries before it, one near the end the few after it.
  template <class T>
  class Packed {
   public:
    size_t size() const { return items_.size() - front_; }
    bool empty() const { return size() == 0; }
    const T& operator[](size_t i) const { return items_[front_ + i]; }
    const T* begin() const { return items_.data() + front_; }
    const T* end() const { return items_.data() + items_.size(); }
    void push_back(T value) { items_.push_back(value); }
    void clear() {
      items_.clear();
      front_ = 0;
    }
    void erase(size_t i) {
      if (i < size() / 2) {
        std::move_backward(items_.begin() + static_cast<std::ptrdiff_t>(front_),
                           items_.begin() + static_cast<std::ptrdiff_t>(front_ + i),
                           items_.begin() + static_cast<std::ptrdiff_t>(front_ + i + 1));
        ++front_;
        // Give back the room of the entries gone from the front once they are half of it.
        if (front_ > 64 && front_ * 2 > items_.size()) {
          items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(front_));
          front_ = 0;
        }
      } else {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(front_ + i));
      }
    }

   private:
    std::vector<T> items_;
    size_t front_ = 0;
  };

  // Parallel to the list.
  Packed<uint64_t> arrivals_;  // increasing
  Packed<uint64_t> seen_;  // the records' creation numbers
  std::unordered_map<std::string, Entry> byClient_;
  uint64_t next_ = 0;
};

}  // namespace kiv
