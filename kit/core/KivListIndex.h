#pragma once
// Side arrays beside a list of records (a std::vector of shared records) that the list's owner
// keeps in step, so that finding records by client id, or one record by identity, does not read
// every record: a 32-bit hash of each record's id, packed so that a scan compares four of them
// per instruction and skips ahead in blocks, and, for records that carry a creation number
// (KivRecordOrder), those numbers, which increase along a list kept in creation order and so
// find a record by binary search.
//
// Every answer is checked against the list itself before it is given, so a position it names
// always holds what was asked for. A list that changed length without the index is read again;
// a record whose id changed after it was listed may be missed (ids are expected to stay).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/settings/KivParticipantModelObject.h"

namespace kiv {

template <class Record, std::optional<std::string> Record::*Key>
class KivListIndex {
 public:
  using List = std::vector<std::shared_ptr<Record>>;  // or any indexable sequence of them

  // With `countIds`, the index also counts the ids' hashes in buckets (a counting filter of 8 to
  // 16 one-byte buckets a record), so that `onlyMatch` and `mayHave` can tell without a scan
  // that no other record shares a record's id, or that none has an id.
  explicit KivListIndex(bool countIds = false) : counting_(countIds) {}

  // Indexes the whole list afresh.
  template <class L>
  void rebuild(const L& list) {
    hashes_.clear();
    orders_.clear();
    front_ = 0;
    ordered_ = true;
    hashes_.reserve(list.size());
    if constexpr (kHasOrder) orders_.reserve(list.size());
    const bool counting = counting_;
    counting_ = false;  // counted once, below
    for (const auto& record : list) add(record);
    counting_ = counting;
    if (counting_) recount();
  }
  // After records were pushed at the end of the list.
  template <class L>
  void appended(const L& list) {
    if (list.size() < count()) {
      rebuild(list);
      return;
    }
    for (size_t i = count(); i < list.size(); ++i) add(list[i]);
  }
  // After the record at `position` was erased from the list.
  template <class L>
  void erased(const L& list, size_t position) {
    if (list.size() + 1 != count() || position >= count()) {
      rebuild(list);
      return;
    }
    const size_t slot = front_ + position;
    if (counting_) {
      uint8_t& n = counts_[hashes_[slot] & mask_];
      if (n > 0 && n < kSaturated) --n;  // a saturated bucket stays so
    }
    if (position < count() / 2) {
      // Nearer the front (lists mostly lose their oldest entries): the entries before it move
      // up by one and the front moves on.
      const auto from = static_cast<std::ptrdiff_t>(front_), to = static_cast<std::ptrdiff_t>(slot);
      std::move_backward(hashes_.begin() + from, hashes_.begin() + to, hashes_.begin() + to + 1);
      if constexpr (kHasOrder) std::move_backward(orders_.begin() + from, orders_.begin() + to, orders_.begin() + to + 1);
      ++front_;
      if (front_ > 1024 && front_ > count()) compact();
      return;
    }
    hashes_.erase(hashes_.begin() + static_cast<std::ptrdiff_t>(slot));
    if constexpr (kHasOrder) orders_.erase(orders_.begin() + static_cast<std::ptrdiff_t>(slot));
  }

  // False when, by the counts, no record has that id; true when one may (or without counts).
  template <class L>
  bool mayHave(const L& list, const std::optional<std::string>& id) {
    if (!counting_) return true;
    sync(list);
    return count() == 0 ? false : counts_[hashOf(id) & mask_] != 0;
  }

  // The position of `record` when it is listed and, by the counts, no other record can have its
  // id; none when that cannot be told without reading the list (then use `all`). Only for
  // records with creation numbers, in an index made with `countIds`.
  template <class L>
  std::optional<size_t> onlyMatch(const L& list, const Record* record) {
    if constexpr (kHasOrder) {
      if (!counting_ || !record) return std::nullopt;
      sync(list);
      const auto i = byOrder(list, *record);
      // The record is the one counted there, with the id it was counted with, and alone in
      // its bucket: every record with an equal id would have been counted in the same one.
      const uint32_t hash = hashOf((*record).*Key);
      if (!i || hashes_[front_ + *i] != hash || counts_[hash & mask_] != 1) return std::nullopt;
      return i;
    } else {
      (void)list;
      (void)record;
      return std::nullopt;
    }
  }

  // The first position whose record's id equals `id` (two missing ids are equal; a null record
  // matches nothing), or none.
  template <class L>
  std::optional<size_t> first(const L& list, const std::optional<std::string>& id) {
    sync(list);
    std::optional<size_t> found;
    scan(hashOf(id), [&](size_t i) {
      if (!matches(list[i], id)) return false;
      found = i;
      return true;
    });
    return found;
  }
  // Every such position, ascending, into `out` (cleared first).
  template <class L>
  void all(const L& list, const std::optional<std::string>& id, std::vector<size_t>& out) {
    out.clear();
    sync(list);
    scan(hashOf(id), [&](size_t i) {
      if (matches(list[i], id)) out.push_back(i);
      return false;
    });
  }
  // The position of that record object, or none.
  template <class L>
  std::optional<size_t> position(const L& list, const Record* record) {
    if (!record) return std::nullopt;
    sync(list);
    if constexpr (kHasOrder) {
      if (auto i = byOrder(list, *record)) return i;
    }
    std::optional<size_t> found;
    scan(hashOf(record->*Key), [&](size_t i) {
      if (list[i].get() != record) return false;
      found = i;
      return true;
    });
    if (found) return found;
    // Its id changed since it was listed: look at every record.
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.get() == record; });
    if (it == list.end()) return std::nullopt;
    return static_cast<size_t>(it - list.begin());
  }

 private:
  static constexpr bool kHasOrder = requires(const Record& r) { KivRecordOrder::of(r); };
  static constexpr uint32_t kMissing = 0x9e3779b9u;  // the hash of a missing id
  static constexpr uint32_t kNoRecord = 0x7f4a7c15u;

  static uint32_t hashOf(const std::optional<std::string>& id) {
    return id ? static_cast<uint32_t>(std::hash<std::string_view>{}(*id)) : kMissing;
  }
  static bool matches(const std::shared_ptr<Record>& record, const std::optional<std::string>& id) {
    return record && (*record).*Key == id;
  }

  // The position of `record` found by its creation number while the list is in creation order,
  // checked to hold that record; none otherwise.
  template <class L>
  std::optional<size_t> byOrder(const L& list, const Record& record) const {
    if (!ordered_) return std::nullopt;
    const uint64_t order = KivRecordOrder::of(record);
    auto at = std::lower_bound(orders_.begin() + static_cast<std::ptrdiff_t>(front_), orders_.end(), order);
    if (at == orders_.end() || *at != order) return std::nullopt;
    const size_t i = static_cast<size_t>(at - orders_.begin()) - front_;
    if (list[i].get() != &record) return std::nullopt;
    return i;
  }

  template <class L>
  void sync(const L& list) {
    if (list.size() != count()) rebuild(list);
  }
  // Entries for the list, the ones before front_ being gone.
  size_t count() const { return hashes_.size() - front_; }
  void compact() {
    hashes_.erase(hashes_.begin(), hashes_.begin() + static_cast<std::ptrdiff_t>(front_));
    if constexpr (kHasOrder) orders_.erase(orders_.begin(), orders_.begin() + static_cast<std::ptrdiff_t>(front_));
    front_ = 0;
  }
  void add(const std::shared_ptr<Record>& record) {
    hashes_.push_back(record ? hashOf((*record).*Key) : kNoRecord);
    if (counting_) {
      if (count() * 8 > counts_.size()) {
        recount();
      } else if (uint8_t& n = counts_[hashes_.back() & mask_]; n < kSaturated) {
        ++n;
      }
    }
    if constexpr (kHasOrder) {
      const uint64_t order = record ? KivRecordOrder::of(*record) : 0;
      if (!record || (orders_.size() > front_ && orders_.back() >= order)) ordered_ = false;
      orders_.push_back(order);
    }
  }

  // Calls `candidate(i)` for each position whose hash equals `hash`, in order, until it
  // returns true. Blocks without the hash are passed over with one branch each.
  template <class F>
  void scan(uint32_t hash, F&& candidate) const {
    constexpr size_t kBlock = 32;
    const uint32_t* h = hashes_.data() + front_;
    const size_t n = count();
    size_t i = 0;
    while (i < n) {
      if (i + kBlock <= n) {
        uint32_t any = 0;
        for (size_t k = 0; k < kBlock; ++k) any |= static_cast<uint32_t>(h[i + k] == hash);
        if (!any) {
          i += kBlock;
          continue;
        }
      }
      const size_t end = std::min(n, i + kBlock);
      for (; i < end; ++i)
        if (h[i] == hash && candidate(i)) return;
    }
  }

  // Counts every hash afresh, in room for twice as many records as now.
  void recount() {
    size_t buckets = 64;
    while (buckets < count() * 16) buckets *= 2;
    counts_.assign(buckets, 0);
    mask_ = buckets - 1;
    for (size_t i = front_; i < hashes_.size(); ++i)
      if (uint8_t& n = counts_[hashes_[i] & mask_]; n < kSaturated) ++n;
  }

  static constexpr uint8_t kSaturated = 255;

  // Parallel to the list from front_ on; the entries before it belong to records that left
  // from the front (dropped once they outnumber the rest).
  std::vector<uint32_t> hashes_;
  std::vector<uint64_t> orders_;  // creation numbers, for records that have them
  size_t front_ = 0;
  bool ordered_ = true;           // orders_ strictly increasing
  bool counting_ = false;
  std::vector<uint8_t> counts_;  // records per bucket of hashes (hash & mask_), saturating
  size_t mask_ = 0;
};

}  // namespace kiv
