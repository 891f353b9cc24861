/*
 * Checks how the notification centre delivers posts and how registrations end: by removal, by the
 * observer's death or through the subscription that addObserver returns. Tests register handlers,
 * mostly through observe, post by name and compare calls with the expected names. The centre is
 * shared by the process and is reset around each test. A subscription must be kept for as long as
 * its handler should be called.
 */
#include "ui/core/NotificationCenter.h"
#include "tests/ui/core/TwoBases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/testing/StateReset.h"

namespace {

struct Observer {
  std::string name;
};

class NotificationCenterTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::resetNotificationCenter(); }
  void TearDown() override { ui::testing::resetNotificationCenter(); }
  ui::NotificationCenter& center = ui::NotificationCenter::defaultCenter();
  std::vector<std::string> calls;
  // Holds what addObserver returns; without it each registration made by observe would end as soon
  // as observe returned.
  std::vector<ui::Subscription> subscriptions;

  void observe(const std::shared_ptr<Observer>& o, const std::string& name) {
    // The handler holds a raw pointer so that it does not own the observer; a shared one would
    // keep it alive and defeat the release tests. It is read only when the handler runs, which
    // requires a live observer.
    subscriptions.push_back(
        center.addObserver(o, name, [this, raw = o.get()](const ui::Notification&) { calls.push_back(raw->name); }));
  }
};

TEST_F(NotificationCenterTest, DeliversInRegistrationOrderWithObjectAndUserInfo) {
  auto a = std::make_shared<Observer>(Observer{"a"}), b = std::make_shared<Observer>(Observer{"b"});
  // b goes first so that the expected {"b", "a"} can come only from registration order, not from
  // sorting by name.
  observe(b, "N");
  observe(a, "N");
  observe(a, "other");
  int seenObject = 0;
  std::optional<ui::UserInfo> seenInfo;
  auto held = center.addObserver(a, "N", [&](const ui::Notification& n) {
    // The second post carries no int, so the cast gives null there and seenObject keeps its 7.
    if (auto* v = std::any_cast<int>(&n.object)) seenObject = *v;
    seenInfo = n.userInfo;
  });
  // The value is wrapped in std::string because any_cast needs the exact type; a bare literal
  // would be stored as const char* and the cast below would throw.
  center.post("N", 7, ui::UserInfo{{"k", std::string("v")}});
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(seenObject, 7);
  ASSERT_TRUE(seenInfo.has_value());
  EXPECT_EQ(std::any_cast<std::string>(seenInfo->at("k")), "v");

  center.post("N");
  EXPECT_FALSE(seenInfo.has_value());  // posted without user info
}

TEST_F(NotificationCenterTest, AReleasedObserverIsNeverCalled) {
  auto a = std::make_shared<Observer>(Observer{"a"});
  observe(a, "N");
  EXPECT_EQ(center.observerCount("N"), 1u);
  a.reset();
  // The subscription is still held in subscriptions, so the count falls to 0 through the
  // observer's death alone.
  EXPECT_EQ(center.observerCount("N"), 0u);
  center.post("N");
  EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationCenterTest, RemovalDuringDeliveryTakesEffectAtOnce) {
  auto a = std::make_shared<Observer>(Observer{"a"}), b = std::make_shared<Observer>(Observer{"b"});
  auto c = std::make_shared<Observer>(Observer{"c"});
  // a removes itself and b; c registers a new observer; none of that breaks the delivery.
  auto held = center.addObserver(a, "N", [&](const ui::Notification&) {
    calls.push_back("a");
    // Removes the registration whose handler is now running. The lines after it still use the
    // captures, so the delivery must keep the handler alive until it returns.
    center.removeObserver(a);
    center.removeObserver(b, "N");
    observe(c, "N");
  });
  observe(b, "N");
  center.post("N");
  EXPECT_EQ(calls, (std::vector<std::string>{"a"}));  // b was removed before its turn; c is new
  calls.clear();
  center.post("N");
  EXPECT_EQ(calls, (std::vector<std::string>{"c"}));
}

TEST_F(NotificationCenterTest, ReleasingAnObserverDuringDeliveryIsSafe) {
  auto a = std::make_shared<Observer>(Observer{"a"});
  auto b = std::make_shared<Observer>(Observer{"b"});
  // Drops b's last owner after the post has begun but before b's turn. Its handler would read a
  // dangling raw pointer, so the centre has to look at each observer's life just before the call,
  // not once at the start.
  auto held = center.addObserver(a, "N", [&](const ui::Notification&) { b.reset(); });
  observe(b, "N");
  center.post("N");
  EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationCenterTest, RemovesByNameOrAllAndCountsRegistrations) {
  auto a = std::make_shared<Observer>(Observer{"a"});
  observe(a, "N");
  observe(a, "N");  // the same name twice: two registrations, both called
  observe(a, "M");
  EXPECT_EQ(center.registrationCount(a), 3u);
  EXPECT_EQ(center.registrationCount(a, "N"), 2u);
  center.post("N");
  EXPECT_EQ(calls.size(), 2u);
  center.removeObserver(a, "N");
  EXPECT_EQ(center.registrationCount(a), 1u);
  center.removeObserver(a);
  EXPECT_EQ(center.registrationCount(a), 0u);
  center.removeObserver(std::weak_ptr<const void>());  // unknown observers are fine
  // None of these was ended by hand: a subscription reports removals made through the centre.
  for (auto& s : subscriptions) EXPECT_FALSE(s.isActive());
}

TEST_F(NotificationCenterTest, IgnoresRegistrationsWithoutObserverOrHandler) {
  std::shared_ptr<Observer> none;
  auto withoutObserver = center.addObserver(none, "N", [&](const ui::Notification&) { calls.push_back("x"); });
  auto a = std::make_shared<Observer>();
  auto withoutHandler = center.addObserver(a, "N", nullptr);
  EXPECT_EQ(center.observerCount("N"), 0u);
  // A refused registration still returns a subscription, an inactive one, so callers have one kind
  // of result to handle.
  EXPECT_FALSE(withoutObserver.isActive());
  EXPECT_FALSE(withoutHandler.isActive());
  center.post("N");
  EXPECT_TRUE(calls.empty());
}

// The ways a registration ends through its subscription; after each, a post calls nobody and
// the centre holds nothing for the observer.
TEST_F(NotificationCenterTest, ASubscriptionEndsItsRegistration) {
  struct Case {
    const char* how;
    std::function<void(ui::Subscription&)> end;
  };
  const std::vector<Case> cases{
      {"destroyed", [](ui::Subscription& s) { ui::Subscription gone = std::move(s); }},
      {"ended", [](ui::Subscription& s) { s.end(); }},
      {"ended twice", [](ui::Subscription& s) { s.end(); s.end(); }},
      {"reassigned", [](ui::Subscription& s) { s = ui::Subscription(); }},
      {"ended after the centre dropped it",
       [this](ui::Subscription& s) {
         center.removeObserver(std::weak_ptr<const void>());  // touches nothing of ours
         // The centre forgets the registration first, so the end() that follows finds nothing to
         // remove and must do no harm.
         ui::testing::resetNotificationCenter();
         s.end();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    calls.clear();
    auto a = std::make_shared<Observer>(Observer{"a"});
    auto other = std::make_shared<Observer>(Observer{"other"});
    observe(other, "N");
    auto s = center.addObserver(a, "N", [&](const ui::Notification&) { calls.push_back("a"); });
    EXPECT_TRUE(s.isActive());
    c.end(s);
    EXPECT_FALSE(s.isActive());
    EXPECT_EQ(center.registrationCount(a), 0u);
    center.post("N");
    // Counts only "a", because other is still registered and called in the cases that do not reset
    // the centre.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a"), 0);
    subscriptions.clear();
  }
}

TEST_F(NotificationCenterTest, AMovedSubscriptionKeepsTheRegistration) {
  auto a = std::make_shared<Observer>(Observer{"a"});
  ui::Subscription kept;
  {
    auto s = center.addObserver(a, "N", [&](const ui::Notification&) { calls.push_back("a"); });
    // The registration moves to kept, so s is empty when its scope closes and its destructor ends
    // nothing.
    kept = std::move(s);
    EXPECT_FALSE(s.isActive());  // NOLINT(bugprone-use-after-move): a moved-from one is empty
  }
  EXPECT_TRUE(kept.isActive());
  center.post("N");
  EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
  // Assigning another ends the first.
  kept = center.addObserver(a, "M", [&](const ui::Notification&) { calls.push_back("m"); });
  // Reaches nobody now, since the assignment ended the registration for "N"; only the post of "M"
  // adds to calls.
  center.post("N");
  center.post("M");
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "m"}));
}

// An object that observes through one of several bases is the same observer whichever pointer
// names it: removing through another base, or counting through the object, finds it.
TEST_F(NotificationCenterTest, ObserversAreToldApartByTheObjectThatOwnsThem) {
  using First = ui::testing::FirstBase;
  using Second = ui::testing::SecondBase;
  auto both = std::make_shared<ui::testing::TwoBases>();
  const std::shared_ptr<Second> second = both;
  ASSERT_NE(static_cast<const void*>(second.get()), static_cast<const void*>(both.get()));
  auto s = center.addObserver(second, "N", [&](const ui::Notification&) { calls.push_back("both"); });
  EXPECT_EQ(center.registrationCount(both), 1u);
  EXPECT_EQ(center.registrationCount(std::shared_ptr<First>(both)), 1u);
  // The converted pointer is a temporary with another address, but it shares ownership with both,
  // and that is what the centre matches.
  center.removeObserver(std::shared_ptr<First>(both));
  EXPECT_FALSE(s.isActive());
  center.post("N");
  EXPECT_TRUE(calls.empty());
}

}  // namespace
