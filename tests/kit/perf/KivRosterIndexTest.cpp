// The list index as the call view's roster uses it (misses made sure of) answers what a scan from
// the front of the list would, through joins, duplicates, departures and changes made to the list
// behind its back.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <deque>

#include "kit/common/KivListIndex.h"
#include "kit/settings/KivParticipantModelObject.h"

namespace kiv {
namespace {

using Record = std::shared_ptr<KivParticipantModelObject>;
using List = std::deque<Record>;

// The roster's index: a present client id is looked for; a miss reads the list again when it
// differs from what the index saw.
struct KivRosterIndex {
  KivListIndex<KivParticipantModelObject, &KivParticipantModelObject::clientId> index{/*checkMisses=*/true};
  std::optional<size_t> find(const List& list, const std::string& id) { return index.first(list, std::string_view(id)); }
  void appended(const List& list) { index.appended(list); }
  void erased(const List& list, size_t position, const Record&) { index.erased(list, position); }
};

Record record(std::optional<std::string> id) {
  auto r = KivParticipantModelObject::create();
  r->clientId = std::move(id);
  return r;
}

std::optional<size_t> scan(const List& list, const std::string& id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Record& r) { return r && r->clientId == id; });
  if (it == list.end()) return std::nullopt;
  return static_cast<size_t>(it - list.begin());
}

TEST(KivRosterIndexTest, FindsTheFirstOfTwinsAndThenTheSecond) {
  KivRosterIndex index;
  List list{record("a"), record("b"), record("a"), record(std::nullopt), record("")};
  index.appended(list);
  EXPECT_EQ(index.find(list, "a"), 0u);
  EXPECT_EQ(index.find(list, ""), 4u) << "an empty id is an id";
  EXPECT_EQ(index.find(list, "zz"), std::nullopt);

  const Record first = list[0];
  list.erase(list.begin());
  index.erased(list, 0, first);
  EXPECT_EQ(index.find(list, "a"), 1u);
  EXPECT_EQ(index.find(list, "b"), 0u);
}

TEST(KivRosterIndexTest, ListChangesMadeWithoutItAreReadAgain) {
  KivRosterIndex index;
  List list{record("a"), record("b")};
  index.appended(list);
  list.insert(list.begin(), record("c"));  // not told
  EXPECT_EQ(index.find(list, "b"), 2u);
  list[2] = record("d");  // same length, another record where "b" was
  EXPECT_EQ(index.find(list, "b"), std::nullopt);
  EXPECT_EQ(index.find(list, "d"), 2u);
  list = {record("x"), record("y"), record("x")};
  index.appended(list);
  EXPECT_EQ(index.find(list, "x"), 0u);
  std::swap(list[0], list[2]);  // the other "x" comes first now: same ids in the same places
  EXPECT_EQ(index.find(list, "x"), 0u);
  const Record front = list[0];
  list.erase(list.begin());
  index.erased(list, 0, front);
  EXPECT_EQ(index.find(list, "x"), 1u);
  list.clear();
  EXPECT_EQ(index.find(list, "d"), std::nullopt);
}

// A host replaces a record twice between two questions, and the second newcomer is made where
// the record the index saw used to live (an allocator hands a freed block to the next request of
// its size): the index must not take the newcomer for the record it saw there.
TEST(KivRosterIndexTest, ARecordMadeAtAFreedRecordsAddressIsNotTakenForIt) {
  KivRosterIndex index;
  List list{record("me"), record("a")};
  index.appended(list);
  ASSERT_EQ(index.find(list, "a"), 1u);

  const void* addressOfA = list[1].get();
  list[1] = record("e");  // the record of "a" is freed here
  List made;
  Record atTheSameAddress;
  for (int i = 0; i < 64 && !atTheSameAddress; ++i) {
    Record r = record("");
    (r.get() == addressOfA ? atTheSameAddress : made.emplace_back()) = std::move(r);
  }
  if (!atTheSameAddress) {
    GTEST_SKIP() << "this allocator does not hand out a freed record's address again (AddressSanitizer "
                    "holds freed blocks back); the optimised build without sanitizers runs this case";
  }
  list[1] = atTheSameAddress;
  EXPECT_EQ(index.find(list, ""), 1u);
  EXPECT_EQ(index.find(list, "a"), std::nullopt);
  EXPECT_EQ(index.find(list, "e"), std::nullopt);
}

// Random joins (with repeated ids) and departures from anywhere, checked after every step.
TEST(KivRosterIndexTest, AgreesWithAScanOverRandomHistories) {
  for (unsigned seed = 1; seed <= 5; ++seed) {
    std::mt19937 random(seed);
    KivRosterIndex index;
    List list;
    for (int step = 0; step < 2000; ++step) {
      const std::string id = "c" + std::to_string(random() % 60);
      if (list.empty() || random() % 3 != 0) {
        list.push_back(record(id));
        index.appended(list);
      } else if (auto at = index.find(list, id)) {
        ASSERT_EQ(at, scan(list, id)) << "seed " << seed << " step " << step;
        const Record removed = list[*at];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*at));
        index.erased(list, *at, removed);
      }
      const std::string probe = "c" + std::to_string(random() % 60);
      ASSERT_EQ(index.find(list, probe), scan(list, probe)) << "seed " << seed << " step " << step;
    }
  }
}

}  // namespace
}  // namespace kiv
