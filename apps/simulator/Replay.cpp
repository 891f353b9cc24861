/*
 * Turns a demo pass into delayed main-queue blocks as soon as the object is built; nothing else
 * drives the playback. The blocks and the Replay share one State, which the blocks hold weakly, so
 * a block that comes due after the State is gone does nothing. Played steps note in it what they
 * changed, and the destructor undoes just that.
 */
#include "apps/simulator/Replay.h"

#include <cstdio>

#include "apps/demo/StepPlayer.h"
#include "apps/simulator/Session.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/settings/KivSetting.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"

namespace kiv::simulator {

struct Replay::State {
  Session* session = nullptr;
  CaptionSink caption;
  demo::HostChanges changes;
  std::vector<std::string> problems;
  size_t played = 0;
  ui::Color top, bottom;
};

Replay::Replay(Session& session, const demo::DemoPass& pass, const std::string& role, CaptionSink caption)
    : state_(std::make_shared<State>()) {
  state_->session = &session;
  state_->caption = std::move(caption);
  // Read before any step can run, so these are the colours to go back to.
  state_->top = KivSetting::shared().topViewColor;
  state_->bottom = KivSetting::shared().bottomViewColor;
  std::weak_ptr<State> weak = state_;
  for (const auto& step : pass.steps) {
    if (step.role && *step.role != role) continue;
    // Step times count from the call's creation: a step at 5 s queued at 0.2 s waits 4.8 s.
    ui::asyncAfter(step.at - session.elapsed(), [weak, step] {
      auto state = weak.lock();
      if (!state || state->session->hasEnded()) return;
      Session& s = *state->session;
      // The host's own buttons act while the replay lives.
      const std::string missed = demo::playStep(step, {s.window(), *s.call(), state, nullptr}, state->changes);
      // Counts steps that were missed too.
      ++state->played;
      if (!missed.empty()) {
        char at[32];
        std::snprintf(at, sizeof at, "%.1f", step.at);
        state->problems.push_back("step at " + std::string(at) + " s (" + demo::describeStep(step) + "): " + missed);
      }
      if (!step.caption.empty() && state->caption) state->caption(step.caption);
    });
  }
}

Replay::~Replay() {
  auto& settings = KivSetting::shared();
  if (state_->changes.colours) {
    settings.updateTopOptionView(state_->top);
    settings.updateBottomOptionView(state_->bottom);
  }
  if (state_->changes.buttons) settings.configureBottomOptionList({});
}

std::vector<std::string> Replay::problems() const { return state_->problems; }
size_t Replay::played() const { return state_->played; }

}  // namespace kiv::simulator
