#pragma once
// Plays a demo script the way a host application runs the kit: for each pass it installs the
// simulated conference (behind logging decorators), makes a phone-sized window, creates the call
// view with a token for the pass's sim scenario, acts as its state delegate, and plays the
// pass's steps on the main queue's virtual clock, touching the screen through the window like a
// finger. It writes numbered PNG frames, a storyboard and the SDK log into the output folder
// (apps/demo/OutputFolder.h: checked before anything is played, each file complete or absent).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/demo/DemoScript.h"
#include "apps/demo/SdkLog.h"

namespace kiv::demo {

struct DemoOptions {
  std::string outDir = "kiv-demo-out";
  double scale = 2;
  // Frames at the steps that carry a caption, or (when set) every this many seconds.
  std::optional<double> frameInterval;
  // Plays every pass with this local role; steps meant for the other role are skipped.
  std::optional<std::string> role;
};

struct DemoFrame {
  int number = 0;  // 1, 2, ... over the whole run; a frame that could not be written keeps its number
  size_t pass = 0;
  double time = 0;  // seconds since the pass's call view was created
  std::string caption;
  std::string path;
};

struct PassOutcome {
  std::string title;
  std::string role;
  int disconnects = 0;  // disconnectWithResponse calls the host received
  int errors = 0;       // connectErrorWithReason calls
  std::string lastError;
  bool connected = false;  // a room was ever handed to the call view
};

struct DemoResult {
  // Why the output folder cannot be used (it cannot be made, or no file can be written in it);
  // nothing was played then.
  std::optional<std::string> unusableOutput;
  std::vector<DemoFrame> frames;  // the frames written
  std::vector<PassOutcome> passes;
  // Steps that could not be played (the thing to touch was not on screen), outputs that could
  // not be written (once per reason, with the system's reason), and connection errors. Empty for
  // a clean run.
  std::vector<std::string> problems;
  std::shared_ptr<SdkLog> log;
  std::string storyboardPath;  // empty unless the storyboard was written
  std::string logPath;         // empty unless the SDK log was written
  std::string framesDir;
};

DemoResult runDemo(const DemoScript& script, const DemoOptions& options);

}  // namespace kiv::demo
