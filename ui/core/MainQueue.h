#pragma once
// The main dispatch queue on a virtual clock. Everything runs on one thread; deferred work is
// scheduled at `now() + seconds` and runs when the clock is advanced past that time. Items due at
// the same time run in the order they were scheduled. Work scheduled by work runs in the same
// pass only when it is already due. Tests advance the clock (`runFor`); an application drives it
// in real time (`runRealTime`), which sleeps until the next item is due.
#include <cstdint>
#include <functional>

namespace ui {

class MainQueue {
 public:
  using Work = std::function<void()>;

  static MainQueue& main();

  // Schedules `work` to run as soon as the queue runs (at the current time).
  void async(Work work);
  // Schedules `work` at now() + seconds (negative delays count as 0).
  void asyncAfter(double seconds, Work work);

  // The virtual time in seconds since the queue was created or reset.
  double now() const;

  // Advances the clock by `seconds`, running every item due up to and including the end time,
  // each with the clock set to its due time. Returns the number of items run.
  size_t runFor(double seconds);
  // Runs items until `time` (absolute), as runFor.
  size_t runUntil(double time);
  // Runs every item, advancing the clock as needed, until the queue is empty or `maxSeconds`
  // of virtual time have passed (a guard against self-rescheduling work). Returns items run.
  size_t runUntilIdle(double maxSeconds = 3600);
  // Runs the items due now without advancing the clock.
  size_t drain();

  // Real time: runs for `seconds` of wall time, the virtual clock following the wall clock.
  void runRealTime(double seconds);

  size_t pendingCount() const;
  // Time of the next pending item, or a negative value when none.
  double nextDueTime() const;

  // Drops every pending item and sets the clock back to 0 (tests call this in their fixture).
  void reset();

 private:
  MainQueue();
  struct Impl;
  Impl* impl_;
};

// Shorthands.
inline void async(MainQueue::Work work) { MainQueue::main().async(std::move(work)); }
inline void asyncAfter(double seconds, MainQueue::Work work) { MainQueue::main().asyncAfter(seconds, std::move(work)); }
inline double now() { return MainQueue::main().now(); }

}  // namespace ui
