#pragma once
// Settings of the simulated conference. The defaults are what the demo uses.
#include <string>
#include <vector>

namespace kiv::sim {

// The folder of the shipped scenarios: $KIV_SCENARIO_DIR when set, else the source tree's
// sim/scenarios.
std::string defaultScenarioDirectory();

struct SimOptions {
  std::string scenarioDirectory = defaultScenarioDirectory();
  double connectDelay = 0.3;  // join -> roomDidConnect (or roomDidError)
  double latency = 0.1;       // any other operation -> its callbacks
  double replyDelay = 1.0;    // a message -> a scripted participant's reply, on top of latency
  std::string localClientId = "local";
  std::vector<std::string> devices{"Earpiece", "Speaker", "Bluetooth Headset"};
  std::string selectedDevice = "Earpiece";
};

}  // namespace kiv::sim
