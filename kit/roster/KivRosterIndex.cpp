/*
 * Gives every list slot an ever-growing arrival number and maps each client id to the numbers of
 * its records, so an erase never has to renumber what follows. A lookup goes from id to its first
 * number, then by binary search in arrivals_ to a position. The roster's writers change the list
 * first and then call appended or erased, which patch the index or rebuild it when the sizes do
 * not fit. find checks a hit against the list itself before returning it.
 */
#include "kit/roster/KivRosterIndex.h"

#include <algorithm>

#include "kit/settings/KivParticipantModelObject.h"

namespace kiv {

namespace {

constexpr uint64_t kNoRecord = UINT64_MAX;  // no record is made with this number

uint64_t identityOf(const KivRosterIndex::Record& record) {
  return record ? KivRecordOrder::of(*record) : kNoRecord;
}

}  // namespace

void KivRosterIndex::add(const Record& record, uint64_t arrival) {
  // A null record or one without an id still takes a slot in arrivals_ and seen_, which keeps both
  // parallel to the list; it just gets no entry here.
  if (!record || !record->clientId) return;
  auto [it, inserted] = byClient_.try_emplace(*record->clientId);
  if (inserted) {
    it->second.first = arrival;
  } else {
    it->second.later.push_back(arrival);
  }
}

bool KivRosterIndex::unchanged(const List& list) const {
  if (list.size() != seen_.size()) return false;
  bool same = true;
  auto seen = seen_.begin();
  for (const auto& record : list) same &= identityOf(record) == *seen++;
  return same;
}

void KivRosterIndex::rebuild(const List& list) {
  arrivals_.clear();
  seen_.clear();
  byClient_.clear();
  byClient_.reserve(list.size());
  for (const auto& record : list) {
    arrivals_.push_back(next_);
    seen_.push_back(identityOf(record));
    // next_ is not reset by a rebuild, so numbers keep increasing and arrivals_ stays sorted for
    // the binary search.
    add(record, next_++);
  }
}

void KivRosterIndex::appended(const List& list) {
  if (list.size() < arrivals_.size() || seen_.size() != arrivals_.size()) {
    rebuild(list);
    return;
  }
  if (arrivals_.empty()) byClient_.reserve(list.size());
  for (size_t i = arrivals_.size(); i < list.size(); ++i) {
    arrivals_.push_back(next_);
    seen_.push_back(identityOf(list[i]));
    add(list[i], next_++);
  }
}

void KivRosterIndex::erased(const List& list, size_t position, const Record& removed) {
  // The list has already lost the record, so it must be exactly one shorter than arrivals_.
  if (list.size() + 1 != arrivals_.size() || position >= arrivals_.size() || !removed || !removed->clientId) {
    rebuild(list);
    return;
  }
  const uint64_t gone = arrivals_[position];
  arrivals_.erase(position);
  seen_.erase(position);
  auto it = byClient_.find(*removed->clientId);
  if (it == byClient_.end()) {
    rebuild(list);
    return;
  }
  Entry& entry = it->second;
  if (entry.first == gone) {
    if (entry.later.empty()) {
      byClient_.erase(it);
    } else {
      // The next duplicate becomes the first: numbers 3, 7, 9 with 3 erased leave first 7 and
      // later {9}.
      entry.first = entry.later.front();
      entry.later.erase(entry.later.begin());
    }
  } else if (auto at = std::find(entry.later.begin(), entry.later.end(), gone); at != entry.later.end()) {
    entry.later.erase(at);
  } else {
    rebuild(list);
  }
}

std::optional<size_t> KivRosterIndex::lookup(const std::string& clientId) const {
  auto it = byClient_.find(clientId);
  if (it == byClient_.end()) return std::nullopt;
  const uint64_t arrival = it->second.first;
  // With arrivals_ {0, 2, 5}, an id whose first number is 5 is at position 2.
  auto at = std::lower_bound(arrivals_.begin(), arrivals_.end(), arrival);
  if (at == arrivals_.end() || *at != arrival) return std::nullopt;
  return static_cast<size_t>(at - arrivals_.begin());
}

bool KivRosterIndex::holds(const List& list, size_t position, const std::string& clientId) const {
  return position < list.size() && position < seen_.size() && list[position] &&
         KivRecordOrder::of(*list[position]) == seen_[position] && list[position]->clientId == clientId;
}

std::optional<size_t> KivRosterIndex::find(const List& list, const std::string& clientId) {
  if (list.size() != seen_.size()) rebuild(list);
  // A hit costs the lookup and a look at the one record it names.
  if (auto at = lookup(clientId); at && holds(list, *at, clientId)) return at;
  // A miss, or a record no longer where the index put it: the list may have been changed
  // without the index. A miss on a list that still holds what the index saw stands.
  if (unchanged(list) && !lookup(clientId)) return std::nullopt;
  rebuild(list);
  auto at = lookup(clientId);
  if (at && holds(list, *at, clientId)) return at;
  return std::nullopt;
}

}  // namespace kiv
