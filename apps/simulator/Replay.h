#pragma once
// Plays one pass of a demo scenario on a Session in real time, as kiv-demo plays it on the
// virtual clock: each step at its time after the call view was created, through kiv-demo's own
// step player (a finger's touches, typing, turns, the host's recolouring and buttons). Steps for
// the other local role are skipped; a caption is handed on as its step plays.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/demo/DemoScript.h"

namespace kiv::simulator {

class Session;

class Replay {
 public:
  using CaptionSink = std::function<void(const std::string& caption)>;
  // Schedules the pass's steps on the main queue; `role` is the local role the call was joined
  // with.
  Replay(Session& session, const demo::DemoPass& pass, const std::string& role, CaptionSink caption = {});
  // Steps not yet played are dropped; the host's colours and buttons are put back.
  ~Replay();
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  // Steps that could not be played, with what stood in the way, in kiv-demo's words.
  std::vector<std::string> problems() const;
  // Steps played so far (skipped ones not counted).
  size_t played() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kiv::simulator
