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
    for (bool changeCopy : {false, true}) {
      SCOPED_TRACE(std::string(c.change) + (changeCopy ? " in the copy" : " in the original"));
      List original(std::vector<Value>(v.begin(), v.begin() + 4));
      List copy = original;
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
  auto thirdShown = shown.begin() + 2;
  // The store appends first, the list shown then appends the same record: still one buffer.
  for (int i = 3; i < 6; ++i) {
    store.push_back(v[i]);
    EXPECT_EQ(shown.size(), static_cast<size_t>(i)) << "the other list's append is not seen";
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
  shown.push_back(stranger);
  EXPECT_EQ(contents(store), (std::vector<Value>{v[0], v[1], v[2], v[3], v[4], v[5], v[6]}));
  EXPECT_EQ(contents(shown), (std::vector<Value>{v[0], v[1], v[2], v[3], v[4], v[5], stranger}));
  EXPECT_FALSE(shown.isShared());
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
    List other = kept;
    other.push_back(v[1]);
    other.push_back(v[2]);
  }
  EXPECT_FALSE(kept.isShared());
  std::weak_ptr<int> dropped = v[1];
  kept.push_back(v[3]);
  EXPECT_EQ(contents(kept), (std::vector<Value>{v[0], v[3]}));
  EXPECT_EQ(dropped.use_count(), 1) << "only the test holds the value the gone list appended";
  EXPECT_EQ(List({v[0], v[3]}), kept);
  EXPECT_NE(List({v[0]}), kept);
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(kept.front(), v[0]);
  EXPECT_EQ(kept.back(), v[3]);
}

}  // namespace
}  // namespace kiv
