#include "ui/core/MainQueue.h"

#include <chrono>
#include <map>
#include <thread>
#include <utility>

namespace ui {

constexpr double kTolerance = 1e-9;

struct MainQueue::Impl {
  // Keyed by (due time, sequence number): equal due times run in scheduling order.
  std::map<std::pair<double, uint64_t>, Work> items;
  uint64_t nextSequence = 0;
  double clock = 0;

  void schedule(double due, Work work) {
    if (!work) return;
    items.emplace(std::make_pair(due, nextSequence++), std::move(work));
  }

  // Runs the earliest item if it is due at or before `limit`; the clock moves to its due time.
  // Due times within a nanosecond of the limit count as due: runFor(0.05) twice must run work
  // scheduled 0.1 s ahead although 0.05 + 0.05 falls short of 0.1 in floating point.
  bool runOne(double limit) {
    if (items.empty()) return false;
    auto it = items.begin();
    if (it->first.first > limit + kTolerance) return false;
    Work work = std::move(it->second);
    if (it->first.first > clock) clock = it->first.first;
    items.erase(it);
    work();
    return true;
  }
};

MainQueue::MainQueue() : impl_(new Impl) {}

MainQueue& MainQueue::main() {
  // Never destroyed: work captured at exit may still refer to the queue.
  static MainQueue* queue = new MainQueue;
  return *queue;
}

void MainQueue::async(Work work) { impl_->schedule(impl_->clock, std::move(work)); }

void MainQueue::asyncAfter(double seconds, Work work) {
  if (!(seconds > 0)) seconds = 0;  // negative and NaN delays count as 0
  impl_->schedule(impl_->clock + seconds, std::move(work));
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

void MainQueue::runRealTime(double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const double startVirtual = impl_->clock;
  const double end = startVirtual + (seconds > 0 ? seconds : 0);
  for (;;) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double target = std::min(end, startVirtual + elapsed);
    runUntil(target);
    if (target >= end) break;
    double next = nextDueTime();
    double wake = (next < 0 || next > end) ? end : next;
    double wait = wake - impl_->clock;
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.05)));
  }
}

size_t MainQueue::pendingCount() const { return impl_->items.size(); }

double MainQueue::nextDueTime() const { return impl_->items.empty() ? -1.0 : impl_->items.begin()->first.first; }

void MainQueue::reset() {
  // Destroying the pending work can release objects whose destructors schedule more: loop.
  while (!impl_->items.empty()) {
    auto items = std::move(impl_->items);
    impl_->items.clear();
  }
  impl_->clock = 0;
  impl_->nextSequence = 0;
}

}  // namespace ui
