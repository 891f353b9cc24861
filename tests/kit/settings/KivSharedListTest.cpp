// The shared list: copies that share a buffer never see each other's changes, and lists that
// append the same values go on sharing.
#include "kit/settings/KivSharedList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kiv {
namespace {

using Value = std::shared_ptr<int>;
using List = KivSharedList<Value>;

// A summary of each value: its number's last byte, 255 for none.
struct LastByte {
  using type = unsigned char;
  // The mask keeps the low seven bits, so a value's summary lies in 0 to 127 and cannot be
  // mistaken for the 255 of a null. For example 300 is 256 + 44 and gives 44.
  static type of(const Value& v) { return v ? static_cast<type>(*v & 0x7f) : 255; }
};
using SummarisedList = KivSharedList<Value, LastByte>;

// What the summaries of `list` should be: those of the values it holds now.
std::vector<unsigned char> expectedSummaries(const SummarisedList& list) {
  // Worked out afresh from the values, independently of the summaries the list stores, so the two
  // can be compared.
  std::vector<unsigned char> out;
  for (const auto& v : list) out.push_back(LastByte::of(v));
  return out;
}
std::vector<unsigned char> summariesOf(const SummarisedList& list) {
  return {list.summaries().begin(), list.summaries().end()};
}

// Each value is its own object holding its index. Lists compare the pointers, so v[1] and another
// pointer to 1 are different values.
std::vector<Value> values(int n) {
  std::vector<Value> out;
  for (int i = 0; i < n; ++i) out.push_back(std::make_shared<int>(i));
  return out;
}

std::vector<Value> contents(const List& list) { return {list.begin(), list.end()}; }

TEST(KivSharedListTest, ACopyNeverSeesTheOriginalsChangesNorTheOriginalTheCopys) {
  const auto v = values(6);
  const auto other = std::make_shared<int>(99);
  struct Case {
    const char* change;
    std::function<void(List&)> apply;
    std::vector<Value> after;
  };
  // Each row gives the contents expected after changing a list of v[0] to v[3]. Erased ranges are
  // half-open, so begin + 1 to begin + 3 removes v[1] and v[2]; growing pads with null.
  const std::vector<Case> cases = {
      {"append another value", [&](List& l) { l.push_back(other); }, {v[0], v[1], v[2], v[3], other}},
      {"append the next value", [&](List& l) { l.push_back(v[4]); }, {v[0], v[1], v[2], v[3], v[4]}},
      {"erase the first", [&](List& l) { l.erase(l.begin()); }, {v[1], v[2], v[3]}},
      {"erase a middle range", [&](List& l) { l.erase(l.begin() + 1, l.begin() + 3); }, {v[0], v[3]}},
      {"insert at the front", [&](List& l) { l.insert(l.begin(), other); }, {other, v[0], v[1], v[2], v[3]}},
      {"pop the last", [&](List& l) { l.pop_back(); }, {v[0], v[1], v[2]}},
      {"shrink", [&](List& l) { l.resize(2); }, {v[0], v[1]}},
      {"grow", [&](List& l) { l.resize(5); }, {v[0], v[1], v[2], v[3], nullptr}},
      {"clear", [&](List& l) { l.clear(); }, {}},
      {"assign a vector", [&](List& l) { l = std::vector<Value>{other}; }, {other}},
  };
  for (const auto& c : cases) {
    // Each change is made once in the original and once in the copy, because either of the two
    // lists sharing the buffer may be the one that writes.
    for (bool changeCopy : {false, true}) {
      SCOPED_TRACE(std::string(c.change) + (changeCopy ? " in the copy" : " in the original"));
      List original(std::vector<Value>(v.begin(), v.begin() + 4));
      List copy = original;
      // Without this check the test would also pass for a list that simply copied its values at
      // once.
      EXPECT_TRUE(copy.isShared());
      c.apply(changeCopy ? copy : original);
      EXPECT_EQ(contents(changeCopy ? copy : original), c.after);
      EXPECT_EQ(contents(changeCopy ? original : copy), (std::vector<Value>{v[0], v[1], v[2], v[3]}));
    }
  }
}

TEST(KivSharedListTest, ListsAppendingTheSameValuesKeepSharingAndPartWhenTheyDiffer) {
  const auto v = values(8);
  List store(std::vector<Value>(v.begin(), v.begin() + 3));
  List shown = store;
  // Taken before any append, to be checked after three rounds of them.
  auto thirdShown = shown.begin() + 2;
  // The store appends first, the list shown then appends the same record: still one buffer.
  for (int i = 3; i < 6; ++i) {
    store.push_back(v[i]);
    // At i = 3 the store already holds four values, but shown must still report three: each list
    // keeps its own length over the common buffer.
    EXPECT_EQ(shown.size(), static_cast<size_t>(i)) << "the other list's append is not seen";
    // The slot after shown's end already holds this very pointer, so shown can take it over by
    // growing its length, and the buffer stays common.
    shown.push_back(v[i]);
    EXPECT_TRUE(shown.isShared());
    EXPECT_TRUE(store.isShared());
  }
  EXPECT_EQ(shown, store);
  EXPECT_EQ(*thirdShown, v[2]);  // an iterator of the list that did not change holds its place
  EXPECT_EQ(thirdShown - shown.begin(), 2);
  // The store appends again; the list shown appends another value at that place: they part.
  store.push_back(v[6]);
  const auto stranger = std::make_shared<int>(-1);
  // The store has put v[6] at index 6, the place where shown now wants another value. Writing it
  // there would change the store, so shown must move to a buffer of its own.
  shown.push_back(stranger);
  EXPECT_EQ(contents(store), (std::vector<Value>{v[0], v[1], v[2], v[3], v[4], v[5], v[6]}));
  EXPECT_EQ(contents(shown), (std::vector<Value>{v[0], v[1], v[2], v[3], v[4], v[5], stranger}));
  EXPECT_FALSE(shown.isShared());
  // Only two lists shared the buffer, so once one has left, the other is alone too.
  EXPECT_FALSE(store.isShared());
  // A value equal in content but another object is another value.
  List a(std::vector<Value>{v[0]});
  List b = a;
  a.push_back(v[1]);
  b.push_back(std::make_shared<int>(1));
  EXPECT_NE(a[1], b[1]);
  EXPECT_EQ(a[1], v[1]);
}

TEST(KivSharedListTest, AListLeftAloneDropsWhatTheOthersAppendedBeforeItGrows) {
  const auto v = values(4);
  List kept(std::vector<Value>{v[0]});
  {
    // While this list lives, the buffer holds three values and kept sees only the first. When it
    // goes, v[1] and v[2] remain beyond kept's end.
    List other = kept;
    other.push_back(v[1]);
    other.push_back(v[2]);
  }
  EXPECT_FALSE(kept.isShared());
  // A weak pointer adds nothing to the count, so a count of 1 below is the test's own vector and
  // shows that the buffer let go of the value.
  std::weak_ptr<int> dropped = v[1];
  // Index 1 is still taken by v[1], left by the other list; it has to be dropped before v[3] can
  // take that place.
  kept.push_back(v[3]);
  EXPECT_EQ(contents(kept), (std::vector<Value>{v[0], v[3]}));
  EXPECT_EQ(dropped.use_count(), 1) << "only the test holds the value the gone list appended";
  EXPECT_EQ(List({v[0], v[3]}), kept);
  EXPECT_NE(List({v[0]}), kept);
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(kept.front(), v[0]);
  EXPECT_EQ(kept.back(), v[3]);
}

TEST(KivSharedListTest, SummariesStayInStepWithTheValuesThroughEveryChange) {
  const auto v = values(8);
  // Larger than a byte, so its summary, 44, differs from its number.
  const auto other = std::make_shared<int>(300);
  struct Case {
    const char* change;
    std::function<void(SummarisedList&)> apply;
  };
  const std::vector<Case> cases = {
      {"append another value", [&](SummarisedList& l) { l.push_back(other); }},
      {"append a null", [&](SummarisedList& l) { l.push_back(nullptr); }},
      {"append the next value", [&](SummarisedList& l) { l.push_back(v[4]); }},
      {"erase the first", [&](SummarisedList& l) { l.erase(l.begin()); }},
      {"erase a middle range", [&](SummarisedList& l) { l.erase(l.begin() + 1, l.begin() + 3); }},
      {"insert at the front", [&](SummarisedList& l) { l.insert(l.begin(), other); }},
      {"insert in the middle", [&](SummarisedList& l) { l.insert(l.begin() + 2, v[7]); }},
      {"pop the last", [&](SummarisedList& l) { l.pop_back(); }},
      {"shrink", [&](SummarisedList& l) { l.resize(2); }},
      {"grow", [&](SummarisedList& l) { l.resize(6); }},
      {"clear", [&](SummarisedList& l) { l.clear(); }},
      {"assign a vector", [&](SummarisedList& l) { l = std::vector<Value>{other, nullptr, v[1]}; }},
      {"clear, then append", [&](SummarisedList& l) {
         // Clearing and appending in one step would show a summary left behind by the clear: the
         // result must be just the 5 of v[5].
         l.clear();
         l.push_back(v[5]);
       }},
  };
  for (const auto& c : cases) {
    for (bool changeCopy : {false, true}) {
      SCOPED_TRACE(std::string(c.change) + (changeCopy ? " in the copy" : " in the original"));
      SummarisedList original(std::vector<Value>(v.begin(), v.begin() + 4));
      SummarisedList copy = original;
      c.apply(changeCopy ? copy : original);
      // Both lists are checked, since a change to one could shift the summaries that the other
      // still reads.
      for (const SummarisedList* list : {&original, &copy}) {
        EXPECT_EQ(summariesOf(*list), expectedSummaries(*list));
      }
      // Compared with literal numbers as well, so the list left alone is checked without relying
      // on expectedSummaries.
      EXPECT_EQ(summariesOf(changeCopy ? original : copy), (std::vector<unsigned char>{0, 1, 2, 3}));
    }
  }
  EXPECT_TRUE(SummarisedList().summaries().empty());
  EXPECT_EQ(summariesOf(SummarisedList{v[2], nullptr}), (std::vector<unsigned char>{2, 255}));
}

TEST(KivSharedListTest, ListsSharingABufferShareTheSummariesTheyAppend) {
  const auto v = values(6);
  SummarisedList store(std::vector<Value>{v[0]});
  SummarisedList shown = store;
  for (int i = 1; i < 4; ++i) {
    store.push_back(v[i]);
    EXPECT_EQ(summariesOf(shown), expectedSummaries(shown)) << "the other list's append is not seen";
    shown.push_back(v[i]);
    EXPECT_TRUE(shown.isShared());
    EXPECT_EQ(summariesOf(shown), expectedSummaries(shown));
    EXPECT_EQ(summariesOf(store), expectedSummaries(store));
  }
  // They part at a value that differs; each keeps the summary of its own.
  store.push_back(v[4]);
  // Index 4 already holds v[4] with summary 4. Here v[5] is wanted, so shown parts from the store
  // and must carry 5 there.
  shown.push_back(v[5]);
  EXPECT_FALSE(shown.isShared());
  EXPECT_EQ(summariesOf(store), (std::vector<unsigned char>{0, 1, 2, 3, 4}));
  EXPECT_EQ(summariesOf(shown), (std::vector<unsigned char>{0, 1, 2, 3, 5}));
  // A list left alone drops the summaries others appended when it grows again.
  SummarisedList kept(std::vector<Value>{v[0]});
  {
    SummarisedList gone = kept;
    gone.push_back(v[1]);
    gone.push_back(v[2]);
  }
  // The gone list left summaries 1 and 2 after the first. Appending v[3] must replace them, giving
  // 0, 3 and not 0, 1, 2, 3.
  kept.push_back(v[3]);
  EXPECT_EQ(summariesOf(kept), (std::vector<unsigned char>{0, 3}));
}

}  // namespace
}  // namespace kiv
