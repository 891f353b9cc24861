#pragma once
// The conferencing backends kiv-simulator can run a call on, compiled in as a table: each entry
// checks a room token before the window opens and installs itself in KivRtcFactory. The
// simulated conference is always there; another backend is one more entry in backends()
// (Backends.cpp), built when its library is.
#include <functional>
#include <string>
#include <vector>

namespace kiv::simulator {

// What a backend is given for one call.
struct CallSetup {
  std::string token;              // the room token: a secret, never logged or quoted
  std::string scenarioDirectory;  // the simulated conference: the folder of the token's scenario
};

struct Backend {
  std::string name;     // what --backend takes
  std::string summary;  // one line for --help
  // Why the call cannot be joined (a reason a person can act on, never quoting the token), or
  // empty when it can.
  std::function<std::string(const CallSetup&)> check;
  // Installs the backend in KivRtcFactory for the call.
  std::function<void(const CallSetup&)> install;
  // Whether a call on it can be recorded as a demo scenario (kiv-demo plays its scenarios on
  // the simulated conference only).
  bool recordable = false;
};

// The compiled-in backends; the first is the default.
const std::vector<Backend>& backends();
const Backend* findBackend(const std::string& name);
std::string backendNames();

// The simulated conference's scenario a --scenario value names: a name among the shipped rooms
// (the demo's, then the sim's own) or a scenario file. Returns {folder, name}; `error` is set
// (and the folder empty) when there is none or it is malformed.
struct SimScenario {
  std::string directory;
  std::string name;
};
SimScenario findSimScenario(const std::string& value, std::string* error);
// The shipped scenario names, comma-separated, for messages.
std::string simScenarioNames();

}  // namespace kiv::simulator
