#pragma once
// The simulated conference as the kit's SDK backend.
//
//   kiv::sim::install();   // every call view now joins simulated rooms
//   auto call = kiv::KivVideoViewClass::create("sim:group?role=moderator&name=Ada", host);
//
// The token's form is described in sim/Token.h, the scenarios in sim/README.md.
#include <memory>

#include "sim/SimOptions.h"

namespace kiv::sim {

class Conference;

// Installs the simulated conference in KivRtcFactory (rtc and local preview), replacing any
// earlier backend.
void install(SimOptions options = {});
// Removes whatever backend is installed.
void uninstall();
// The conference of the most recent join through an installed simulated backend, if it lives.
std::shared_ptr<Conference> lastConference();

}  // namespace kiv::sim
