#pragma once
// Writes down what a person does with the simulated phone as a kiv-demo scenario (one pass, see
// apps/demo/README.md): taps at their targets, drags, typing and rotations, each at its time
// after the call view was created and captioned, so that kiv-demo replays the call into a
// storyboard with a frame after every step.
//
// Typing is gathered into one "type" step per run of keys; a backspace takes back the last
// character of the run still being gathered. What a demo scenario cannot express (a backspace
// into text typed before, the keyboard shown or hidden by key, a scroll by the wheel over no
// free spot) is left out and listed in warnings().
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "ui/core/Geometry.h"

namespace kiv::simulator {

class Recorder {
 public:
  // The pass's sim scenario (a name or a file path, as kiv-demo resolves it), the local role and
  // the local user's name.
  Recorder(std::string sim, std::string role, std::string name);

  // Times are seconds after the call view was created.
  void tap(double at, const std::string& target);
  void drag(double at, const std::string& target, ui::Point to);
  void type(double at, const std::string& text);
  // Takes back the last character typed in the run being gathered; false (and a warning) when
  // there is none.
  bool deleteBackward();
  void rotate(double at, bool landscape);
  // Something the person did that a demo scenario cannot hold.
  void warn(std::string what);
  // The call is over at `at`: the pass runs until a moment after it.
  void finish(double at);

  size_t stepCount() const;
  const std::vector<std::string>& warnings() const { return warnings_; }

  // The scenario: {"title", "sim", "role", "name", "steps": [...], "end"}.
  nlohmann::json toJson() const;
  // Writes it (pretty-printed); false with `error` set when the file cannot be written.
  bool write(const std::string& path, std::string* error) const;

 private:
  void flushTyping();
  void add(nlohmann::json step);
  std::string sim_, role_, name_;
  nlohmann::json steps_ = nlohmann::json::array();
  std::optional<double> typingAt_;
  std::string typing_;
  std::optional<double> end_;
  double last_ = 0;
  std::vector<std::string> warnings_;
};

}  // namespace kiv::simulator
