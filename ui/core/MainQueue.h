#pragma once
// The main dispatch queue on a virtual clock. Everything runs on one thread; deferred work is
// scheduled at `now() + seconds` and runs when the clock is advanced past that time. Items due at
// the same time run in the order they were scheduled. Work scheduled by work runs in the same
// pass only when it is already due. Tests advance the clock (`runFor`); an application drives it
// in real time (`runRealTime`, or `runDueRealTime` from a loop of its own), the virtual clock
// following the wall clock.
//
// One door is open to other threads: `post`. Everything else is main-thread only.
#include <cstdint>
#include <functional>

namespace ui {

namespace testing {
class StateReset;  // ui/testing/StateReset.h
}

class MainQueue {
 public:
  using Work = std::function<void()>;

  static MainQueue& main();

  // Schedules `work` to run as soon as the queue runs (at the current time).
  void async(Work work);
  // Schedules `work` at now() + seconds (negative delays count as 0).
  void asyncAfter(double seconds, Work work);

  // Thread-safe: hands `work` to the main thread from any thread. It joins the queue as async()
  // would at the next run (any run*, drain or pendingCount call takes it in), so work posted in
  // order runs in order. Wakes a real-time run that is waiting and calls the wake handler.
  void post(Work work);
  // Called on the posting thread after each post, for a host loop that waits on its own events
  // (a window's event wait) instead of on this queue. Set it on the main thread before other
  // threads post; empty by default.
  void setWakeHandler(std::function<void()> wake);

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

  // Real time: runs for `seconds` of wall time, the virtual clock following the wall clock. It
  // sleeps until the next item is due or work is posted; it never spins.
  void runRealTime(double seconds);
  // One step of a real-time loop that the host owns: takes in posted work, runs everything due
  // by the wall clock, and returns the wall seconds until the next item is due (0 when one is
  // due already, a negative value when nothing is scheduled). The first real-time call ties the
  // virtual clock to the wall clock; if the virtual clock has since been run ahead of it, the
  // tie moves so that time never goes back.
  double runDueRealTime();
  // Blocks the main thread until work is posted or `seconds` of wall time have passed (a
  // negative value waits for a post only). Returns true when posted work is waiting.
  bool waitForPost(double seconds);

  size_t pendingCount() const;
  // Time of the next pending item, or a negative value when none.
  double nextDueTime() const;

 private:
  friend class testing::StateReset;
  // Drops every pending item and sets the clock back to 0.
  void reset();

  MainQueue();
  struct Impl;
  Impl* impl_;
};

// Shorthands.
inline void async(MainQueue::Work work) { MainQueue::main().async(std::move(work)); }
inline void asyncAfter(double seconds, MainQueue::Work work) { MainQueue::main().asyncAfter(seconds, std::move(work)); }
inline double now() { return MainQueue::main().now(); }

}  // namespace ui
