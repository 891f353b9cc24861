#pragma once
// kiv-simulator's real-time loop: the main queue on the wall clock, the window's events as the
// phone's input, and a frame whenever the screen changed. It sleeps in the window's event wait
// until the next main-queue item is due, an event arrives, work is posted from another thread,
// or the next frame of something moving is due; nothing spins. Frames come at most at the
// display's refresh rate; a screen where nothing changes costs no frames at all.
//
// "Changed" means: an input event was handled, main-queue work ran, the window was uncovered, or
// the screen shows something that moves by itself (ScreenActivity). A minimized window draws
// nothing until it is restored.
#include <SDL.h>

#include <cstdint>
#include <optional>

#include "apps/simulator/Display.h"
#include "apps/simulator/FramePainter.h"
#include "apps/simulator/Session.h"

namespace kiv::simulator {

struct LoopOptions {
  // Frames per second of the player views' pictures (video); 0 draws them anew only when a frame
  // is drawn for another reason.
  double videoFps = 15;
  // Frames per second at most; 0 takes the display's refresh rate.
  double maxFps = 0;
  // How long a closed window waits for the room to confirm the end of the call.
  double closeTimeout = 3;
};

class Simulator {
 public:
  Simulator(Session& session, Display& display, LoopOptions options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  enum class Outcome {
    closed,      // the window was closed (the call ended first, as the end-call button ends it)
    joinFailed,  // the host was told the room could not be joined
    timeUp,      // `seconds` passed
  };
  // Runs until the window is closed, the join fails, or `seconds` of wall time have passed.
  Outcome run(std::optional<double> seconds = std::nullopt);

  struct Stats {
    uint64_t frames = 0;
    uint64_t wakes = 0;  // returns from the event wait
    double paintSeconds = 0;
  };
  const Stats& stats() const { return stats_; }

  // One event of the window, as the loop handles it. True when it did something to the phone.
  bool handle(const SDL_Event& event);

 private:
  void close();
  void drawFrame(double now);
  void syncTextInput();

  Session& session_;
  Display& display_;
  LoopOptions options_;
  FramePainter painter_;
  Stats stats_;
  bool changed_ = true;
  bool closing_ = false;
  bool minimized_ = false;  // nothing to draw for: the main queue runs on, frames wait
  double closeDeadline_ = 0;
  double lastFrame_ = -1;  // main-queue time of the last frame
};

}  // namespace kiv::simulator
