#pragma once
// The participant panel's rows: roster records in list order, each with the section it is shown
// in (0 "moderator", 1 "participant", none for any other role) and a hash of its client id, both
// as they were when the record was placed.
//
// The records are kept in chunks of up to kChunk that copies of the list share: a copy takes one
// reference per chunk, not one per record, and a change first gives the chunk it touches a copy
// of its own when another list shares it. So the call view keeps one list in step with its
// roster, and every panel it opens starts from a copy of that list, however long the roster is.
// Each chunk counts its records per section, so the row of a record in its section and the
// record at a row are found by walking the chunks' counts, not the records.
//
// Main thread only (the chunks' reference counts tell whether a chunk is shared).
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/common/KivChunkIterator.h"
#include "kit/settings/KivParticipantModelObject.h"

namespace kiv {

class KivRosterRows {
 public:
  using Record = std::shared_ptr<KivParticipantModelObject>;
  static constexpr uint8_t kNoSection = 2;
  static constexpr size_t kChunk = 256;

  // Section of a role: 0 for "moderator", 1 for "participant", kNoSection for anything else.
  static uint8_t sectionOf(const std::optional<std::string>& role);
  // The hash a client id is placed under (a missing id and a null record have their own).
  static uint32_t hashOf(std::string_view id);
  static uint32_t hashOf(const std::optional<std::string>& id);
  static uint32_t hashOf(const KivParticipantModelObject* record);

  // One chunk: parallel arrays, the count per section, and one bit per id hash (its low 11
  // bits) of every record placed in it since it was made, so that a search by hash skips the
  // chunks that cannot hold it (a bit of a record that left stays set: it only costs a look).
  struct ChunkData {
    static constexpr uint32_t kFilterBits = 2048;
    std::vector<Record> records;
    std::vector<uint32_t> hashes;
    std::vector<uint8_t> sections;
    std::array<uint32_t, 3> counts{};
    std::array<uint64_t, kFilterBits / 64> filter{};
    void mark(uint32_t hash) { filter[(hash % kFilterBits) / 64] |= uint64_t{1} << (hash % 64); }
    bool mayHold(uint32_t hash) const { return (filter[(hash % kFilterBits) / 64] >> (hash % 64)) & 1; }
  };

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Record& operator[](size_t i) const;
  uint8_t sectionAt(size_t i) const;
  // Records placed in a section.
  size_t sectionSize(int section) const;
  // The record at `row` of `section` (row < sectionSize(section)).
  const Record& inSection(int section, size_t row) const;
  // The row within its section of the record at `i`.
  size_t rowOf(size_t i) const;

  // Places `record` at the end by its role and id as they are now.
  void push_back(Record record);
  void erase(size_t i);
  void clear();
  // The records of `list` (a deque or vector of records), placed afresh.
  template <class L>
  void assign(const L& list) {
    clear();
    for (const auto& record : list) push_back(record);
  }
  // Makes this list hold exactly the records of `list`, each placed by its role and id as they
  // are now. When it holds the same records in the same places already, only the entries whose
  // role or id changed are placed again; otherwise the list is placed afresh.
  template <class L>
  void reconcile(const L& list);
  // Makes this list hold exactly the records of `list`, reading no record that it holds in the
  // same place already (those keep the role and id they were placed by); placed afresh when the
  // records differ. One pass over the two lists' pointers.
  template <class L>
  void follow(const L& list) {
    if (!sameRecordsAs(list)) assign(list);
  }

  // The first place of that record object, or none.
  std::optional<size_t> find(const KivParticipantModelObject* record) const;
  // Calls f(i) for each place whose record was placed with that id hash, in list order.
  template <class F>
  void eachWithHash(uint32_t hash, F&& f) const {
    size_t base = 0;
    for (const auto& chunk : chunks_) {
      const size_t n = chunk->hashes.size();
      if (chunk->mayHold(hash)) {
        const uint32_t* hashes = chunk->hashes.data();
        for (size_t k = 0; k < n; ++k)
          if (hashes[k] == hash) f(base + k);
      }
      base += n;
    }
  }

  // Iteration over the records, in list order.
  using const_iterator = KivChunkIterator<ChunkData, Record>;
  const_iterator begin() const { return {&chunks_, 0}; }
  const_iterator end() const { return {&chunks_, chunks_.size()}; }

  // The same records in the same order as a list of records.
  template <class L>
  bool sameRecordsAs(const L& list) const {
    return kivSameRecords(chunks_, size_, list);
  }

  // A section's records as a list: read-only, in list order.
  class Section {
   public:
    // A section that does not exist (not 0 or 1) is empty.
    Section(const KivRosterRows& rows, int section) : rows_(&rows), section_(section == 0 || section == 1 ? section : -1) {}
    size_t size() const { return rows_->sectionSize(section_); }
    bool empty() const { return size() == 0; }
    const Record& operator[](size_t row) const { return rows_->inSection(section_, row); }
    const Record& front() const { return (*this)[0]; }
    const Record& back() const { return (*this)[size() - 1]; }

    class const_iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Record;
      using difference_type = std::ptrdiff_t;
      using pointer = const Record*;
      using reference = const Record&;
      const_iterator() = default;
      reference operator*() const { return *at_; }
      pointer operator->() const { return &*at_; }
      const_iterator& operator++() {
        ++at_;
        ++row_;
        skip();
        return *this;
      }
      // Rows between two places of the same section.
      difference_type operator-(const const_iterator& other) const {
        return static_cast<difference_type>(row_) - static_cast<difference_type>(other.row_);
      }
      const_iterator operator++(int) {
        auto before = *this;
        ++*this;
        return before;
      }
      bool operator==(const const_iterator& other) const { return at_ == other.at_; }

     private:
      friend class Section;
      const_iterator(const KivRosterRows* rows, int section, KivRosterRows::const_iterator at, size_t row)
          : rows_(rows), section_(section), at_(at), row_(row) {
        skip();
      }
      void skip() {
        while (at_ != rows_->end() && at_.chunk().sections[at_.offset()] != section_) ++at_;
      }
      const KivRosterRows* rows_ = nullptr;
      int section_ = 0;
      KivRosterRows::const_iterator at_;
      size_t row_ = 0;  // the row at_ is at
    };
    const_iterator begin() const { return {rows_, section_, rows_->begin(), 0}; }
    const_iterator end() const { return {rows_, section_, rows_->end(), size()}; }

   private:
    const KivRosterRows* rows_;
    int section_;
  };
  Section section(int section) const { return {*this, section}; }

 private:
  // The chunk holding place i, and i's offset in it.
  std::pair<size_t, size_t> locate(size_t i) const;
  // Chunk c, copied first when another list shares it.
  ChunkData& own(size_t c);
  // Chunk starts after chunk c changed its length by `delta`.
  void shiftStarts(size_t c, std::ptrdiff_t delta);
  // Joins chunk c with its next one when both together are small.
  void mergeSmall(size_t c);

  std::vector<std::shared_ptr<ChunkData>> chunks_;
  std::vector<size_t> starts_;  // the place of each chunk's first record
  size_t size_ = 0;
};

// A list of rows equals a list of records holding the same records in the same order.
inline bool operator==(const KivRosterRows& rows, const std::deque<KivRosterRows::Record>& list) {
  return rows.sameRecordsAs(list);
}
inline bool operator==(const KivRosterRows& rows, const std::vector<KivRosterRows::Record>& list) {
  return rows.sameRecordsAs(list);
}

template <class L>
void KivRosterRows::reconcile(const L& list) {
  if (!sameRecordsAs(list)) {
    assign(list);
    return;
  }
  // The same records: read each one's role and id (a few records ahead of their turn, as they
  // lie anywhere in memory) and place again only those that changed.
  constexpr size_t kAhead = 16;
  for (size_t c = 0; c < chunks_.size(); ++c) {
    const ChunkData* chunk = chunks_[c].get();
    const size_t n = chunk->records.size();
    for (size_t k = 0; k < n; ++k) {
      if (k + kAhead < n) {
        if (const auto* later = chunk->records[k + kAhead].get()) {
          __builtin_prefetch(&later->clientId);
          __builtin_prefetch(&later->role);
        }
      }
      const auto* record = chunk->records[k].get();
      const uint8_t section = record ? sectionOf(record->role) : kNoSection;
      const uint32_t hash = hashOf(record);
      if (section == chunk->sections[k] && hash == chunk->hashes[k]) continue;
      ChunkData& mine = own(c);
      --mine.counts[mine.sections[k]];
      ++mine.counts[section];
      mine.sections[k] = section;
      mine.hashes[k] = hash;
      mine.mark(hash);
      chunk = &mine;
    }
  }
}

}  // namespace kiv
