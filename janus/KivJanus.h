#pragma once
// The Janus backend as the kit's SDK: calls join rooms on a Janus server.
//
//   kiv::janus::install();   // every call view now joins Janus rooms
//   auto call = kiv::KivVideoViewClass::create(token, host);   // a token from kiv-janus-token
//
// The token's form is described in janus/Token.h, the server and its harness in janus/README.md.
#include <functional>
#include <memory>

#include "janus/JanusOptions.h"
#include "kit/core/sdk/KivRtc.h"

namespace kiv::janus {

class Call;

// Wraps each rtc before the kit gets it (a host that logs the SDK calls puts its own in front).
using RtcDecorator = std::function<std::shared_ptr<KivRtc>(std::shared_ptr<KivRtc> rtc)>;

// Installs the Janus backend in KivRtcFactory, replacing any earlier backend.
void install(JanusOptions options = {}, RtcDecorator decorate = {});
void uninstall();
// The call of the most recent join through the installed backend, if it lives.
std::shared_ptr<Call> lastCall();

}  // namespace kiv::janus
