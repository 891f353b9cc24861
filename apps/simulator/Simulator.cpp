#include "apps/simulator/Simulator.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "apps/simulator/ScreenActivity.h"
#include "kit/core/KivVideoViewClass.h"
#include "ui/controls/TextView.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"

namespace kiv::simulator {
namespace {

// Points a finger moves per wheel click.
constexpr double kWheelStep = 40;

double wallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Simulator::Simulator(Session& session, Display& display, LoopOptions options)
    : session_(session), display_(display), options_(options) {
  // Work posted by other threads (a backend's network thread) wakes the event wait.
  const uint32_t type = display_.wakeEventType();
  ui::MainQueue::main().setWakeHandler([type] {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  });
}

Simulator::~Simulator() { ui::MainQueue::main().setWakeHandler({}); }

bool Simulator::handle(const SDL_Event& event) {
  const auto finger = [this](int x, int y) { return display_.toPoints(x, y); };
  switch (event.type) {
    case SDL_QUIT: close(); return true;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: close(); return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: session_.touchCancel(); return true;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: minimized_ = true; return false;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: minimized_ = false; return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: return true;
        default: return false;
      }
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT) return false;
      SDL_CaptureMouse(SDL_TRUE);
      session_.touchDown(finger(event.button.x, event.button.y));
      return true;
    case SDL_MOUSEMOTION:
      if (!(event.motion.state & SDL_BUTTON_LMASK) || !session_.isTouching()) return false;
      session_.touchMove(finger(event.motion.x, event.motion.y));
      return true;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT) return false;
      SDL_CaptureMouse(SDL_FALSE);
      session_.touchUp(finger(event.button.x, event.button.y));
      return true;
    case SDL_MOUSEWHEEL: {
      const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      // Turning the wheel away from you shows what is above, as a finger moving down does.
      return session_.scroll(finger(event.wheel.mouseX, event.wheel.mouseY), -event.wheel.preciseX * flip * kWheelStep,
                             event.wheel.preciseY * flip * kWheelStep);
    }
    case SDL_TEXTINPUT: session_.typeText(event.text.text); return true;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      const bool command = (event.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
      const bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
      if (command && (key == SDLK_LEFT || key == SDLK_RIGHT)) {
        session_.rotate(!session_.isLandscape());
      } else if (command && key == SDLK_k) {
        session_.toggleKeyboard();
      } else if (command && (key == SDLK_q || key == SDLK_w)) {
        close();
      } else if (key == SDLK_BACKSPACE) {
        session_.deleteBackward();
      } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        session_.pressReturn(shift);
      } else {
        return false;
      }
      return true;
    }
    default: return false;  // the wake event among them: the work it stands for marks the change
  }
}

void Simulator::close() {
  if (closing_) return;
  closing_ = true;
  session_.touchCancel();
  display_.hide();
  closeDeadline_ = wallSeconds() + options_.closeTimeout;
  // A call that is on ends as the end-call button ends it; the loop then waits for the room.
  if (!session_.endCall()) closeDeadline_ = 0;
}

void Simulator::syncTextInput() {
  auto input = session_.textInput();
  std::optional<ui::Rect> area;
  if (input) area = input->convert(input->bounds(), nullptr);
  display_.setTextInput(input != nullptr, area);
}

void Simulator::drawFrame(double now) {
  const double start = wallSeconds();
  ui::Window& window = session_.window();
  window.layoutIfNeeded();
  const auto& frame = painter_.paint(window, now, display_.pixelScale());
  display_.present(frame, &painter_.damage());
  stats_.paintSeconds += wallSeconds() - start;
  ++stats_.frames;
  lastFrame_ = now;
  changed_ = false;
}

Simulator::Outcome Simulator::run(std::optional<double> seconds) {
  auto& queue = ui::MainQueue::main();
  const double end = seconds ? wallSeconds() + *seconds : 0;
  const double refresh = options_.maxFps > 0 ? options_.maxFps : display_.refreshRate();
  const double framePeriod = 1.0 / std::max(1.0, refresh);
  const double videoPeriod = options_.videoFps > 0 ? 1.0 / options_.videoFps : 0;

  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (handle(event)) changed_ = true;

    const double due = queue.nextDueTime();
    const double queueWait = queue.runDueRealTime();
    const double now = queue.now();
    if (due >= 0 && due <= now + 1e-9) changed_ = true;  // work ran

    if (session_.joinFailed()) return Outcome::joinFailed;
    if (closing_ && (session_.hasEnded() || wallSeconds() >= closeDeadline_)) return Outcome::closed;
    if (seconds && wallSeconds() >= end) return Outcome::timeUp;

    // What needs a frame, and when the next one is due.
    double wait = queueWait;  // < 0: nothing scheduled
    auto sooner = [&wait](double t) { wait = wait < 0 ? t : std::min(wait, t); };
    if (!closing_ && !minimized_) {
      // The phone turned (by key, or by a replayed step): the window follows.
      display_.resize(session_.window().bounds().size);
      syncTextInput();
      const ScreenActivity activity = scanActivity(session_.window(), now);
      // Video and spinners change in steps: a frame one period after the last.
      double period = activity.stepPeriod;
      if (activity.video && videoPeriod > 0) period = std::min(period, videoPeriod);
      const bool stepDue = std::isfinite(period) && (lastFrame_ < 0 || now >= lastFrame_ + period - 1e-4);
      if (changed_ || activity.moving || stepDue) {
        const double nextFrame = lastFrame_ < 0 ? now : lastFrame_ + framePeriod;
        if (now >= nextFrame - 1e-4) {
          drawFrame(now);
        } else {
          sooner(nextFrame - now);
        }
      }
      if (activity.moving) sooner(std::max(0.0, lastFrame_ + framePeriod - now));
      if (std::isfinite(period)) sooner(std::max(0.0, lastFrame_ + period - now));
    }
    if (closing_) sooner(std::max(0.0, closeDeadline_ - wallSeconds()));
    if (seconds) sooner(std::max(0.0, end - wallSeconds()));

    // Sleep until then or until an event arrives; whole milliseconds, rounded up, so a wait of
    // a fraction of one does not turn into a spin.
    const int ms = wait < 0 ? -1 : static_cast<int>(std::ceil(wait * 1000));
    const bool got = ms < 0 ? SDL_WaitEvent(&event) != 0 : SDL_WaitEventTimeout(&event, std::max(ms, 1)) != 0;
    ++stats_.wakes;
    if (got && handle(event)) changed_ = true;
  }
}

}  // namespace kiv::simulator
