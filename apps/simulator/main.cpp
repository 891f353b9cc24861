// kiv-simulator: the kit in a desktop window the size of a phone's screen, on the simulated
// conference (or another compiled-in backend), used with the mouse and the keyboard.
//
//   kiv-simulator [--scenario NAME|FILE] [--role moderator|participant] [--name NAME]
//                 [--device 390x844|320x568|375x667|430x932] [--scale S] [--video-fps N]
//                 [--backend NAME] [--token-file FILE|-] [--record FILE] [--replay NAME|FILE]
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "apps/demo/DemoScript.h"
#include "apps/demo/PhoneHost.h"
#include "apps/simulator/Backends.h"
#include "apps/simulator/Devices.h"
#include "apps/simulator/Display.h"
#include "apps/simulator/Recorder.h"
#include "apps/simulator/Replay.h"
#include "apps/simulator/Session.h"
#include "apps/simulator/Simulator.h"
#include "kit/core/sdk/KivRtcFactory.h"
#include "sim/Token.h"

// Fontconfig keeps its caches until the process ends, libdbus (which SDL uses for the screen
// saver and input methods) its connection, and PulseAudio's client the context of a failed
// connection (the Janus backend's audio outputs probed without a sound server); a leak-checking
// build should not report them (the symbol is only read by LeakSanitizer).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libpulse.so\n";
}

namespace {

namespace fs = std::filesystem;
using namespace kiv::simulator;

constexpr int kUsage = 2;    // a fault in what the person asked for
constexpr int kFailure = 1;  // it could not be done

// Prints the message to stderr and hands the exit code back, so a caller can report and leave in
// one statement.
int refuse(const std::string& message, int code = kUsage) {
  std::fprintf(stderr, "kiv-simulator: %s\n", message.c_str());
  return code;
}

// The room token from a file ("-": standard input): its first line, without the line break.
bool readToken(const std::string& source, std::string* token, std::string* error) {
  std::string line;
  if (source == "-") {
    // A failed or empty read leaves the line empty, and the check for an empty token below reports
    // it.
    std::getline(std::cin, line);
  } else {
    std::ifstream file(source);
    if (!file) {
      *error = "the token file " + source + " cannot be read";
      return false;
    }
    std::getline(file, line);
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
  if (line.empty()) {
    *error = "the token file " + source + " holds no token";
    return false;
  }
  *token = line;
  return true;
}

const char* kKeys =
    "  mouse: the finger (click to tap, drag to drag); wheel: scroll a list\n"
    "  keys: type into the chat; Return sends (Shift+Return: a new line); Backspace deletes\n"
    "  Ctrl+Left or Ctrl+Right: rotate; Ctrl+K: show or hide the keyboard; Ctrl+Q or closing the window: end the call\n";

}  // namespace

// One call the window shows: the room, and for a replay the pass it plays.
struct Call {
  CallSetup setup;
  std::string role;
  std::string title;
  // Points into the loaded script's passes and does not own them; null for a call that is not a
  // replay.
  const kiv::demo::DemoPass* pass = nullptr;
};

// Works in three stages: parse the options, build and check the list of calls, then run the calls
// one after another in a single window. Faults in the request return kUsage before a window opens;
// what fails after that gives kFailure.
int main(int argc, char** argv) {
  CLI::App app{"kiv-simulator: the kit in a phone-sized window, on the simulated conference"};
  std::string scenario = "group";
  std::string role = "moderator";
  std::string name = "Me";
  std::string device = devicePresets().front().name;
  // Zero stands for "not given" and is passed on to the display; the range check below applies
  // only to a value given on the command line.
  double scale = 0;
  double videoFps = 15;
  std::string backendName = backends().front().name;
  std::string tokenFile;
  std::string recordPath;
  std::string replayName;
  app.add_option("--scenario", scenario, "the simulated room: a name (" + simScenarioNames() + ") or a scenario file")
      ->capture_default_str();
  app.add_option("--role", role, "the local user's role")->check(CLI::IsMember({"moderator", "participant"}))->capture_default_str();
  app.add_option("--name", name, "the local user's name")->capture_default_str();
  app.add_option("--device", device, "the phone: " + deviceNames())->capture_default_str();
  app.add_option("--scale", scale, "window pixels per point (default: the largest that fits the desktop)")
      ->check(CLI::Range(0.25, 4.0));
  app.add_option("--video-fps", videoFps, "frames per second of the video pictures; 0 keeps them still")
      ->check(CLI::Range(0.0, 120.0))
      ->capture_default_str();
  app.add_option("--backend", backendName, "the conferencing backend: " + backendNames())->capture_default_str();
  app.add_option("--token-file", tokenFile, "read the room token from this file (- for standard input) instead of "
                                            "making one from --scenario, --role and --name");
  app.add_option("--record", recordPath, "write what you do as a kiv-demo scenario to this file");
  app.add_option("--replay", replayName, "play a kiv-demo scenario (a name in " + kiv::demo::defaultDemoScenarioDirectory() +
                                             ", or a file) in the window; --role plays every call with that role");
  app.footer(std::string("Input:\n") + kKeys);
  // The help request is itself a kind of ParseError in CLI11, so it has to be caught first;
  // otherwise --help would be reported as a usage fault.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return refuse(std::string(e.what()) + " (see --help)");
  }

  const DevicePreset* phone = findDevice(device);
  if (!phone) return refuse("no device \"" + device + "\" (one of " + deviceNames() + ")");
  const Backend* backend = findBackend(backendName);
  if (!backend) return refuse("no backend \"" + backendName + "\" in this build (one of " + backendNames() + ")");
  if (name.empty()) return refuse("--name must not be empty");
  const bool simulated = backend->name == "sim";

  // The calls: one, or one per pass of a replayed scenario.
  std::vector<Call> calls;
  // Stays empty unless the simulated conference is used without --replay, the one case in which a
  // recording can be made.
  std::string recordedSim;  // the scenario as a recording names it
  std::string error;
  // Declared out here because the calls keep pointers to its passes: it must outlive them, and its
  // passes must not be changed once the list is built.
  kiv::demo::DemoScript script;
  if (!replayName.empty()) {
    if (!simulated) return refuse("--replay plays on the simulated conference only");
    // Uses app.count for the options that have defaults, since their variables are never empty and
    // cannot show whether the person gave them.
    if (!recordPath.empty() || !tokenFile.empty() || app.count("--scenario") || app.count("--name"))
      return refuse("--replay names its rooms itself: leave out --scenario, --name, --token-file and --record");
    try {
      script = kiv::demo::DemoScript::load(kiv::demo::findDemoScenario(replayName));
    } catch (const std::exception& e) {
      return refuse(e.what());
    }
    // Iterates by reference because the address of each pass is kept; a copy would be gone after
    // its turn of the loop.
    for (const auto& pass : script.passes) {
      Call call;
      call.pass = &pass;
      // The role variable always holds at least its default, so only an explicit --role overrides
      // the pass's own. Without it, a pass for a participant stays one although the default is
      // moderator.
      call.role = app.count("--role") ? role : pass.role;
      call.setup.token = kiv::demo::simToken(pass.simName, call.role, pass.name);
      call.setup.scenarioDirectory = pass.simDirectory;
      call.title = pass.title.empty() ? script.title : pass.title;
      calls.push_back(call);
    }
  } else {
    Call call;
    if (!tokenFile.empty()) {
      if (app.count("--scenario") || app.count("--role") || app.count("--name"))
        return refuse("--token-file names the room itself: leave out --scenario, --role and --name");
      if (!readToken(tokenFile, &call.setup.token, &error)) return refuse(error);
      if (simulated) {
        // A simulator token carries its own scenario, role and name. They replace the defaults
        // here so that the scenario lookup, the window title and the recording below agree with
        // the room being joined. A token that does not parse leaves the defaults in place.
        if (auto token = kiv::sim::Token::parse(call.setup.token)) {
          scenario = token->scenario;
          role = token->role;
          name = token->name;
        }
      }
    } else if (!simulated) {
      return refuse("the " + backend->name + " backend needs a room token: give --token-file");
    }
    if (simulated) {
      // Failure is told through the error text, not the result. The text is still empty at this
      // point, because a failed token read has already returned.
      const SimScenario found = findSimScenario(scenario, &error);
      if (!error.empty()) return refuse(error);
      call.setup.scenarioDirectory = found.directory;
      // A token read from a file is kept as it is; one is made only when none was given.
      if (call.setup.token.empty()) call.setup.token = kiv::demo::simToken(found.name, role, name);
      // A slash or a .json ending marks a file. Its path is stored absolute, so the recording does
      // not depend on the current directory: "rooms/../a.json" given in /home/me is recorded as
      // "/home/me/a.json". Otherwise the name of the scenario found is stored.
      const bool isFile = scenario.find('/') != std::string::npos || scenario.ends_with(".json");
      recordedSim = isFile ? fs::absolute(scenario).lexically_normal().string() : found.name;
    }
    call.role = role;
    // Another backend's room, name and role are the token's, which is never shown.
    call.title = simulated ? scenario : "the room the token names on " + backend->name;
    calls.push_back(call);
    if (!recordPath.empty() && !backend->recordable)
      return refuse("--record needs the simulated conference: kiv-demo replays its scenarios only there");
  }
  // Every call is checked before the window opens, so a fault in the third pass of a replay shows
  // at once and not after two passes have played.
  for (const auto& call : calls)
    if (const std::string why = backend->check(call.setup); !why.empty()) return refuse(why);

  // One window serves all the calls; its title starts with the first call's and changes as replay
  // captions come in.
  auto display = Display::open("kiv-simulator: " + calls.front().title + " (" + phone->name + ")", phone->size, scale, &error);
  if (!display) return refuse(error, kFailure);
  std::printf("kiv-simulator: a %s phone, window scale %g, renderer %s\n%s", phone->name.c_str(), display->scale(),
              display->rendererName().c_str(), kKeys);

  int status = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    const bool last = i + 1 == calls.size();
    // Must come before the Session, whose constructor creates the call view and so starts joining
    // through the installed backend.
    backend->install(call.setup);
    std::unique_ptr<Recorder> recorder;
    if (!recordPath.empty()) recorder = std::make_unique<Recorder>(recordedSim, role, name);
    // The order of these locals matters: the simulator and the replay both work on the session,
    // and being declared after it they are destroyed before it.
    Session session(*phone, call.setup.token, std::move(recorder));
    Simulator simulator(session, *display, {.videoFps = videoFps});
    std::unique_ptr<Replay> replay;
    if (call.pass) {
      replay = std::make_unique<Replay>(session, *call.pass, call.role, [&display](const std::string& caption) {
        display->setTitle("kiv-simulator: " + caption);
      });
      std::printf("kiv-simulator: playing %s%s as %s\n", call.title.empty() ? "" : (call.title + ": ").c_str(),
                  call.pass->simName.c_str(), call.role.c_str());
    } else if (simulated) {
      std::printf("kiv-simulator: %s as %s\n", call.title.c_str(), call.role.c_str());
    } else {
      std::printf("kiv-simulator: joining %s\n", call.title.c_str());
    }
    // The loop below can block for a long time, so the lines printed so far are pushed out first,
    // which matters when stdout is a pipe.
    std::fflush(stdout);
    // A replayed call runs its time, the last one until the window is closed.
    const auto outcome = simulator.run(call.pass && !last ? std::optional<double>(call.pass->end) : std::nullopt);
    // Read while the replay still exists, since the list of problems goes away with it.
    if (replay)
      for (const auto& problem : replay->problems()) std::printf("  not played: %s\n", problem.c_str());
    if (outcome == Simulator::Outcome::joinFailed) {
      // The backend's words, with the token taken out should a backend quote it.
      std::string why = session.joinError();
      for (size_t at; !call.setup.token.empty() && (at = why.find(call.setup.token)) != std::string::npos;)
        why.replace(at, call.setup.token.size(), "(the token)");
      status = refuse("could not join the room" + (why.empty() ? std::string() : ": " + why), kFailure);
    } else if (outcome == Simulator::Outcome::closed) {
      std::printf("kiv-simulator: %s\n", session.hasEnded() ? "the call ended" : "closed before the call was on");
    }
    // Runs whatever the outcome was, so a call that failed to join still leaves its recording
    // file.
    if (auto* recording = session.recorder()) {
      // Has to come before the write: it adds a wheel scroll that is still being gathered and sets
      // the time at which the recording ends.
      session.finishRecording();
      if (!recording->write(recordPath, &error)) {
        // A recording that cannot be written makes the exit code a failure even when the call
        // itself went well.
        status = refuse(error, kFailure);
      } else {
        std::printf("kiv-simulator: recorded %zu step%s to %s (replay: kiv-demo --scenario %s)\n", recording->stepCount(),
                    recording->stepCount() == 1 ? "" : "s", recordPath.c_str(), recordPath.c_str());
        for (const auto& warning : recording->warnings()) std::printf("  not recorded: %s\n", warning.c_str());
      }
    }
    // The colours and buttons are shared settings, so they are put back here, before the next
    // pass's Replay takes its own snapshot of them.
    replay.reset();
    kiv::KivRtcFactory::uninstall();
    // Only a pass that ran its full time leads on to the next. Closing the window during the first
    // of three passes, or a failed join, skips the rest; the last call has no time limit and so
    // ends in one of those two ways.
    if (outcome != Simulator::Outcome::timeUp) break;
  }
  return status;
}
