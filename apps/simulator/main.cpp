// kiv-simulator: the kit in a desktop window the size of a phone's screen, on the simulated
// conference (or another compiled-in backend), used with the mouse and the keyboard.
//
//   kiv-simulator [--scenario NAME|FILE] [--role moderator|participant] [--name NAME]
//                 [--device 390x844|320x568|375x667|430x932] [--scale S] [--video-fps N]
//                 [--backend NAME] [--token-file FILE|-] [--record FILE]
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "apps/demo/PhoneHost.h"
#include "apps/simulator/Backends.h"
#include "apps/simulator/Devices.h"
#include "apps/simulator/Display.h"
#include "apps/simulator/Recorder.h"
#include "apps/simulator/Session.h"
#include "apps/simulator/Simulator.h"
#include "kit/core/sdk/KivRtcFactory.h"
#include "sim/Token.h"

// Fontconfig keeps its caches until the process ends, and the X libraries theirs; a
// leak-checking build should not report them (the symbol is only read by LeakSanitizer).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libX11.so\nleak:libSDL2\nleak:libdbus-1.so\n";
}

namespace {

namespace fs = std::filesystem;
using namespace kiv::simulator;

constexpr int kUsage = 2;    // a fault in what the person asked for
constexpr int kFailure = 1;  // it could not be done

int refuse(const std::string& message, int code = kUsage) {
  std::fprintf(stderr, "kiv-simulator: %s\n", message.c_str());
  return code;
}

// The room token from a file ("-": standard input): its first line, without the line break.
bool readToken(const std::string& source, std::string* token, std::string* error) {
  std::string line;
  if (source == "-") {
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

int main(int argc, char** argv) {
  CLI::App app{"kiv-simulator: the kit in a phone-sized window, on the simulated conference"};
  std::string scenario = "group";
  std::string role = "moderator";
  std::string name = "Me";
  std::string device = devicePresets().front().name;
  double scale = 0;
  double videoFps = 15;
  std::string backendName = backends().front().name;
  std::string tokenFile;
  std::string recordPath;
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
  app.footer(std::string("Input:\n") + kKeys);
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

  // The call: a token and, for the simulated conference, where its scenario is.
  CallSetup setup;
  std::string recordedSim;  // the scenario as a recording names it
  std::string error;
  const bool simulated = backend->name == "sim";
  if (!tokenFile.empty()) {
    if (app.count("--scenario") || app.count("--role") || app.count("--name"))
      return refuse("--token-file names the room itself: leave out --scenario, --role and --name");
    if (!readToken(tokenFile, &setup.token, &error)) return refuse(error);
    if (simulated) {
      if (auto token = kiv::sim::Token::parse(setup.token)) {
        scenario = token->scenario;
        role = token->role;
        name = token->name;
      }
    }
  } else if (!simulated) {
    return refuse("the " + backend->name + " backend needs a room token: give --token-file");
  }
  if (simulated) {
    const SimScenario found = findSimScenario(scenario, &error);
    if (!error.empty()) return refuse(error);
    setup.scenarioDirectory = found.directory;
    if (setup.token.empty()) setup.token = kiv::demo::simToken(found.name, role, name);
    const bool isFile = scenario.find('/') != std::string::npos || scenario.ends_with(".json");
    recordedSim = isFile ? fs::absolute(scenario).lexically_normal().string() : found.name;
  }
  if (const std::string why = backend->check(setup); !why.empty()) return refuse(why);
  std::unique_ptr<Recorder> recorder;
  if (!recordPath.empty()) {
    if (!backend->recordable)
      return refuse("--record needs the simulated conference: kiv-demo replays its scenarios only there");
    recorder = std::make_unique<Recorder>(recordedSim, role, name);
  }

  auto display = Display::open("kiv-simulator: " + scenario + " (" + phone->name + ")", phone->size, scale, &error);
  if (!display) return refuse(error, kFailure);

  backend->install(setup);
  int status = 0;
  {
    Session session(*phone, setup.token, std::move(recorder));
    Simulator simulator(session, *display, {.videoFps = videoFps});
    std::printf("kiv-simulator: %s as %s on a %s phone, window scale %g, renderer %s\n%s", scenario.c_str(), role.c_str(),
                phone->name.c_str(), display->scale(), display->rendererName().c_str(), kKeys);
    std::fflush(stdout);
    const auto outcome = simulator.run();
    if (outcome == Simulator::Outcome::joinFailed) {
      // The backend's words, with the token taken out should a backend quote it.
      std::string why = session.joinError();
      for (size_t at; !setup.token.empty() && (at = why.find(setup.token)) != std::string::npos;)
        why.replace(at, setup.token.size(), "(the token)");
      status = refuse("could not join the room" + (why.empty() ? std::string() : ": " + why), kFailure);
    } else {
      std::printf("kiv-simulator: %s\n", session.hasEnded() ? "the call ended" : "closed before the call was on");
    }
    if (auto* recording = session.recorder()) {
      session.finishRecording();
      if (!recording->write(recordPath, &error)) {
        status = refuse(error, kFailure);
      } else {
        std::printf("kiv-simulator: recorded %zu step%s to %s (replay: kiv-demo --scenario %s)\n", recording->stepCount(),
                    recording->stepCount() == 1 ? "" : "s", recordPath.c_str(), recordPath.c_str());
        for (const auto& warning : recording->warnings()) std::printf("  not recorded: %s\n", warning.c_str());
      }
    }
  }
  kiv::KivRtcFactory::uninstall();
  return status;
}
