#pragma once
// The demo's own scenario: what the local user does with the phone while the simulated
// conference plays its participants. A file holds one or more passes; each pass is one call on
// one phone (a sim scenario, the local role and name) and a list of timed steps: touches a finger
// makes, host actions, rotations, and the moments to capture as frames.
//
//   {"title": "...", "passes": [{"sim": "demo-lecture", "role": "moderator", "name": "Ada",
//     "steps": [{"at": 1.5, "do": "tap", "target": "bottom:muteAudio", "caption": "Muted"}]}]}
//
// A file without "passes" is itself one pass. The format is described in apps/demo/README.md.
// A file is checked whole when it is loaded, including the sim scenario each pass names; any
// fault throws DemoScriptError naming the file, the entry and the field.
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/core/Color.h"
#include "ui/core/Geometry.h"

namespace kiv::demo {

class DemoScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class StepAction { shot, tap, drag, type, rotate, recolour, hostButtons };

// A button of a host's own bottom-bar set. A known tag (1 to 6) gets the bar's action; every
// button with a toast also gets the host's own action, which shows that toast.
struct HostButton {
  long tag = 0;
  std::string title;
  std::string image;          // the kit's image of that name, if any
  std::string selectedImage;  // likewise, for the selected state
  std::string toast;
};

struct DemoStep {
  double at = 0;  // seconds after the call view was created
  StepAction action = StepAction::shot;
  std::string caption;  // a frame is captured `shot` seconds after the step when set
  double shot = 0.5;
  std::optional<std::string> role;  // the step is played only for this local role
  std::string target;               // tap, drag
  ui::Point to;                     // drag: where the finger lifts, in window points
  std::string text;                 // type
  bool landscape = false;           // rotate
  std::optional<ui::Color> top;     // recolour
  std::optional<ui::Color> bottom;
  std::vector<HostButton> buttons;  // hostButtons
};

struct DemoPass {
  std::string title;
  std::string simName;       // the sim scenario's name (its file name without ".json")
  std::string simDirectory;  // the folder that holds it
  std::string role = "participant";
  std::string name = "Me";
  std::vector<DemoStep> steps;  // in time order (stable)
  double end = 0;               // the pass runs until this time (after its last step)
};

struct DemoScript {
  std::string source;  // the file it came from, for messages
  std::string title;
  std::vector<DemoPass> passes;

  // Validates `document`; `source` names it in messages and `baseDirectory` resolves the sim
  // scenarios it names (see resolveSim).
  static DemoScript parse(const nlohmann::json& document, const std::string& source, const std::string& baseDirectory);
  static DemoScript load(const std::string& path);
};

// Where a pass's "sim" value points: a value with a '/' or ending in ".json" is a file relative
// to `baseDirectory`; a bare name is looked up in `baseDirectory`/sim/, then in the shipped demo
// scenarios' sim/ folder, then in the simulated conference's own scenario folder. Returns
// {directory, name}.
std::pair<std::string, std::string> resolveSim(const std::string& value, const std::string& baseDirectory);

// The folder of the shipped demo scenarios: $KIV_DEMO_SCENARIO_DIR alone when it is set; else the
// first that exists of the install tree's (share/kiv/demo beside an installed kiv-demo's folder)
// and the source tree's apps/demo/scenarios.
std::string defaultDemoScenarioDirectory();
// A --scenario value: an existing file, else a name in the demo scenario folder. Throws
// DemoScriptError when neither exists.
std::string findDemoScenario(const std::string& nameOrFile);

// "#rrggbb" or "#rrggbbaa".
std::optional<ui::Color> parseColor(const std::string& text);

// Whether `target` names something a finger can be sent to (see apps/demo/README.md); on false,
// `why` says what is wrong.
bool isValidTarget(const std::string& target, std::string* why = nullptr);

}  // namespace kiv::demo
