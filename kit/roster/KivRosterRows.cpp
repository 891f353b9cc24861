/*
 * Stores the roster as shared chunks of parallel arrays and answers lookups by place, by section
 * row and by record. Writers reach a chunk through own(), which detaches it from other lists
 * first, so a change here never shows in a copy. starts_ has one entry per chunk and no chunk
 * stays empty; locate() relies on both to turn a place into a chunk and offset. Appending, erasing
 * and merging must therefore update chunks, counts, starts_ and size_ together.
 */
#include "kit/roster/KivRosterRows.h"

#include <algorithm>
#include <cstring>

namespace kiv {

// The match is exact, so "Moderator" or a missing role gives kNoSection.
uint8_t KivRosterRows::sectionOf(const std::optional<std::string>& role) {
  if (role == "moderator") return 0;
  if (role == "participant") return 1;
  return kNoSection;
}

uint32_t KivRosterRows::hashOf(std::string_view id) {
  // Eight bytes at a time, each word mixed in by a multiplication (client ids are short, and an
  // equal hash is only a candidate: ids are compared before a record counts as found).
  constexpr uint64_t kMul = 0x9e3779b97f4a7c15ull;
  // The length goes into the start value because the tail is padded with zeros: "a" and "a"
  // followed by a zero byte would otherwise hash alike.
  uint64_t h = 0x243f6a8885a308d3ull ^ (id.size() * kMul);
  const char* p = id.data();
  size_t n = id.size();
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    uint64_t word = 0;
    std::memcpy(&word, p, n);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  }
  h *= kMul;
  return static_cast<uint32_t>(h >> 32);
}

uint32_t KivRosterRows::hashOf(const std::optional<std::string>& id) {
  return id ? hashOf(std::string_view(*id)) : 0x7f4a7c15u;
}

uint32_t KivRosterRows::hashOf(const KivParticipantModelObject* record) {
  return record ? hashOf(record->clientId) : 0x2545f491u;
}

// Needs i < size_. The chunk is the one before the first start greater than i: with starts 0, 256,
// 400, place 300 gives chunk 1, offset 44, and place 256 gives chunk 1, offset 0.
std::pair<size_t, size_t> KivRosterRows::locate(size_t i) const {
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
  const auto c = static_cast<size_t>(it - starts_.begin()) - 1;
  return {c, i - starts_[c]};
}

const KivRosterRows::Record& KivRosterRows::operator[](size_t i) const {
  const auto [c, k] = locate(i);
  return chunks_[c]->records[k];
}

uint8_t KivRosterRows::sectionAt(size_t i) const {
  const auto [c, k] = locate(i);
  return chunks_[c]->sections[k];
}

size_t KivRosterRows::sectionSize(int section) const {
  if (section < 0 || section > 2) return 0;
  size_t total = 0;
  for (const auto& chunk : chunks_) total += chunk->counts[static_cast<size_t>(section)];
  return total;
}

const KivRosterRows::Record& KivRosterRows::inSection(int section, size_t row) const {
  // Static, so the reference returned for a row out of range stays valid; it refers to a null
  // record.
  static const Record none;
  if (section < 0 || section > 2) return none;
  const auto s = static_cast<size_t>(section);
  for (const auto& chunk : chunks_) {
    // With counts 3 and 5 for the section, row 4 skips the first chunk and becomes row 1, the
    // section's second record in the next chunk.
    if (row >= chunk->counts[s]) {
      row -= chunk->counts[s];
      continue;
    }
    for (size_t k = 0; k < chunk->sections.size(); ++k) {
      if (chunk->sections[k] != section) continue;
      if (row == 0) return chunk->records[k];
      --row;
    }
  }
  return none;
}

size_t KivRosterRows::rowOf(size_t i) const {
  const auto [c, k] = locate(i);
  const uint8_t section = chunks_[c]->sections[k];
  size_t row = 0;
  for (size_t before = 0; before < c; ++before) row += chunks_[before]->counts[section];
  const auto& sections = chunks_[c]->sections;
  row += static_cast<size_t>(std::count(sections.begin(), sections.begin() + static_cast<std::ptrdiff_t>(k), section));
  return row;
}

KivRosterRows::ChunkData& KivRosterRows::own(size_t c) {
  auto& chunk = chunks_[c];
  // Copies the arrays but shares the record objects. A reference taken to the chunk before this
  // call may still point at the other lists' copy.
  if (chunk.use_count() > 1) chunk = std::make_shared<ChunkData>(*chunk);
  return *chunk;
}

void KivRosterRows::shiftStarts(size_t c, std::ptrdiff_t delta) {
  for (size_t later = c + 1; later < starts_.size(); ++later)
    starts_[later] = static_cast<size_t>(static_cast<std::ptrdiff_t>(starts_[later]) + delta);
}

void KivRosterRows::push_back(Record record) {
  if (chunks_.empty() || chunks_.back()->records.size() >= kChunk) {
    auto chunk = std::make_shared<ChunkData>();
    chunk->records.reserve(kChunk);
    chunk->hashes.reserve(kChunk);
    chunk->sections.reserve(kChunk);
    chunks_.push_back(std::move(chunk));
    // size_ is still the count before this record, which is the new chunk's first place.
    starts_.push_back(size_);
  }
  ChunkData& last = own(chunks_.size() - 1);
  const uint8_t section = record ? sectionOf(record->role) : kNoSection;
  // Section and hash must be read before the record is moved into the array.
  const uint32_t hash = hashOf(record.get());
  last.hashes.push_back(hash);
  last.mark(hash);
  last.sections.push_back(section);
  last.records.push_back(std::move(record));
  ++last.counts[section];
  ++size_;
}

void KivRosterRows::erase(size_t i) {
  if (i >= size_) return;
  const auto [c, k] = locate(i);
  ChunkData& chunk = own(c);
  const auto at = static_cast<std::ptrdiff_t>(k);
  // The count is lowered while the section entry still exists to say which one.
  --chunk.counts[chunk.sections[k]];
  chunk.records.erase(chunk.records.begin() + at);
  chunk.hashes.erase(chunk.hashes.begin() + at);
  chunk.sections.erase(chunk.sections.begin() + at);
  --size_;
  shiftStarts(c, -1);
  if (chunk.records.empty()) {
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(c));
    return;
  }
  if (c > 0) mergeSmall(c - 1);
  if (c < chunks_.size()) mergeSmall(c);
}

// Joins only up to half a chunk: 70 and 58 records merge, 70 and 59 do not. Later starts stay
// right, since the total before them is unchanged.
void KivRosterRows::mergeSmall(size_t c) {
  if (c + 1 >= chunks_.size()) return;
  if (chunks_[c]->records.size() + chunks_[c + 1]->records.size() > kChunk / 2) return;
  ChunkData& into = own(c);
  const ChunkData& from = *chunks_[c + 1];
  into.records.insert(into.records.end(), from.records.begin(), from.records.end());
  into.hashes.insert(into.hashes.end(), from.hashes.begin(), from.hashes.end());
  into.sections.insert(into.sections.end(), from.sections.begin(), from.sections.end());
  for (size_t s = 0; s < 3; ++s) into.counts[s] += from.counts[s];
  // Marking afresh from the remaining hashes also drops bits left by erased records.
  into.filter = {};
  for (uint32_t hash : into.hashes) into.mark(hash);
  chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1));
  starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(c + 1));
}

void KivRosterRows::clear() {
  chunks_.clear();
  starts_.clear();
  size_ = 0;
}

std::optional<size_t> KivRosterRows::find(const KivParticipantModelObject* record) const {
  // Mostly the record is where its id's hash says; a record whose id changed since it was
  // placed is found by its address alone.
  std::optional<size_t> found;
  // Reads the record's id, so the pointer must be null or still alive. The visit cannot stop
  // early, hence the test that keeps the first match.
  eachWithHash(hashOf(record), [&](size_t i) {
    if (!found && (*this)[i].get() == record) found = i;
  });
  if (found) return found;
  size_t i = 0;
  for (const auto& r : *this) {
    if (r.get() == record) return i;
    ++i;
  }
  return std::nullopt;
}

}  // namespace kiv
