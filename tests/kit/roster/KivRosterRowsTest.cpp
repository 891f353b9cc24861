// The panel's placed rows against a plain list of records: every answer is what reading the
// plain list would give, after any mix of appends and erasures, and a copy never sees the
// changes made to the list it was copied from (nor the other way round).
#include "kit/roster/KivRosterRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace kiv {
namespace {

using Record = KivRosterRows::Record;

Record person(const std::string& id, std::optional<std::string> role) {
  auto r = KivParticipantModelObject::create();
  r->clientId = id;
  r->role = std::move(role);
  return r;
}

// What the rows should answer, read from a plain list.
void expectMatches(const KivRosterRows& rows, const std::deque<Record>& list, const std::string& what) {
  ASSERT_EQ(rows.size(), list.size()) << what;
  ASSERT_TRUE(rows == list) << what;
  std::vector<std::vector<size_t>> places(3);
  for (size_t i = 0; i < list.size(); ++i) {
    const uint8_t s = list[i] ? KivRosterRows::sectionOf(list[i]->role) : KivRosterRows::kNoSection;
    ASSERT_EQ(rows.sectionAt(i), s) << what << ", place " << i;
    ASSERT_EQ(rows.rowOf(i), places[s].size()) << what << ", place " << i;
    places[s].push_back(i);
  }
  for (int s = 0; s < 2; ++s) {
    const auto section = rows.section(s);
    ASSERT_EQ(section.size(), places[static_cast<size_t>(s)].size()) << what << ", section " << s;
    size_t row = 0;
    for (const auto& record : section) {
      ASSERT_EQ(record, list[places[static_cast<size_t>(s)][row]]) << what << ", section " << s << " row " << row;
      ASSERT_EQ(section[row], record) << what;
      ++row;
    }
    ASSERT_EQ(row, section.size()) << what;
  }
  // Searching by id hash finds every place of an id (ids do not change here).
  for (const char* id : {"u0", "u1", "u17", "u299"}) {
    std::vector<size_t> expected, found;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] && list[i]->clientId == id) expected.push_back(i);
    rows.eachWithHash(KivRosterRows::hashOf(std::optional<std::string>(id)), [&](size_t i) {
      if (rows[i] && rows[i]->clientId == id) found.push_back(i);
    });
    ASSERT_EQ(found, expected) << what << ", id " << id;
  }
  EXPECT_EQ(rows.section(2).size(), 0u) << "no section 2 is shown";
  EXPECT_EQ(rows.section(-1).size(), 0u);
}

struct EditCase {
  const char* what;
  unsigned seed;
  int steps;
  int eraseOneIn;  // erasures per step, roughly 1 in this many
};

class RosterRowsEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(RosterRowsEditTest, EveryAnswerIsThePlainListsAndCopiesStayAsTheyWere) {
  const auto& c = GetParam();
  std::mt19937 random(c.seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  static const std::optional<std::string> roles[] = {"moderator", "participant", "participant", "guest", std::nullopt};
  KivRosterRows rows;
  std::deque<Record> list;
  std::vector<std::pair<KivRosterRows, std::deque<Record>>> copies;
  for (int step = 0; step < c.steps; ++step) {
    const bool erase = !list.empty() && pick(static_cast<size_t>(c.eraseOneIn)) == 0;
    if (erase) {
      // Mostly from the front (the earliest arrivals leave first), else anywhere.
      const size_t at = pick(3) == 0 ? pick(list.size()) : pick(std::min<size_t>(list.size(), 8));
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
      rows.erase(at);
    } else {
      Record r = pick(40) == 0 ? nullptr : person("u" + std::to_string(pick(300)), roles[pick(5)]);
      list.push_back(r);
      rows.push_back(r);
    }
    if (step % 97 == 0) copies.emplace_back(rows, list);
    if (step % 61 == 0) expectMatches(rows, list, std::string(c.what) + " after step " + std::to_string(step));
    if (::testing::Test::HasFatalFailure()) return;
  }
  expectMatches(rows, list, std::string(c.what) + " at the end");
  for (size_t k = 0; k < copies.size(); ++k)
    expectMatches(copies[k].first, copies[k].second, std::string(c.what) + ", copy " + std::to_string(k));
  // A copy changed afterwards leaves the list it came from alone.
  KivRosterRows copy = rows;
  while (!copy.empty()) copy.erase(copy.size() / 2);
  copy.push_back(person("late", "moderator"));
  expectMatches(rows, list, std::string(c.what) + " after its copy changed");
}

INSTANTIATE_TEST_SUITE_P(Edits, RosterRowsEditTest,
                         ::testing::Values(EditCase{"mostly_growing", 1, 3000, 4},
                                           EditCase{"as_many_leave_as_join", 2, 4000, 2},
                                           EditCase{"within_one_chunk", 3, 200, 3}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(RosterRowsTest, FindsARecordByIdentityEvenAfterItsIdChanged) {
  std::deque<Record> list;
  KivRosterRows rows;
  for (int i = 0; i < 700; ++i) {
    list.push_back(person("p" + std::to_string(i % 350), i % 2 ? "participant" : "moderator"));
    rows.push_back(list.back());
  }
  EXPECT_EQ(rows.find(list[400].get()), 400u) << "the second record of an id shared with place 50";
  list[600]->clientId = "renamed";
  EXPECT_EQ(rows.find(list[600].get()), 600u);
  auto stranger = person("p1", "participant");
  EXPECT_EQ(rows.find(stranger.get()), std::nullopt);
  std::vector<size_t> found;
  rows.eachWithHash(KivRosterRows::hashOf(std::optional<std::string>("p7")), [&](size_t i) { found.push_back(i); });
  EXPECT_EQ(found, (std::vector<size_t>{7, 357}));
}

TEST(RosterRowsTest, FollowingKeepsPlacementsAndReconcilingReadsRolesAgain) {
  std::deque<Record> list = {person("a", "moderator"), person("b", "participant"), person("c", "participant")};
  KivRosterRows rows;
  rows.assign(list);
  list[1]->role = "moderator";
  rows.follow(list);
  EXPECT_EQ(rows.sectionAt(1), 1) << "the same records: none is read again";
  rows.reconcile(list);
  EXPECT_EQ(rows.sectionAt(1), 0);
  EXPECT_EQ(rows.section(0).size(), 2u);
  EXPECT_EQ(rows.rowOf(2), 0u);

  // Other records in the list: placed afresh, by the roles as they are.
  list[2] = person("d", "moderator");
  list[0]->role = "guest";
  rows.follow(list);
  expectMatches(rows, list, "after a record was replaced");
  std::reverse(list.begin(), list.end());
  rows.follow(list);
  expectMatches(rows, list, "after the list was reversed");
}

}  // namespace
}  // namespace kiv
