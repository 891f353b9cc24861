#pragma once
// What the chunked lists share (KivChunkedList, the participant panel's KivRosterRows): a
// forward iterator over the records of a vector of shared chunks, and the check that such a
// list holds the same records in the same order as a plain list. A chunk type has `records`, a
// vector of Value; no chunk is empty.
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace kiv {

template <class Chunk, class Value>
class KivChunkIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = const Value*;
  using reference = const Value&;
  using Chunks = std::vector<std::shared_ptr<Chunk>>;

  KivChunkIterator() = default;
  // At the first record of chunk `chunk` (chunks->size(): the end).
  KivChunkIterator(const Chunks* chunks, size_t chunk) : chunks_(chunks), chunk_(chunk) {}

  reference operator*() const { return (*chunks_)[chunk_]->records[offset_]; }
  pointer operator->() const { return &**this; }
  KivChunkIterator& operator++() {
    if (++offset_ == (*chunks_)[chunk_]->records.size()) {
      ++chunk_;
      offset_ = 0;
    }
    return *this;
  }
  KivChunkIterator operator++(int) {
    auto before = *this;
    ++*this;
    return before;
  }
  bool operator==(const KivChunkIterator& other) const { return chunk_ == other.chunk_ && offset_ == other.offset_; }

  // The chunk the iterator is in and its place there (not at the end).
  const Chunk& chunk() const { return *(*chunks_)[chunk_]; }
  size_t offset() const { return offset_; }

 private:
  const Chunks* chunks_ = nullptr;
  size_t chunk_ = 0;
  size_t offset_ = 0;
};

// Whether the chunks (holding `size` records in all) hold the records of `list`, by address, in
// its order.
template <class Chunk, class L>
bool kivSameRecords(const std::vector<std::shared_ptr<Chunk>>& chunks, size_t size, const L& list) {
  if (list.size() != size) return false;
  auto it = list.begin();
  for (const auto& chunk : chunks) {
    const auto* records = chunk->records.data();
    const size_t n = chunk->records.size();
    for (size_t k = 0; k < n; ++k, ++it)
      if (records[k].get() != it->get()) return false;
  }
  return true;
}

}  // namespace kiv
