#pragma once
// A list of shared records that copies in a few steps per chunk, with a lookup by id: the
// records are kept in chunks of up to kChunk that copies of the list share. A copy takes one
// reference per chunk, not one per record, and a change first gives the chunk it touches a copy
// of its own when another list shares it, so no list sees another's changes. So an owner keeps
// one list in step with its records and every panel it opens starts from a copy of that list,
// however long it is; dropping a copy gives back the chunks' references and only the chunks it
// alone held. (The participant panel's KivRosterRows is laid out the same way, with sections.)
//
// Each chunk keeps, beside its records, the hash of each record's id as it was placed and one
// bit per hash (its low 11 bits) of every record placed in it since it was made, so that a
// search by id skips the chunks that cannot hold it and compares the ids of the candidates only.
// A record whose id changed after it was placed is found under the id it was placed with only
// while it still has it, so by neither; a list placed afresh finds it by its new id.
//
// Main thread only (the chunks' reference counts tell whether a chunk is shared).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/common/KivChunkIterator.h"

namespace kiv {

template <class Record, std::optional<std::string> Record::*Key>
class KivChunkedList {
 public:
  using Ptr = std::shared_ptr<Record>;
  using value_type = Ptr;
  using size_type = size_t;
  static constexpr size_t kChunk = 256;

  // The hash a record is placed under: of its id, with its own values for a missing id and a
  // null record.
  static uint32_t hashOf(std::string_view id) {
    const uint64_t h = std::hash<std::string_view>{}(id);
    return static_cast<uint32_t>(h ^ (h >> 32));
  }
  static uint32_t hashOf(const std::optional<std::string>& id) { return id ? hashOf(std::string_view(*id)) : 0x9e3779b9u; }
  static uint32_t hashOf(const Record* record) { return record ? hashOf(record->*Key) : 0x7f4a7c15u; }

  struct Chunk {
    static constexpr uint32_t kFilterBits = 2048;
    std::vector<Ptr> records;
    std::vector<uint32_t> hashes;
    std::array<uint64_t, kFilterBits / 64> filter{};
    void mark(uint32_t hash) { filter[(hash % kFilterBits) / 64] |= uint64_t{1} << (hash % 64); }
    bool mayHold(uint32_t hash) const { return (filter[(hash % kFilterBits) / 64] >> (hash % 64)) & 1; }
  };

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Ptr& operator[](size_t i) const {
    const auto [c, k] = locate(i);
    return chunks_[c]->records[k];
  }
  const Ptr& front() const { return chunks_.front()->records.front(); }
  const Ptr& back() const { return chunks_.back()->records.back(); }

  void push_back(Ptr record) {
    if (chunks_.empty() || chunks_.back()->records.size() >= kChunk) {
      auto chunk = std::make_shared<Chunk>();
      chunk->records.reserve(kChunk);
      chunk->hashes.reserve(kChunk);
      chunks_.push_back(std::move(chunk));
      starts_.push_back(size_);
    }
    Chunk& last = own(chunks_.size() - 1);
    const uint32_t hash = hashOf(record.get());
    last.hashes.push_back(hash);
    last.mark(hash);
    last.records.push_back(std::move(record));
    ++size_;
  }
  void erase(size_t i) {
    if (i >= size_) return;
    const auto [c, k] = locate(i);
    Chunk& chunk = own(c);
    const auto at = static_cast<std::ptrdiff_t>(k);
    chunk.records.erase(chunk.records.begin() + at);
    chunk.hashes.erase(chunk.hashes.begin() + at);
    --size_;
    for (size_t later = c + 1; later < starts_.size(); ++later) --starts_[later];
    if (chunk.records.empty()) {
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
      starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(c));
      return;
    }
    if (c > 0) mergeSmall(c - 1);
    if (c < chunks_.size()) mergeSmall(c);
  }
  void clear() {
    chunks_.clear();
    starts_.clear();
    size_ = 0;
  }
  // The records of `list` (a deque or vector of records), placed afresh.
  template <class L>
  void assign(const L& list) {
    clear();
    for (const auto& record : list) push_back(record);
  }
  // Makes this list hold exactly the records of `list`: placed afresh unless it holds the same
  // records in the same places already (one pass over the two lists' pointers).
  template <class L>
  void follow(const L& list) {
    if (!sameRecordsAs(list)) assign(list);
  }

  // Calls f(i) for each place whose record was placed with that hash, in list order, until it
  // returns true.
  template <class F>
  void eachWithHash(uint32_t hash, F&& f) const {
    for (size_t c = 0; c < chunks_.size(); ++c) {
      const Chunk& chunk = *chunks_[c];
      if (!chunk.mayHold(hash)) continue;
      const uint32_t* hashes = chunk.hashes.data();
      const size_t n = chunk.hashes.size();
      for (size_t k = 0; k < n; ++k)
        if (hashes[k] == hash && f(starts_[c] + k)) return;
    }
  }
  // The first place whose record's id is `id`, or none.
  std::optional<size_t> first(std::string_view id) const {
    std::optional<size_t> found;
    eachWithHash(hashOf(id), [&](size_t i) {
      const Record* record = (*this)[i].get();
      if (!record || !(record->*Key) || *(record->*Key) != id) return false;
      found = i;
      return true;
    });
    return found;
  }
  // Every place whose record's id equals `id` (two missing ids are equal), ascending, into
  // `out` (cleared first).
  void all(const std::optional<std::string>& id, std::vector<size_t>& out) const {
    out.clear();
    eachWithHash(hashOf(id), [&](size_t i) {
      const Record* record = (*this)[i].get();
      if (record && record->*Key == id) out.push_back(i);
      return false;
    });
  }
  // Iteration over the records, in list order.
  using const_iterator = KivChunkIterator<Chunk, Ptr>;
  const_iterator begin() const { return {&chunks_, 0}; }
  const_iterator end() const { return {&chunks_, chunks_.size()}; }

  // The same records in the same order as a list of records.
  template <class L>
  bool sameRecordsAs(const L& list) const {
    return kivSameRecords(chunks_, size_, list);
  }
  friend bool operator==(const KivChunkedList& list, const std::deque<Ptr>& other) { return list.sameRecordsAs(other); }
  friend bool operator==(const KivChunkedList& list, const std::vector<Ptr>& other) { return list.sameRecordsAs(other); }
  friend bool operator==(const KivChunkedList& a, const KivChunkedList& b) { return a.sameRecordsAs(b); }

 private:
  // The chunk holding place i, and i's offset in it.
  std::pair<size_t, size_t> locate(size_t i) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
    const auto c = static_cast<size_t>(it - starts_.begin()) - 1;
    return {c, i - starts_[c]};
  }
  // Chunk c, copied first when another list shares it.
  Chunk& own(size_t c) {
    auto& chunk = chunks_[c];
    if (chunk.use_count() > 1) chunk = std::make_shared<Chunk>(*chunk);
    return *chunk;
  }
  // Joins chunk c with its next one when both together are small.
  void mergeSmall(size_t c) {
    if (c + 1 >= chunks_.size()) return;
    if (chunks_[c]->records.size() + chunks_[c + 1]->records.size() > kChunk / 2) return;
    Chunk& into = own(c);
    const Chunk& from = *chunks_[c + 1];
    into.records.insert(into.records.end(), from.records.begin(), from.records.end());
    into.hashes.insert(into.hashes.end(), from.hashes.begin(), from.hashes.end());
    into.filter = {};
    for (uint32_t hash : into.hashes) into.mark(hash);
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(c + 1));
  }

  std::vector<std::shared_ptr<Chunk>> chunks_;
  std::vector<size_t> starts_;  // the place of each chunk's first record
  size_t size_ = 0;
};

}  // namespace kiv
