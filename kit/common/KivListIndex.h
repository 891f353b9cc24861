#pragma once
// A side index beside a list of shared records (a std::deque or std::vector of shared_ptr), kept
// in step by the list's owner, so that finding records by id, or one record by identity, does
// not read every record. The list stays the one source of truth; every answer is what reading
// the list from the front would give, and is checked against the list before it is given.
//
// The index numbers the records it is told of in list order (its own sequence numbers, which
// only grow), and keeps three arrays parallel to the list: each record's number, its address and
// the hash of its id as it was listed. A flat hash table maps an id's hash to the numbers of the
// records listed under it; a number finds its place by binary search in the first array. So a
// lookup costs one probe of the table, a binary search and a look at the record it names.
//
// Changes made to the list without the index are noticed where it looks: a change of length, or
// a record found at a place that is not the one the index saw there, makes it index the list
// again before it answers. An index made with `checkMisses` also makes sure of a miss: it
// compares the list with what it saw (addresses and ids' hashes, so a record made at a freed
// record's address with another id is told apart) and indexes again when they differ. A record
// whose id changed after it was listed is still found by identity; by id it is found once the
// list is indexed again (for an index with `checkMisses`, on the first miss).
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

template <class Record, std::optional<std::string> Record::*Key>
class KivListIndex {
 public:
  explicit KivListIndex(bool checkMisses = false) : checkMisses_(checkMisses) {}

  // Indexes the whole list afresh.
  template <class L>
  void rebuild(const L& list) {
    startRebuild(list.size());
    // Records lie anywhere in memory: each is asked for a few records ahead of its turn, so
    // that the reads of a long list overlap instead of waiting one after another.
    constexpr size_t kAhead = 8;
    auto ahead = list.begin();
    for (size_t k = 0; k < kAhead && ahead != list.end(); ++k) ++ahead;
    for (const auto& record : list) {
      if (ahead != list.end()) {
        if (const Record* later = ahead->get()) __builtin_prefetch(&(later->*Key));
        ++ahead;
      }
      add(record, /*intoTable=*/false);
    }
    finishRebuild();
  }
  // The same in steps, for a list that is being filled from the front by its owner: forgets
  // everything (room for about `expected` records), then takes each record as it is pushed at
  // the end of the list, and makes its table once the list is complete. Until finishRebuild the
  // index answers nothing.
  void startRebuild(size_t expected) {
    seqs_.clear();
    addresses_.clear();
    hashes_.clear();
    next_ = 0;
    table_.clear(0);
    seqs_.reserve(expected);
    addresses_.reserve(expected);
    hashes_.reserve(expected);
  }
  template <class P>
  void pushedInRebuild(const P& record) {
    add(record, /*intoTable=*/false);
  }
  void finishRebuild() {
    table_.clear(count());
    fillTable();
  }
  // Indexes the list by taking `other`'s entries when it indexes exactly this list (the same
  // records at the same places), which copies its arrays instead of reading every record; else
  // indexes the list afresh. Keeps this index's own way with misses.
  template <class L>
  void rebuildLike(const L& list, const KivListIndex& other) {
    if (other.count() != list.size() || !std::equal(list.begin(), list.end(), other.addresses_.begin(),
                                                    [](const auto& r, const Record* seen) { return r.get() == seen; })) {
      rebuild(list);
      return;
    }
    const bool checkMisses = checkMisses_;
    *this = other;
    checkMisses_ = checkMisses;
  }
  // After records were pushed at the end of the list.
  template <class L>
  void appended(const L& list) {
    if (list.size() < count() || list.size() - count() > kLastSeq - next_) {
      rebuild(list);
      return;
    }
    if (count() == 0) table_.clear(list.size());
    for (size_t i = count(); i < list.size(); ++i) add(list[i]);
  }
  // After the record at `position` was erased from the list.
  template <class L>
  void erased(const L& list, size_t position) {
    if (list.size() + 1 != count() || position >= count()) {
      rebuild(list);
      return;
    }
    if (addresses_[position]) table_.erase(hashes_[position], seqs_[position]);
    seqs_.erase(position);
    addresses_.erase(position);
    hashes_.erase(position);
  }

  // The first position whose record's id equals `id` (two missing ids are equal; a null record
  // matches nothing), or none.
  template <class L>
  std::optional<size_t> first(const L& list, const std::optional<std::string>& id) {
    return firstWhere(list, hashOf(id), [&](const Record& r) { return r.*Key == id; });
  }
  // The same for a present id, without making an optional of it.
  template <class L>
  std::optional<size_t> first(const L& list, std::string_view id) {
    return firstWhere(list, hashOf(id), [&](const Record& r) { return r.*Key && *(r.*Key) == id; });
  }
  template <class L>
  std::optional<size_t> first(const L& list, const std::string& id) {
    return first(list, std::string_view(id));
  }
  // Every such position, ascending, into `out` (cleared first).
  template <class L>
  void all(const L& list, const std::optional<std::string>& id, std::vector<size_t>& out) {
    const Hash hash = hashOf(id);
    for (int attempt = 0; attempt < 2; ++attempt) {
      out.clear();
      sync(list);
      const bool current = eachListed(list, hash, [&](size_t i) {
        if ((*list[i]).*Key == id) out.push_back(i);
        return false;
      });
      if (!current) continue;
      if (out.empty() && attempt == 0 && missNeedsRebuild(list)) continue;
      std::sort(out.begin(), out.end());
      return;
    }
  }
  // The position of that record object, or none.
  template <class L>
  std::optional<size_t> position(const L& list, const Record* record) {
    if (!record) return std::nullopt;
    sync(list);
    std::optional<size_t> found;
    eachListed(list, hashOf(record->*Key), [&](size_t i) {
      if (list[i].get() != record) return false;
      found = i;
      return true;
    });
    if (found) return found;
    // Its id changed since it was listed, or the list was changed without the index.
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.get() == record; });
    if (it == list.end()) return std::nullopt;
    return static_cast<size_t>(it - list.begin());
  }
  // The position of `record` when it is listed and no other listed record has an id with its
  // id's hash; none when that cannot be told without reading more of the list (then use `all`).
  template <class L>
  std::optional<size_t> onlyMatch(const L& list, const Record* record) {
    if (!record) return std::nullopt;
    sync(list);
    const Hash hash = hashOf(record->*Key);
    std::optional<size_t> found;
    size_t candidates = 0;
    table_.each(hash, [&](Seq seq) {
      if (++candidates > 1) return true;
      const size_t i = placeOf(seq);
      if (seen(list, i) && list[i].get() == record && hashes_[i] == hash) found = i;
      return false;
    });
    if (candidates != 1) return std::nullopt;
    return found;
  }
  // False when no listed record has that id (as far as the index can tell without reading the
  // list: see `checkMisses`); true when one may.
  template <class L>
  bool mayHave(const L& list, const std::optional<std::string>& id) {
    sync(list);
    bool any = false;
    table_.each(hashOf(id), [&](Seq) {
      any = true;
      return true;
    });
    return any;
  }

 private:
  // Ids' hashes and sequence numbers are 32 bits wide, which halves what a long list's index
  // reads and writes; numbering starts again from 0 whenever the list is indexed afresh.
  using Hash = uint32_t;
  using Seq = uint32_t;
  static constexpr Hash kMissing = 0x9e3779b9u;  // the hash of a missing id
  static constexpr Hash kNoRecord = 0x7f4a7c15u;
  static constexpr Seq kLastSeq = UINT32_MAX - 1;  // UINT32_MAX marks an empty slot

  static Hash hashOf(std::string_view id) {
    const uint64_t h = std::hash<std::string_view>{}(id);
    return static_cast<Hash>(h ^ (h >> 32));
  }
  static Hash hashOf(const std::optional<std::string>& id) { return id ? hashOf(std::string_view(*id)) : kMissing; }

  // A packed array that erases by moving its shorter side: an erasure near the front moves the
  // few entries before it (lists mostly lose their oldest entries), one near the end the few
  // after it.
  template <class T>
  class Packed {
   public:
    size_t size() const { return items_.size() - front_; }
    const T& operator[](size_t i) const { return items_[front_ + i]; }
    const T* begin() const { return items_.data() + front_; }
    const T* end() const { return items_.data() + items_.size(); }
    void push_back(T value) { items_.push_back(value); }
    void reserve(size_t n) { items_.reserve(n); }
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

  // Open addressing with linear probing: one slot per listed record (records sharing an id, or
  // an id's hash, take neighbouring slots), erased by shifting the slots after it back, so that
  // no tombstones build up. At most half full.
  class Table {
   public:
    void clear(size_t expected) {
      size_t capacity = 16;
      while (capacity < expected * 2) capacity *= 2;
      slots_.assign(capacity, Slot{});
      mask_ = capacity - 1;
      size_ = 0;
    }
    // log2 of the number of slots, and the slot a hash belongs in.
    unsigned slotBits() const { return static_cast<unsigned>(std::countr_zero(slots_.size())); }
    size_t home(Hash hash) const { return hash & mask_; }
    void insert(Hash hash, Seq seq) {
      if ((size_ + 1) * 2 > slots_.size()) grow();
      size_t i = hash & mask_;
      while (slots_[i].seq != kEmpty) i = (i + 1) & mask_;
      slots_[i] = {hash, seq};
      ++size_;
    }
    void erase(Hash hash, Seq seq) {
      if (slots_.empty()) return;
      size_t i = hash & mask_;
      while (slots_[i].seq != kEmpty && !(slots_[i].seq == seq && slots_[i].hash == hash)) i = (i + 1) & mask_;
      if (slots_[i].seq == kEmpty) return;
      for (size_t j = (i + 1) & mask_; slots_[j].seq != kEmpty; j = (j + 1) & mask_) {
        const size_t home = slots_[j].hash & mask_;
        // The slot at j may move back to i unless its home lies after i, up to j (cyclically).
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays) continue;
        slots_[i] = slots_[j];
        i = j;
      }
      slots_[i] = Slot{};
      --size_;
    }
    // Calls `f(seq)` for each slot with that hash, in no particular order, until it returns true.
    template <class F>
    void each(Hash hash, F&& f) const {
      if (slots_.empty()) return;
      for (size_t i = hash & mask_; slots_[i].seq != kEmpty; i = (i + 1) & mask_)
        if (slots_[i].hash == hash && f(slots_[i].seq)) return;
    }

   private:
    static constexpr Seq kEmpty = UINT32_MAX;  // no record is given this number
    struct Slot {
      Hash hash = 0;
      Seq seq = kEmpty;
    };
    void grow() {
      std::vector<Slot> old = std::move(slots_);
      clear(std::max<size_t>(16, old.size()));
      for (const Slot& s : old)
        if (s.seq != kEmpty) insert(s.hash, s.seq);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;
  };

  size_t count() const { return seqs_.size(); }
  template <class L>
  void sync(const L& list) {
    if (list.size() != count()) rebuild(list);
  }
  template <class P>
  void add(const P& record, bool intoTable = true) {
    const Seq seq = next_++;
    const Hash hash = record ? hashOf((*record).*Key) : kNoRecord;
    seqs_.push_back(seq);
    addresses_.push_back(record.get());
    hashes_.push_back(hash);
    if (record && intoTable) table_.insert(hash, seq);
  }
  // Puts every listed record into the emptied table. A long list's records go in grouped by the
  // part of the table their slots are in, so that the writes stay in a few cache lines at a time
  // instead of landing anywhere in a table larger than the caches (about three times faster for
  // 50 000 records).
  void fillTable() {
    const size_t n = count();
    const Hash* hashes = hashes_.begin();
    const Seq* seqs = seqs_.begin();
    const Record* const* addresses = addresses_.begin();
    if (n < 4096) {
      for (size_t i = 0; i < n; ++i)
        if (addresses[i]) table_.insert(hashes[i], seqs[i]);
      return;
    }
    constexpr size_t kGroups = 1024;
    const unsigned shift = table_.slotBits() > 10 ? table_.slotBits() - 10 : 0;
    auto groupOf = [&](size_t i) { return static_cast<size_t>(table_.home(hashes[i]) >> shift); };
    std::vector<uint32_t> start(kGroups + 1, 0);
    for (size_t i = 0; i < n; ++i)
      if (addresses[i]) ++start[groupOf(i) + 1];
    for (size_t g = 0; g < kGroups; ++g) start[g + 1] += start[g];
    std::vector<uint32_t> order(start[kGroups]);
    for (size_t i = 0; i < n; ++i)
      if (addresses[i]) order[start[groupOf(i)]++] = static_cast<uint32_t>(i);
    for (uint32_t i : order) table_.insert(hashes[i], seqs[i]);
  }
  // The place of a number the table holds (every number in the table is listed in seqs_).
  size_t placeOf(Seq seq) const {
    return static_cast<size_t>(std::lower_bound(seqs_.begin(), seqs_.end(), seq) - seqs_.begin());
  }
  // Whether the list holds at place i the record the index saw there.
  template <class L>
  bool seen(const L& list, size_t i) const {
    return i < list.size() && i < count() && list[i].get() == addresses_[i];
  }
  // Whether the list holds exactly the records the index saw, with the ids they had.
  template <class L>
  bool unchanged(const L& list) const {
    if (list.size() != count()) return false;
    for (size_t i = 0; i < count(); ++i) {
      const auto& record = list[i];
      if (record.get() != addresses_[i]) return false;
      if (record && hashOf((*record).*Key) != hashes_[i]) return false;
    }
    return true;
  }
  // For an index that checks its misses: whether the list differs from what the index saw, in
  // which case it has been indexed again.
  template <class L>
  bool missNeedsRebuild(const L& list) {
    if (!checkMisses_ || unchanged(list)) return false;
    rebuild(list);
    return true;
  }

  // Calls `f(i)` for each place whose record was listed under `hash` (in no particular order)
  // until it returns true, each place first checked to hold the record the index saw there.
  // False, with the list indexed again, when one did not.
  template <class L, class F>
  bool eachListed(const L& list, Hash hash, F&& f) {
    bool stale = false;
    table_.each(hash, [&](Seq seq) {
      const size_t i = placeOf(seq);
      if (!seen(list, i)) {
        stale = true;
        return true;
      }
      return f(i);
    });
    if (stale) rebuild(list);
    return !stale;
  }

  template <class L, class Matches>
  std::optional<size_t> firstWhere(const L& list, Hash hash, Matches&& matches) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      sync(list);
      std::optional<size_t> found;
      const bool current = eachListed(list, hash, [&](size_t i) {
        if ((!found || i < *found) && matches(*list[i])) found = i;
        return false;
      });
      if (!current) continue;
      if (found) return found;
      if (attempt == 0 && missNeedsRebuild(list)) continue;
      return std::nullopt;
    }
    return std::nullopt;
  }

  // Parallel to the list.
  Packed<Seq> seqs_;  // increasing
  Packed<const Record*> addresses_;
  Packed<Hash> hashes_;  // of the ids the records had when listed
  Table table_;
  Seq next_ = 0;
  bool checkMisses_ = false;
};

}  // namespace kiv
