// The chunked list of shared records against a plain deque given the same edits: every read and
// every lookup by id is the deque's answer read from the front, and copies taken along the way
// keep what they held whatever happens to the list afterwards (and the other way round).
#include "kit/common/KivChunkedList.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kiv {
namespace {

// Applies seeded random edits both to the list under test and to a std::deque that serves as the
// model, then compares the two through expectMatches. Both hold the same shared pointers, so
// places are compared by identity, not by content. Ids are "u" plus a small number, so they repeat
// and a lookup can have several places to report. Two further tests cover what the comparison
// can't show: how many owners a record has while copies share chunks, and which id counts once a
// placed record has been changed.
struct Item {
  std::optional<std::string> id;
};
using List = KivChunkedList<Item, &Item::id>;
using Ptr = std::shared_ptr<Item>;

Ptr item(std::optional<std::string> id) { return std::make_shared<Item>(Item{std::move(id)}); }

// Ids a lookup is tried with: some listed (often twice), some never, and none.
std::vector<std::optional<std::string>> probes() {
  // The numbered probes run from u0 to u273 in steps of 7, all inside the u0 to u299 that the edit
  // test draws from.
  std::vector<std::optional<std::string>> out = {std::nullopt, "", "nobody"};
  for (int k = 0; k < 40; ++k) out.push_back("u" + std::to_string(k * 7));
  return out;
}

void expectMatches(const List& list, const std::deque<Ptr>& plain, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(list.size(), plain.size());
  EXPECT_EQ(list.empty(), plain.empty());
  EXPECT_TRUE(list == plain);
  size_t i = 0;
  for (const auto& r : list) {
    // Keeps plain[i] in range if iteration yields more records than size() promised; the check
    // after the loop catches one that stops short.
    ASSERT_LT(i, plain.size());
    EXPECT_EQ(r, plain[i]) << "iterated place " << i;
    EXPECT_EQ(list[i], plain[i]) << "indexed place " << i;
    ++i;
  }
  EXPECT_EQ(i, plain.size());
  if (!plain.empty()) {
    EXPECT_EQ(list.front(), plain.front());
    EXPECT_EQ(list.back(), plain.back());
  }
  // Reused for every probe, so all() has to replace what the previous lookup left there, not
  // append to it.
  std::vector<size_t> found;
  for (const auto& id : probes()) {
    std::vector<size_t> expected;
    // A null record matches no probe, not even the one without an id; a record whose id is unset
    // does match that one.
    for (size_t k = 0; k < plain.size(); ++k)
      if (plain[k] && plain[k]->id == id) expected.push_back(k);
    list.all(id, found);
    EXPECT_EQ(found, expected) << "all of " << id.value_or("<none>");
    if (!id) continue;
    const std::optional<size_t> first = expected.empty() ? std::nullopt : std::optional<size_t>(expected.front());
    EXPECT_EQ(list.first(*id), first) << "first of " << *id;
  }
}

struct EditCase {
  const char* what;
  unsigned seed;
  int steps;
  int eraseOneIn;  // erasures per step, roughly 1 in this many
};

class ChunkedListEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(ChunkedListEditTest, EveryAnswerIsThePlainListsAndCopiesStayAsTheyWere) {
  const auto& c = GetParam();
  std::mt19937 random(c.seed);
  // Gives 0 to n - 1, so n must not be zero. The standard fixes mt19937's output, so a seed
  // repeats the same edits everywhere.
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  List list;
  std::deque<Ptr> plain;
  std::vector<std::pair<List, std::deque<Ptr>>> copies;
  for (int step = 0; step < c.steps; ++step) {
    // The empty check comes first because pick(plain.size()) needs a record to choose. With
    // eraseOneIn 4, about 750 of 3000 steps erase and 2250 add, leaving some 1500 records; with 2
    // the list stays short.
    if (!plain.empty() && pick(static_cast<size_t>(c.eraseOneIn)) == 0) {
      // Mostly near the front (hands are mostly answered in the order they came), else anywhere.
      const size_t at = pick(3) == 0 ? pick(plain.size()) : pick(std::min<size_t>(plain.size(), 8));
      plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at));
      list.erase(at);
    } else {
      // Of 50 kinds, 0 adds a null record, 1 a record without an id, and the rest one of 300 ids.
      const size_t kind = pick(50);
      Ptr r = kind == 0 ? nullptr : item(kind == 1 ? std::nullopt : std::optional<std::string>("u" + std::to_string(pick(300))));
      plain.push_back(r);
      list.push_back(r);
    }
    // Copies are compared only after all edits are done, so a later edit that leaked into a shared
    // chunk would show up.
    if (step % 97 == 0) copies.emplace_back(list, plain);
    if (step % 61 == 0) expectMatches(list, plain, std::string(c.what) + " after step " + std::to_string(step));
    // A failed ASSERT inside expectMatches returns from that helper alone; this ends the test as
    // well.
    if (::testing::Test::HasFatalFailure()) return;
  }
  expectMatches(list, plain, std::string(c.what) + " at the end");
  for (size_t k = 0; k < copies.size(); ++k)
    expectMatches(copies[k].first, copies[k].second, std::string(c.what) + ", copy " + std::to_string(k));
  // A copy changed afterwards leaves the list it came from alone.
  List copy = list;
  while (!copy.empty()) copy.erase(copy.size() / 2);
  copy.push_back(item("late"));
  expectMatches(list, plain, std::string(c.what) + " after its copy changed");
  expectMatches(copy, {copy.front()}, std::string(c.what) + ", the changed copy");
}

INSTANTIATE_TEST_SUITE_P(Edits, ChunkedListEditTest,
                         ::testing::Values(EditCase{"mostly_growing", 1, 3000, 4},
                                           EditCase{"as_many_leave_as_join", 2, 4000, 2},
                                           EditCase{"within_one_chunk", 3, 200, 3}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(ChunkedListTest, ACopySharesTheRecordsWithoutTakingThemOneByOne) {
  List list;
  std::deque<Ptr> plain;
  for (int i = 0; i < 1000; ++i) {
    plain.push_back(item("u" + std::to_string(i)));
    list.push_back(plain.back());
  }
  EXPECT_EQ(plain[500].use_count(), 2) << "the deque and the list";
  List copy = list;
  EXPECT_EQ(plain[500].use_count(), 2) << "the copy shares the list's chunk";
  copy.erase(10);
  // The owners are now the deque, the list's chunk and the copy's own chunk.
  EXPECT_EQ(plain[11].use_count(), 3) << "a change gives the copy its own chunk of those records";
  // This needs places 11 and 500 to lie in different chunks; a chunk size that put them together
  // would make the count 3.
  EXPECT_EQ(plain[500].use_count(), 2) << "and only of those";
  EXPECT_EQ(list[10], plain[10]);
  EXPECT_EQ(copy[10], plain[11]);
  copy = List();
  EXPECT_EQ(plain[11].use_count(), 2) << "dropping the copy gives its own chunk back";
}

TEST(ChunkedListTest, ARecordIsFoundUnderTheIdItWasPlacedWith) {
  List list;
  auto a = item("a");
  auto b = item("b");
  list.push_back(a);
  list.push_back(b);
  list.push_back(nullptr);
  // The list is not told of this change. Afterwards b is found under neither id: "a" is not what
  // it was placed with, and "b" is not what it holds now.
  b->id = "a";
  EXPECT_EQ(list.first("a"), 0u);
  std::vector<size_t> found;
  list.all(std::optional<std::string>("a"), found);
  EXPECT_EQ(found, (std::vector<size_t>{0})) << "b was placed as \"b\"";
  list.all(std::optional<std::string>("b"), found);
  EXPECT_TRUE(found.empty()) << "and is no longer \"b\"";
  List fresh;
  // follow places the records again under their present ids, so b now counts as "a".
  fresh.follow(std::deque<Ptr>{a, b, nullptr});
  EXPECT_TRUE(fresh == (std::deque<Ptr>{a, b, nullptr}));
  fresh.all(std::optional<std::string>("a"), found);
  EXPECT_EQ(found, (std::vector<size_t>{0, 1})) << "placed afresh";
}

}  // namespace
}  // namespace kiv
