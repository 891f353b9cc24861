#pragma once
// What a scenario step does to the phone, as a finger or the host does it: kiv-demo plays steps
// on the virtual clock, kiv-simulator replays them in its window in real time.
#include <memory>
#include <string>

#include "apps/demo/DemoScript.h"

namespace ui {
class Window;
}

namespace kiv {
class KivVideoViewClass;
}

namespace kiv::demo {

class SdkLog;

struct StepStage {
  ui::Window& window;
  KivVideoViewClass& call;
  // Owns the actions of the host's own buttons (a hostButtons step); usually the host.
  std::shared_ptr<const void> host;
  // Hears what the host does (recolouring, its buttons); may be null.
  std::shared_ptr<SdkLog> log;
};

// Which of the host's settings the steps played so far changed, so the host can put them back.
struct HostChanges {
  bool colours = false;
  bool buttons = false;
};

// Plays one step (a shot does nothing) on the window as laid out now. Returns what stood in the way (the target was not on
// screen, or covered), empty when the step was played.
std::string playStep(const DemoStep& step, const StepStage& stage, HostChanges& changes);

// Words for a step, for logs and messages: "tap bottom:muteAudio", "rotate to landscape", ...
std::string describeStep(const DemoStep& step);

}  // namespace kiv::demo
