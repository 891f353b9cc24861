// The main queue's one thread-safe door, under real threads (also built with ThreadSanitizer).
#include "ui/core/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "ui/testing/StateReset.h"

namespace {

class MainQueueThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::resetMainQueue(); }
  void TearDown() override {
    q.setWakeHandler({});
    ui::testing::resetMainQueue();
  }
  ui::MainQueue& q = ui::MainQueue::main();
};

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

TEST_F(MainQueueThreadTest, WorkPostedFromManyThreadsRunsOnTheMainThreadInEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kPosts = 2000;
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::vector<int>> seen(kThreads);  // touched only on the main thread
  std::atomic<int> offMain{0};
  std::atomic<int> wakes{0};
  q.setWakeHandler([&] { wakes.fetch_add(1, std::memory_order_relaxed); });

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) {
        q.post([&, t, i] {
          if (std::this_thread::get_id() != mainThread) offMain.fetch_add(1);
          seen[t].push_back(i);
        });
      }
    });
  }
  // The main thread keeps running while the others post.
  size_t ran = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ran < static_cast<size_t>(kThreads * kPosts) && std::chrono::steady_clock::now() < deadline) {
    q.waitForPost(0.05);
    ran += q.drain();
  }
  for (auto& thread : threads) thread.join();
  ran += q.drain();

  EXPECT_EQ(ran, static_cast<size_t>(kThreads * kPosts));
  EXPECT_EQ(offMain.load(), 0);
  EXPECT_EQ(wakes.load(), kThreads * kPosts);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPosts)) << "thread " << t;
    for (int i = 0; i < kPosts; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST_F(MainQueueThreadTest, ARealTimeRunWakesForPostedWorkWithoutSpinning) {
  std::atomic<bool> done{false};
  double ranAt = -1;
  // Nothing is scheduled: the run can only wait. The post arrives a little later.
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    q.post([&] {
      ranAt = q.now();
      done = true;
    });
  });
  const double cpuBefore = threadCpuSeconds();
  q.runRealTime(0.4);
  const double cpu = threadCpuSeconds() - cpuBefore;
  poster.join();

  EXPECT_TRUE(done);
  EXPECT_GE(ranAt, 0.09);
  EXPECT_LT(ranAt, 0.4);
  EXPECT_GE(q.now(), 0.4);
  // A waiting run sleeps: a loop that polled would burn most of the 0.4 s.
  EXPECT_LT(cpu, 0.1);
}

TEST_F(MainQueueThreadTest, RunDueRealTimeRunsWhatTheWallClockHasReachedAndSaysHowLongToWait) {
  int ran = 0;
  q.asyncAfter(0.05, [&] { ++ran; });
  q.asyncAfter(10, [&] { ++ran; });
  double wait = q.runDueRealTime();  // ties the clocks now
  EXPECT_EQ(ran, 0);
  EXPECT_GT(wait, 0.0);
  EXPECT_LE(wait, 0.05);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  wait = q.runDueRealTime();
  EXPECT_EQ(ran, 1);
  EXPECT_GT(wait, 9.0);
  // A clock run ahead by hand is never taken back.
  q.runFor(20);
  EXPECT_EQ(ran, 2);
  const double before = q.now();
  EXPECT_LT(q.runDueRealTime(), 0);
  EXPECT_GE(q.now(), before);
}

}  // namespace
