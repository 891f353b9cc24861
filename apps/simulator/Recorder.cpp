#include "apps/simulator/Recorder.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace kiv::simulator {
namespace {

// Times to the millisecond, so a file reads well and replays the same.
double rounded(double seconds) { return std::max(0.0, std::round(seconds * 1000) / 1000); }
double tenth(double points) { return std::round(points * 10) / 10; }

// How long after a step its frame is taken: long enough for the panel, the message or the end
// screen the step brings to be there, but before the next step.
constexpr double kShot = 1.0;
constexpr double kTypedShot = 0.3;
constexpr double kShortestShot = 0.05;

}  // namespace

Recorder::Recorder(std::string sim, std::string role, std::string name)
    : sim_(std::move(sim)), role_(std::move(role)), name_(std::move(name)) {}

void Recorder::add(nlohmann::json step) {
  last_ = std::max(last_, step["at"].get<double>() + step.value("shot", 0.5));
  steps_.push_back(std::move(step));
}

void Recorder::flushTyping() {
  if (!typingAt_) return;
  if (!typing_.empty())
    add({{"at", rounded(*typingAt_)}, {"do", "type"}, {"text", typing_}, {"caption", "Typed " + nlohmann::json(typing_).dump()},
         {"shot", kTypedShot}});
  typingAt_.reset();
  typing_.clear();
}

void Recorder::tap(double at, const std::string& target) {
  flushTyping();
  add({{"at", rounded(at)}, {"do", "tap"}, {"target", target}, {"caption", "Tap " + target}, {"shot", kShot}});
}

void Recorder::drag(double at, const std::string& target, ui::Point to) {
  flushTyping();
  add({{"at", rounded(at)},
       {"do", "drag"},
       {"target", target},
       {"to", {tenth(to.x), tenth(to.y)}},
       {"caption", "Drag " + target},
       {"shot", kShot}});
}

void Recorder::type(double at, const std::string& text) {
  if (text.empty()) return;
  if (!typingAt_) typingAt_ = at;
  typing_ += text;
}

bool Recorder::deleteBackward() {
  if (typing_.empty()) {
    warn("a backspace into text typed before another step was left out");
    return false;
  }
  // Back to the start of the last UTF-8 sequence.
  size_t cut = typing_.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(typing_[cut]) & 0xC0) == 0x80) --cut;
  typing_.resize(cut);
  return true;
}

void Recorder::rotate(double at, bool landscape) {
  flushTyping();
  add({{"at", rounded(at)},
       {"do", "rotate"},
       {"orientation", landscape ? "landscape" : "portrait"},
       {"caption", landscape ? "Turned to landscape" : "Turned to portrait"},
       {"shot", kShot}});
}

void Recorder::warn(std::string what) { warnings_.push_back(std::move(what)); }

void Recorder::finish(double at) {
  flushTyping();
  end_ = rounded(at);
}

size_t Recorder::stepCount() const { return steps_.size() + (typingAt_ && !typing_.empty() ? 1 : 0); }

nlohmann::json Recorder::toJson() const {
  Recorder copy = *this;
  copy.flushTyping();
  // Each frame before the next step, so that it shows what its own step did.
  auto& steps = copy.steps_;
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    const double gap = steps[i + 1]["at"].get<double>() - steps[i]["at"].get<double>();
    if (steps[i]["shot"].get<double>() > gap - kShortestShot)
      steps[i]["shot"] = rounded(std::max(kShortestShot, gap - kShortestShot));
  }
  nlohmann::json doc{{"title", "Recorded in kiv-simulator"}, {"sim", sim_}, {"role", role_}, {"name", name_},
                     {"steps", copy.steps_}};
  // The pass runs past its last frame, and past the moment the call ended.
  doc["end"] = rounded(std::max(copy.last_, copy.end_.value_or(0.0)) + 1.0);
  return doc;
}

bool Recorder::write(const std::string& path, std::string* error) const {
  std::error_code ec;
  const auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::ofstream file(path, std::ios::trunc);
  if (file) file << toJson().dump(2) << "\n";
  if (!file) {
    if (error) *error = "the recording could not be written to " + path;
    return false;
  }
  return true;
}

}  // namespace kiv::simulator
