#pragma once
// `kiv-demo --backend janus`: the kit's call view on a real Janus server, with scripted peers in
// processes of their own (kiv-janus-party), played in real time and written out as kiv-demo
// writes its calls on the simulated conference (frames, storyboard, SDK log).
//
// The server is the one a harness state file names (`--server`, from `kiv-janus-harness start`),
// or one this run starts with the harness and stops at its end (root: the harness makes a network
// namespace). The demo issues the tokens itself from the server's config, enters the server's
// namespace (so do the peers, its children), moderates a lecture as Ada King, and plays:
// three peers join, the participant list, a peer's message, a raised hand granted, a peer's mute,
// a peer leaving, the end of the call.
#include <string>

#include "apps/demo/DemoPlayer.h"

namespace kiv::demo {

struct JanusDemoOptions {
  std::string stateFile;  // a running server's state.env; empty: start one with the harness
  std::string harness;    // the harness script
  std::string party;      // the peer program
};

// The harness and peer program of this build (or install).
std::string defaultHarness();
std::string defaultParty();

DemoResult runJanusDemo(const DemoOptions& options, const JanusDemoOptions& janus);

}  // namespace kiv::demo
