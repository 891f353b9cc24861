// The side index of the panels' lists answers what reading the list would: the first and every
// record with an id (two missing ids are equal, a null record matches nothing) and the place of
// one record object, through appends, erasures and changes of length made without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kit/common/KivListIndex.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "kit/settings/KivRequestModel.h"

namespace kiv {
namespace {

using Participants = KivListIndex<KivParticipantModelObject, &KivParticipantModelObject::clientId>;
using Requests = KivListIndex<KivRequestModel, &KivRequestModel::clientID>;
using Record = std::shared_ptr<KivParticipantModelObject>;
using List = std::vector<Record>;

Record record(std::optional<std::string> id) {
  auto r = KivParticipantModelObject::create();
  r->clientId = std::move(id);
  return r;
}

std::vector<size_t> scanAll(const List& list, const std::optional<std::string>& id) {
  std::vector<size_t> out;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] && list[i]->clientId == id) out.push_back(i);
  return out;
}

std::optional<size_t> scanFirst(const List& list, const std::optional<std::string>& id) {
  auto all = scanAll(list, id);
  if (all.empty()) return std::nullopt;
  return all.front();
}

TEST(KivListIndexTest, MissingIdsMatchEachOtherAndNullRecordsMatchNothing) {
  Participants index;
  List list{record("a"), nullptr, record(std::nullopt), record("a"), record(std::nullopt), record("")};
  index.rebuild(list);
  std::vector<size_t> out;
  index.all(list, std::nullopt, out);
  EXPECT_EQ(out, (std::vector<size_t>{2, 4}));
  index.all(list, std::string("a"), out);
  EXPECT_EQ(out, (std::vector<size_t>{0, 3}));
  EXPECT_EQ(index.first(list, std::string("")), 5u) << "an empty id is an id";
  EXPECT_EQ(index.position(list, nullptr), std::nullopt);
  EXPECT_EQ(index.position(list, list[3].get()), 3u);
}

// Records out of creation order (made by someone else) and records whose id changed after they
// were listed are still found by identity.
TEST(KivListIndexTest, FindsRecordsOutOfCreationOrderAndAfterTheirIdChanged) {
  auto early = record("e"), late = record("l");
  List list{late, early};
  Participants index;
  index.rebuild(list);
  EXPECT_EQ(index.position(list, early.get()), 1u);
  EXPECT_EQ(index.position(list, late.get()), 0u);
  early->clientId = "renamed";
  EXPECT_EQ(index.position(list, early.get()), 1u);
  EXPECT_EQ(index.position(list, record("e").get()), std::nullopt);
}

TEST(KivListIndexTest, AListThatChangedLengthWithoutItIsReadAgain) {
  Requests index;
  std::vector<std::shared_ptr<KivRequestModel>> list;
  for (const char* id : {"a", "b", "a"}) {
    list.push_back(KivRequestModel::create());
    list.back()->clientID = id;
  }
  index.rebuild(list);
  list.erase(list.begin());  // not told
  EXPECT_EQ(index.first(list, std::string("a")), 1u);
  list.insert(list.begin(), KivRequestModel::create());  // not told; no id
  list.front()->clientID = "a";
  EXPECT_EQ(index.first(list, std::string("a")), 0u);
  EXPECT_EQ(index.first(list, std::string("zz")), std::nullopt);
}

// Random appends (repeated and missing ids, now and then a record made earlier) and erasures
// from anywhere, checked against a scan after every step.
TEST(KivListIndexTest, AgreesWithAScanOverRandomHistories) {
  size_t alone = 0;
  for (unsigned seed = 1; seed <= 5; ++seed) {
    std::mt19937 random(seed);
    auto someId = [&]() -> std::optional<std::string> {
      if (random() % 10 == 0) return std::nullopt;
      return "c" + std::to_string(random() % 40);
    };
    std::vector<Record> spare;  // made now, listed later: out of creation order
    for (int i = 0; i < 20; ++i) spare.push_back(record(someId()));
    Participants index;
    List list;
    std::vector<size_t> out;
    for (int step = 0; step < 1500; ++step) {
      if (list.empty() || random() % 3 != 0) {
        if (!spare.empty() && random() % 50 == 0) {
          list.push_back(spare.back());
          spare.pop_back();
        } else {
          list.push_back(random() % 100 == 0 ? nullptr : record(someId()));
        }
        index.appended(list);
      } else {
        const size_t at = random() % 2 ? 0 : random() % list.size();  // often the oldest
        const Record gone = list[at];
        ASSERT_EQ(index.position(list, gone.get()), gone ? std::optional<size_t>(at) : std::nullopt)
            << "seed " << seed << " step " << step;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        index.erased(list, at);
      }
      const auto probe = someId();
      ASSERT_EQ(index.first(list, probe), scanFirst(list, probe)) << "seed " << seed << " step " << step;
      index.all(list, probe, out);
      ASSERT_EQ(out, scanAll(list, probe)) << "seed " << seed << " step " << step;
      if (!index.mayHave(list, probe)) {
        ASSERT_TRUE(out.empty()) << "seed " << seed << " step " << step;
      }
      // A record said to be alone under its id is.
      if (!list.empty()) {
        const Record& some = list[random() % list.size()];
        if (auto only = index.onlyMatch(list, some.get()); only && some) {
          ASSERT_EQ(scanAll(list, some->clientId), std::vector<size_t>{*only}) << "seed " << seed << " step " << step;
          ++alone;
        }
      }
    }
  }
  EXPECT_GT(alone, 50u) << "the index said so often enough to be checked";
}

// The index as the roster uses it (misses made sure of), against a scan, while the list is also
// changed without it: records inserted and erased anywhere, and records replaced in place by one
// with an id listed nowhere else (the same length, so only a look at that place or a miss can
// tell). Told and untold changes interleave, so the index is often out of step when asked.
TEST(KivListIndexTest, AgreesWithAScanWhileTheListIsChangedBehindItsBack) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    Participants index(/*checkMisses=*/true);
    List list;
    std::vector<size_t> out;
    int fresh = 0;
    auto someId = [&]() -> std::optional<std::string> {
      if (random() % 12 == 0) return std::nullopt;
      return "c" + std::to_string(random() % 30);
    };
    for (int step = 0; step < 2000; ++step) {
      const unsigned what = random() % 10;
      if (list.empty() || what < 4) {
        list.push_back(record(someId()));
        index.appended(list);
      } else if (what < 6) {
        const size_t at = random() % list.size();
        ASSERT_EQ(index.position(list, list[at].get()), at) << "seed " << seed << " step " << step;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        index.erased(list, at);
      } else if (what == 6) {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(random() % (list.size() + 1)), record(someId()));
      } else if (what == 7) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(random() % list.size()));
      } else {
        list[random() % list.size()] = record("fresh" + std::to_string(fresh++));
      }
      std::optional<std::string> probe = someId();
      if (random() % 4 == 0 && fresh > 0) probe = "fresh" + std::to_string(random() % fresh);
      ASSERT_EQ(index.first(list, probe), scanFirst(list, probe)) << "seed " << seed << " step " << step;
      if (probe) {
        ASSERT_EQ(index.first(list, std::string_view(*probe)), scanFirst(list, probe)) << "seed " << seed << " step " << step;
      }
      index.all(list, probe, out);
      ASSERT_EQ(out, scanAll(list, probe)) << "seed " << seed << " step " << step;
      ASSERT_EQ(index.mayHave(list, probe), !out.empty()) << "seed " << seed << " step " << step;
      if (!list.empty()) {
        const size_t at = random() % list.size();
        ASSERT_EQ(index.position(list, list[at].get()), at) << "seed " << seed << " step " << step;
      }
    }
  }
}

// An index copied from another one answers for its own list: the copy is taken only when the
// other indexes exactly that list, and each keeps its own way with misses.
TEST(KivListIndexTest, ACopiedIndexAnswersForItsOwnList) {
  List list{record("a"), record("b"), record("a"), nullptr, record(std::nullopt)};
  Participants checking(/*checkMisses=*/true);
  checking.rebuild(list);
  Participants copy;
  copy.rebuildLike(list, checking);
  for (const auto& id : {std::optional<std::string>("a"), std::optional<std::string>("b"), std::optional<std::string>()}) {
    EXPECT_EQ(copy.first(list, id), scanFirst(list, id));
  }
  EXPECT_EQ(copy.position(list, list[2].get()), 2u);

  List other = list;
  other[1] = record("c");  // the same length, another record at one place
  Participants fresh;
  fresh.rebuildLike(other, checking);
  EXPECT_EQ(fresh.first(other, std::string("c")), 1u);
  EXPECT_EQ(fresh.first(other, std::string("b")), std::nullopt);

  // The copy does not take the other's checking of misses: a record replaced behind its back
  // by one with a new id is not looked for on a miss (the checking index finds it).
  list[0] = record("new");
  EXPECT_EQ(copy.first(list, std::string("new")), std::nullopt);
  EXPECT_EQ(checking.first(list, std::string("new")), 0u);
}

// A list used as a queue: records leave from the front far past the point where the index drops
// what it kept for them.
TEST(KivListIndexTest, AQueueThatLosesItsFrontStaysIndexed) {
  Participants index;
  List list;
  for (int i = 0; i < 3000; ++i) {
    list.push_back(record("q" + std::to_string(i % 1500)));
    index.appended(list);
  }
  std::vector<size_t> out;
  for (int step = 0; step < 2800; ++step) {
    const Record front = list.front();
    ASSERT_EQ(index.position(list, front.get()), 0u);
    list.erase(list.begin());
    index.erased(list, 0);
    if (step % 97 == 0) {
      const std::optional<std::string> id = "q" + std::to_string((step * 7) % 1500);
      ASSERT_EQ(index.first(list, id), scanFirst(list, id)) << step;
      index.all(list, id, out);
      ASSERT_EQ(out, scanAll(list, id)) << step;
      ASSERT_EQ(index.position(list, list.back().get()), list.size() - 1) << step;
    }
  }
  list.push_back(record("late"));
  index.appended(list);
  EXPECT_EQ(index.first(list, std::string("late")), list.size() - 1);
  EXPECT_EQ(index.onlyMatch(list, list.back().get()), list.size() - 1);
}

// A record alone under its id is told from one with twins, without a scan.
TEST(KivListIndexTest, TellsALoneRecordFromOneWithTwins) {
  List list{record("a"), record("b"), record("a")};
  for (int i = 0; i < 300; ++i) list.push_back(record("p" + std::to_string(i)));
  Participants index;
  index.rebuild(list);
  EXPECT_EQ(index.onlyMatch(list, list[1].get()), 1u);
  EXPECT_EQ(index.onlyMatch(list, list[0].get()), std::nullopt) << "its twin shares the id";
  EXPECT_FALSE(index.mayHave(list, std::string("nobody")));
  EXPECT_TRUE(index.mayHave(list, std::string("a")));
  const Record twin = list[2];
  list.erase(list.begin() + 2);
  index.erased(list, 2);
  EXPECT_EQ(index.onlyMatch(list, list[0].get()), 0u) << "alone once its twin left";
  list[1]->clientId = "a";  // changed after it was listed
  EXPECT_EQ(index.onlyMatch(list, list[1].get()), std::nullopt);
  EXPECT_EQ(Participants().onlyMatch(list, list[5].get()), 5u) << "an index never told of the list reads it first";
}

}  // namespace
}  // namespace kiv
