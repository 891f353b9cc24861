#pragma once
// kiv-demo's command line (apps/demo/README.md):
//   kiv-demo [--scenario NAME|FILE] [--role moderator|participant] [--out DIR] [--scale 1|2|3]
//            [--frames every-N-ms|at-events] [--backend sim|janus] [--server STATE_FILE]
//            [--harness PATH] [--party PATH]
#include <optional>
#include <string>
#include <vector>

#include "apps/demo/DemoPlayer.h"
#include "apps/demo/JanusDemo.h"

namespace kiv::demo {

// Exit status of kiv-demo (apps/demo/README.md).
inline constexpr int kExitClean = 0;
inline constexpr int kExitProblems = 1;  // a step not played, an output not written, a room error
inline constexpr int kExitUsage = 2;     // bad arguments, a faulty scenario, an unusable --out

struct DemoCommandLine {
  std::string scenario = "tour";
  DemoOptions options;
  std::string backend = "sim";  // or "janus" (apps/demo/JanusDemo.h)
  JanusDemoOptions janus;
  // Set when the program ends here: kExitClean after --help, kExitUsage for a bad argument;
  // `message` is what to print (the help on stdout, the reason on stderr).
  std::optional<int> exitStatus;
  std::string message;
};

DemoCommandLine parseCommandLine(const std::vector<std::string>& arguments);  // without the program name

// The --frames value: "at-events" (none), or "every-N-ms" with N of 50 or more (N / 1000 s; an
// interval longer than a call gives no frames). Throws std::invalid_argument with the reason
// (to follow "--frames: ") for anything else.
std::optional<double> parseFrames(const std::string& value);

}  // namespace kiv::demo
