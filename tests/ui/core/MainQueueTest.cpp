/*
 * Drives the main queue by its own clock, which moves by the amounts the tests ask for, and checks
 * run order, clock readings and what stays pending. Work is ordered by due time, then by
 * scheduling order; work handed in through post joins at the next run. The queue is one shared
 * object whose closures capture test locals by reference, so it is reset before and after each
 * test.
 */
#include "ui/core/MainQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/testing/StateReset.h"

namespace {

class MainQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::resetMainQueue(); }
  void TearDown() override { ui::testing::resetMainQueue(); }
  ui::MainQueue& q = ui::MainQueue::main();
  std::vector<std::string> log;
};

TEST_F(MainQueueTest, RunsWorkAtItsDueTimeWithTheClockSetToIt) {
  std::vector<double> seen;
  q.asyncAfter(0.5, [&] { seen.push_back(q.now()); });
  q.asyncAfter(0.1, [&] { seen.push_back(q.now()); });
  EXPECT_EQ(q.runFor(0.09), 0u);
  EXPECT_EQ(q.runFor(0.01), 1u);  // due exactly at the end of the window
  EXPECT_EQ(q.runFor(1.0), 1u);
  EXPECT_EQ(seen, (std::vector<double>{0.1, 0.5}));
  // The clock ends at the end of the window, 0.09 + 0.01 + 1.0, and not at the last item's due
  // time of 0.5.
  EXPECT_DOUBLE_EQ(q.now(), 1.1);
}

TEST_F(MainQueueTest, SameDueTimeRunsInSchedulingOrder) {
  q.asyncAfter(0.2, [&] { log.push_back("a"); });
  q.async([&] { log.push_back("now"); });
  q.asyncAfter(0.2, [&] { log.push_back("b"); });
  // Kept as -3, this would run before "now"; clamped to 0 it ties with it, and the later
  // scheduling puts it second.
  q.asyncAfter(-3, [&] { log.push_back("negative"); });  // counts as 0
  q.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"now", "negative", "a", "b"}));
}

TEST_F(MainQueueTest, WorkScheduledByWorkRunsInTheSamePassOnlyWhenDue) {
  q.asyncAfter(0.1, [&] {
    log.push_back("outer");
    // The clock reads 0.1 inside the outer closure, so this is due at 0.1 and the next one at 0.2.
    // The first window ends at 0.15, the second at 0.2.
    q.async([&] { log.push_back("immediate"); });
    q.asyncAfter(0.1, [&] { log.push_back("later"); });
  });
  q.runFor(0.15);
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "immediate"}));
  q.runFor(0.05);
  EXPECT_EQ(log.back(), "later");
}

TEST_F(MainQueueTest, DrainRunsOnlyWhatIsDueNow) {
  q.async([&] { log.push_back("due"); });
  q.asyncAfter(0.01, [&] { log.push_back("future"); });
  EXPECT_EQ(q.drain(), 1u);
  EXPECT_EQ(q.now(), 0);
  EXPECT_EQ(q.pendingCount(), 1u);
  EXPECT_DOUBLE_EQ(q.nextDueTime(), 0.01);
}

TEST_F(MainQueueTest, RunUntilIdleStopsSelfReschedulingWork) {
  // Captured by reference, so queued copies call back through this local, which must outlive the
  // run.
  std::function<void()> tick = [&] { q.asyncAfter(1, tick); };
  q.async(tick);
  const size_t ran = q.runUntilIdle(10);
  EXPECT_EQ(ran, 11u);  // t = 0, 1, ..., 10
  // The tick due at t = 11 stays queued and still refers to locals of this test; the reset in
  // TearDown has to drop it.
  EXPECT_EQ(q.pendingCount(), 1u);
}

TEST_F(MainQueueTest, WeakCaptureSkipsAReleasedObject) {
  auto object = std::make_shared<int>(1);
  int calls = 0;
  // Capturing the shared_ptr itself would keep the object alive until the work ran, and calls
  // would become 1.
  q.asyncAfter(0.1, [weak = std::weak_ptr<int>(object), &calls] {
    if (weak.lock()) ++calls;
  });
  object.reset();
  q.runFor(1);
  EXPECT_EQ(calls, 0);
}

TEST_F(MainQueueTest, ResetDropsWorkAndRewindsTheClock) {
  q.asyncAfter(1, [&] { log.push_back("dropped"); });
  q.runFor(0.5);
  ui::testing::resetMainQueue();
  EXPECT_EQ(q.now(), 0);
  EXPECT_EQ(q.pendingCount(), 0u);
  // A negative value means an empty queue; real due times cannot be negative, since the clock
  // starts at 0 and negative delays count as 0.
  EXPECT_LT(q.nextDueTime(), 0);
  q.runFor(2);
  EXPECT_TRUE(log.empty());
}

TEST_F(MainQueueTest, PostedWorkJoinsTheQueueInOrderAtTheNextRun) {
  int wakes = 0;
  q.setWakeHandler([&] { ++wakes; });
  q.asyncAfter(0.1, [&] { log.push_back("timer"); });
  q.post([&] { log.push_back("posted 1"); });
  q.post([&] { log.push_back("posted 2"); });
  q.post({});  // empty work is ignored, and wakes nobody
  EXPECT_EQ(wakes, 2);
  // Posted work is counted before it joins: one timer plus two posts.
  EXPECT_EQ(q.pendingCount(), 3u);
  q.runFor(0.2);
  EXPECT_EQ(log, (std::vector<std::string>{"posted 1", "posted 2", "timer"}));
  // The handler writes to the local wakes, so it must be removed before the test returns.
  q.setWakeHandler({});
}

TEST_F(MainQueueTest, ResetDropsPostedWork) {
  q.post([&] { log.push_back("dropped"); });
  ui::testing::resetMainQueue();
  EXPECT_EQ(q.pendingCount(), 0u);
  q.runFor(1);
  EXPECT_TRUE(log.empty());
}

}  // namespace
