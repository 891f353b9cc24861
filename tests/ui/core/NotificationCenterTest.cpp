/*
 * Checks how the notification center hands a posted name to its handlers: during the post call, in
 * registration order, with the object and optional user info passed along. A registration lives no
 * longer than its observer, and the set of registrations may change while a post is being
 * delivered. Most tests register through observe, whose handler records the observer's name in
 * calls, so delivery order can be read from that vector.
 */
#include "ui/core/NotificationCenter.h"

#include <gtest/gtest.h>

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

  void observe(const std::shared_ptr<Observer>& o, const std::string& name) {
    // The handler holds a raw pointer because a captured shared_ptr would let the center keep the
    // observer alive, and the release tests could not work. Reading it is valid as long as
    // handlers run only for living observers.
    center.addObserver(o, name, [this, raw = o.get()](const ui::Notification&) { calls.push_back(raw->name); });
  }
};

TEST_F(NotificationCenterTest, DeliversInRegistrationOrderWithObjectAndUserInfo) {
  auto a = std::make_shared<Observer>(Observer{"a"}), b = std::make_shared<Observer>(Observer{"b"});
  observe(b, "N");
  observe(a, "N");
  observe(a, "other");
  int seenObject = 0;
  std::optional<ui::UserInfo> seenInfo;
  center.addObserver(a, "N", [&](const ui::Notification& n) {
    // An empty object makes any_cast return null, so the second post below, which carries none,
    // leaves seenObject at 7.
    if (auto* v = std::any_cast<int>(&n.object)) seenObject = *v;
    seenInfo = n.userInfo;
  });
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
  // The count drops as soon as the observer is released, with no post or explicit removal needed
  // in between.
  EXPECT_EQ(center.observerCount("N"), 0u);
  center.post("N");
  EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationCenterTest, RemovalDuringDeliveryTakesEffectAtOnce) {
  auto a = std::make_shared<Observer>(Observer{"a"}), b = std::make_shared<Observer>(Observer{"b"});
  auto c = std::make_shared<Observer>(Observer{"c"});
  // a removes itself and b; c registers a new observer; none of that breaks the delivery.
  center.addObserver(a, "N", [&](const ui::Notification&) {
    calls.push_back("a");
    // This removes the registration whose handler is running, so the closure must stay alive until
    // it returns; the next lines still use its captures.
    center.removeObserver(a.get());
    center.removeObserver(b.get(), "N");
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
  // b is captured by reference, so this reset drops its last owner. b registered later and is
  // still waiting its turn, and its handler would read a dangling pointer if it were called.
  center.addObserver(a, "N", [&](const ui::Notification&) { b.reset(); });
  observe(b, "N");
  center.post("N");
  EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationCenterTest, RemovesByNameOrAllAndCountsRegistrations) {
  auto a = std::make_shared<Observer>(Observer{"a"});
  observe(a, "N");
  observe(a, "N");  // the same name twice: two registrations, both called
  observe(a, "M");
  EXPECT_EQ(center.registrationCount(a.get()), 3u);
  EXPECT_EQ(center.registrationCount(a.get(), "N"), 2u);
  center.post("N");
  EXPECT_EQ(calls.size(), 2u);
  // Removal by name takes both "N" registrations at once and leaves the one for "M", so the total
  // goes from 3 to 1.
  center.removeObserver(a.get(), "N");
  EXPECT_EQ(center.registrationCount(a.get()), 1u);
  center.removeObserver(a.get());
  EXPECT_EQ(center.registrationCount(a.get()), 0u);
  center.removeObserver(nullptr);  // unknown observers are fine
}

TEST_F(NotificationCenterTest, IgnoresRegistrationsWithoutObserverOrHandler) {
  std::shared_ptr<Observer> none;
  center.addObserver(none, "N", [&](const ui::Notification&) { calls.push_back("x"); });
  auto a = std::make_shared<Observer>();
  // This observer is alive, so the missing handler alone must be enough to refuse the
  // registration.
  center.addObserver(a, "N", nullptr);
  EXPECT_EQ(center.observerCount("N"), 0u);
  center.post("N");
  EXPECT_TRUE(calls.empty());
}

}  // namespace
