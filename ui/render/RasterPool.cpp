/*
 * Hands numbered tasks to worker threads that are kept between runs, with the calling thread
 * working alongside them. A run publishes its task, counters and a new generation under one mutex;
 * woken workers and the caller then take indexes from the shared counter until none are left, and
 * the caller returns once every task is done.
 */
#include "ui/render/RasterPool.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "ui/core/Log.h"

namespace ui::render {

RasterPool& RasterPool::shared() {
  static RasterPool pool;
  return pool;
}

RasterPool::~RasterPool() {
  for (auto& worker : workers_) worker.request_stop();
  wake_.notify_all();
  workers_.clear();  // joins
}

int RasterPool::defaultThreads() {
  static const int threads = [] {
    if (const char* text = std::getenv("KIV_RASTER_THREADS"); text && *text) {
      const std::string_view value(text);
      int n = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The end check refuses trailing text: "4x" parses as 4 but stops before the x, so the
      // hardware count is used.
      if (error == std::errc{} && end == value.data() + value.size() && n >= 1 && n <= kMaxThreads) return n;
      log::debug("render: KIV_RASTER_THREADS '{}' is not a number from 1 to {}; ignored", value, kMaxThreads);
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when the count is unknown; the clamp makes that 1.
    return static_cast<int>(std::clamp(hardware, 1u, 4u));
  }();
  return threads;
}

void RasterPool::run(size_t count, int threads, const std::function<void(size_t)>& task) {
  if (count == 0) return;
  threads = std::min({threads, kMaxThreads, static_cast<int>(std::min<size_t>(count, kMaxThreads))});
  std::unique_lock runLock(runMutex_, std::try_to_lock);
  // A caller that finds another run in progress does its tasks itself, in order, instead of
  // waiting.
  if (threads <= 1 || !runLock.owns_lock()) {
    for (size_t k = 0; k < count; ++k) task(k);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    while (workers_.size() < static_cast<size_t>(threads - 1))
      workers_.emplace_back([this](std::stop_token stop) { work(stop); });
    task_ = &task;
    count_ = count;
    next_ = 0;
    done_ = 0;
    wanted_ = threads - 1;
    joined_ = 0;
    ++generation_;
  }
  wake_.notify_all();
  unsigned long generation;
  {
    std::lock_guard lock(mutex_);
    generation = generation_;
  }
  drain(generation);
  std::unique_lock lock(mutex_);
  // Waits for finished tasks, not just taken ones, since workers call through a pointer to the
  // caller's function.
  finished_.wait(lock, [&] { return done_ == count_; });
  task_ = nullptr;
  count_ = next_ = done_ = 0;
  wanted_ = 0;
}

void RasterPool::drain(unsigned long generation) {
  std::unique_lock lock(mutex_);
  // A worker that arrives late sees another generation and takes nothing from the newer run.
  while (generation_ == generation && next_ < count_) {
    const size_t k = next_++;
    const std::function<void(size_t)>* task = task_;
    lock.unlock();
    (*task)(k);
    lock.lock();
    if (++done_ == count_) finished_.notify_all();
  }
}

void RasterPool::work(std::stop_token stop) {
  unsigned long seen = 0;
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    // Workers beyond the number wanted keep sleeping, so a smaller run does not use them all.
    if (!wake_.wait(lock, stop, [&] { return generation_ != seen && joined_ < wanted_; })) return;
    seen = generation_;
    ++joined_;
    lock.unlock();
    drain(seen);
    lock.lock();
  }
}

}  // namespace ui::render
