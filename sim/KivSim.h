#pragma once
// The simulated conference as the kit's SDK backend.
//
//   kiv::sim::install();   // every call view now joins simulated rooms
//   auto call = kiv::KivVideoViewClass::create("sim:group?role=moderator&name=Ada", host);
//
// The token's form is described in sim/Token.h, the scenarios in sim/README.md.
#include <functional>
#include <memory>

#include "kit/core/sdk/KivRtc.h"
#include "sim/SimOptions.h"

namespace kiv::sim {

class Conference;

// Wraps each simulated rtc before the kit gets it (a host that logs or inspects the SDK calls
// puts its own KivRtc in front); returns the rtc the call view is to use.
using RtcDecorator = std::function<std::shared_ptr<KivRtc>(std::shared_ptr<KivRtc> rtc)>;

// Installs the simulated conference in KivRtcFactory (rtc and local preview), replacing any
// earlier backend. With `decorate`, every rtc the factory makes is passed through it first.
void install(SimOptions options = {}, RtcDecorator decorate = {});
// Removes whatever backend is installed.
void uninstall();
// The conference of the most recent join through an installed simulated backend, if it lives.
std::shared_ptr<Conference> lastConference();

}  // namespace kiv::sim
