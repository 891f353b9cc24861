#pragma once
// Threads that draw parts of a frame at the same time (internal to ui/render).
//
//   RasterPool::shared().run(bands.size(), threads, [&](size_t k) { drawBand(bands[k]); });
//
// run() hands out the tasks 0..count-1 to at most `threads` threads, the calling one among
// them, and returns when all are done. The worker threads are the process's, started when first
// needed and kept; one run at a time uses them: a run that starts while another is under way (a
// frame drawn on another thread, or a task that runs tasks itself) does its tasks on its own
// thread.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ui::render {

class RasterPool {
 public:
  static RasterPool& shared();
  ~RasterPool();
  RasterPool(const RasterPool&) = delete;
  RasterPool& operator=(const RasterPool&) = delete;

  void run(size_t count, int threads, const std::function<void(size_t)>& task);

  // How many threads draw a frame when nothing else is said: KIV_RASTER_THREADS when set to a
  // number from 1 to kMaxThreads, else the machine's hardware threads up to 4.
  static int defaultThreads();
  static constexpr int kMaxThreads = 16;

 private:
  RasterPool() = default;
  void work(std::stop_token stop);
  // Takes tasks of run `generation` until none is left or another run began (caller holds no
  // lock).
  void drain(unsigned long generation);

  std::mutex runMutex_;  // one run at a time
  std::mutex mutex_;     // guards what follows
  std::condition_variable_any wake_;
  std::condition_variable finished_;
  std::vector<std::jthread> workers_;
  const std::function<void(size_t)>* task_ = nullptr;
  size_t count_ = 0;
  size_t next_ = 0;      // the next task to hand out
  size_t done_ = 0;      // tasks finished
  int wanted_ = 0;       // workers that may join the current run
  int joined_ = 0;       // workers that joined it
  unsigned long generation_ = 0;
};

}  // namespace ui::render
