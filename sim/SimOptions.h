#pragma once
// Settings of the simulated conference. The defaults are what the demo uses.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kiv::sim {

// The folders the shipped scenarios are looked for in, in order: $KIV_SCENARIO_DIR alone when it
// is set; else the install tree (share/kiv/scenarios beside the running program's folder, the
// folder the installed package named when the host was built, the one of the prefix the sim was
// built for), then the build tree (the source tree's sim/scenarios).
std::vector<std::string> scenarioSearchPaths();
// The first of scenarioSearchPaths() that exists. When none does, one warning names them all and
// the last is returned (joins then fail with the missing file's name).
std::string defaultScenarioDirectory();
// The folder an installed package keeps the scenarios in (its KivUIKit_SCENARIO_DIR), or none;
// passed on from the package's build flags by this header (below).
void setPackageScenarioDirectory(std::optional<std::string> path);

struct SimOptions {
  std::string scenarioDirectory = defaultScenarioDirectory();
  double connectDelay = 0.3;  // join -> roomDidConnect (or roomDidError)
  double latency = 0.1;       // any other operation -> its callbacks
  double replyDelay = 1.0;    // a message -> a scripted participant's reply, on top of latency
  // The longest chat text the room takes (bytes of UTF-8), as the Janus backend sends at most;
  // a longer one is refused to its sender with roomDidEventError and reaches nobody.
  size_t maxMessageBytes = 8000;
  std::string localClientId = "local";
  std::vector<std::string> devices{"Earpiece", "Speaker", "Bluetooth Headset"};
  std::string selectedDevice = "Earpiece";
};

}  // namespace kiv::sim

#ifdef KIV_PACKAGE_SCENARIO_DIR
// Defined for the users of an installed Kiv::sim (its package configuration): each of their
// files that includes this header notes the package's scenario folder, before main runs.
namespace kiv::sim::detail {
[[maybe_unused]] static const bool packageScenarioDirectoryNoted =
    (setPackageScenarioDirectory(std::string(KIV_PACKAGE_SCENARIO_DIR)), true);
}  // namespace kiv::sim::detail
#endif
