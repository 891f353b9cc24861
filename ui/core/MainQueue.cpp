#include "ui/core/MainQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

constexpr double kTolerance = 1e-9;

using WallClock = std::chrono::steady_clock;

struct MainQueue::Impl {
  // Keyed by (due time, sequence number): equal due times run in scheduling order.
  std::map<std::pair<double, uint64_t>, Work> items;
  uint64_t nextSequence = 0;
  double clock = 0;

  // Work posted from other threads waits here until the main thread takes it in. `hasInbox`
  // spares the main thread the lock when nothing was posted.
  std::mutex inboxMutex;
  std::condition_variable inboxPosted;
  std::vector<Work> inbox;
  std::atomic<bool> hasInbox{false};
  std::function<void()> wake;

  // The tie between the virtual clock and the wall clock of a real-time run.
  std::optional<std::pair<WallClock::time_point, double>> realTimeOrigin;

  void schedule(double due, Work work) {
    if (!work) return;
    items.emplace(std::make_pair(due, nextSequence++), std::move(work));
  }

  void takeInPosted() {
    if (!hasInbox.load(std::memory_order_acquire)) return;
    std::vector<Work> arrived;
    {
      std::lock_guard<std::mutex> lock(inboxMutex);
      arrived.swap(inbox);
      hasInbox.store(false, std::memory_order_release);
    }
    for (auto& work : arrived) schedule(clock, std::move(work));
  }

  // Runs the earliest item if it is due at or before `limit`; the clock moves to its due time.
  // Due times within a nanosecond of the limit count as due: runFor(0.05) twice must run work
  // scheduled 0.1 s ahead although 0.05 + 0.05 falls short of 0.1 in floating point.
  bool runOne(double limit, bool takePosted = true) {
    if (takePosted) takeInPosted();
    if (items.empty()) return false;
    auto it = items.begin();
    if (it->first.first > limit + kTolerance) return false;
    Work work = std::move(it->second);
    if (it->first.first > clock) clock = it->first.first;
    items.erase(it);
    work();
    return true;
  }

  // The virtual time that the wall clock stands for now.
  double realTimeNow() {
    const auto wall = WallClock::now();
    if (!realTimeOrigin) realTimeOrigin.emplace(wall, clock);
    double mapped = realTimeOrigin->second + std::chrono::duration<double>(wall - realTimeOrigin->first).count();
    if (mapped < clock) {
      realTimeOrigin.emplace(wall, clock);
      mapped = clock;
    }
    return mapped;
  }
};

MainQueue::MainQueue() : impl_(new Impl) {}

MainQueue& MainQueue::main() {
  // Never destroyed: work captured at exit may still refer to the queue, and other threads may
  // still post while the process ends.
  static MainQueue* queue = new MainQueue;
  return *queue;
}

void MainQueue::async(Work work) { impl_->schedule(impl_->clock, std::move(work)); }

void MainQueue::asyncAfter(double seconds, Work work) {
  if (!(seconds > 0)) seconds = 0;  // negative and NaN delays count as 0
  impl_->schedule(impl_->clock + seconds, std::move(work));
}

void MainQueue::post(Work work) {
  if (!work) return;
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(impl_->inboxMutex);
    impl_->inbox.push_back(std::move(work));
    impl_->hasInbox.store(true, std::memory_order_release);
    wake = impl_->wake;
  }
  impl_->inboxPosted.notify_all();
  if (wake) wake();
}

void MainQueue::setWakeHandler(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(impl_->inboxMutex);
  impl_->wake = std::move(wake);
}

double MainQueue::now() const { return impl_->clock; }

size_t MainQueue::runFor(double seconds) {
  if (!(seconds > 0)) seconds = 0;
  return runUntil(impl_->clock + seconds);
}

size_t MainQueue::runUntil(double time) {
  size_t count = 0;
  while (impl_->runOne(time)) ++count;
  if (time > impl_->clock) impl_->clock = time;
  return count;
}

size_t MainQueue::runUntilIdle(double maxSeconds) {
  const double limit = impl_->clock + (maxSeconds > 0 ? maxSeconds : 0);
  size_t count = 0;
  while (impl_->runOne(limit)) ++count;
  return count;
}

size_t MainQueue::drain() {
  size_t count = 0;
  while (impl_->runOne(impl_->clock)) ++count;
  return count;
}

double MainQueue::runDueRealTime() {
  // What was scheduled runs at its due times; work posted meanwhile joins at the wall time.
  const double target = impl_->realTimeNow();
  while (impl_->runOne(target, false)) {
  }
  if (target > impl_->clock) impl_->clock = target;
  drain();
  const double next = nextDueTime();
  if (next < 0) return -1;
  const double wait = next - impl_->realTimeNow();
  return wait > 0 ? wait : 0;
}

bool MainQueue::waitForPost(double seconds) {
  std::unique_lock<std::mutex> lock(impl_->inboxMutex);
  auto posted = [this] { return impl_->hasInbox.load(std::memory_order_acquire); };
  if (seconds < 0) {
    impl_->inboxPosted.wait(lock, posted);
    return true;
  }
  return impl_->inboxPosted.wait_for(lock, std::chrono::duration<double>(seconds), posted);
}

void MainQueue::runRealTime(double seconds) {
  const double end = impl_->realTimeNow() + (seconds > 0 ? seconds : 0);
  for (;;) {
    const double wait = runDueRealTime();
    const double left = end - impl_->realTimeNow();
    if (left <= 0) break;
    if (wait == 0) continue;
    waitForPost(wait < 0 ? left : std::min(wait, left));
  }
  runUntil(end);
}

size_t MainQueue::pendingCount() const {
  impl_->takeInPosted();
  return impl_->items.size();
}

double MainQueue::nextDueTime() const {
  impl_->takeInPosted();
  return impl_->items.empty() ? -1.0 : impl_->items.begin()->first.first;
}

void MainQueue::reset() {
  std::vector<Work> posted;
  {
    std::lock_guard<std::mutex> lock(impl_->inboxMutex);
    posted.swap(impl_->inbox);
    impl_->hasInbox.store(false, std::memory_order_release);
  }
  posted.clear();  // outside the lock: a destructor may post
  // Destroying the pending work can release objects whose destructors schedule more: loop.
  while (!impl_->items.empty()) {
    auto items = std::move(impl_->items);
    impl_->items.clear();
  }
  impl_->clock = 0;
  impl_->nextSequence = 0;
  impl_->realTimeOrigin.reset();
}

}  // namespace ui
