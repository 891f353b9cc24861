// kiv-demo: hosts the kit the way a phone application does and plays a scripted call on the
// simulated conference, writing PNG frames, a storyboard and the SDK log.
//
//   kiv-demo [--scenario NAME|FILE] [--role moderator|participant] [--out DIR] [--scale 1|2|3]
//            [--frames every-N-ms|at-events]
#include <CLI/CLI.hpp>

#include <cstdio>
#include <regex>
#include <string>

#include "apps/demo/DemoPlayer.h"
#include "apps/demo/DemoScript.h"
#include "sim/Scenario.h"

// Fontconfig keeps its caches until the process ends; a leak-checking build should not report
// them (the symbol is only read by LeakSanitizer).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  CLI::App app{"kiv-demo: a scripted video call on the simulated conference, rendered to PNG frames"};
  std::string scenario = "tour";
  std::string role;
  std::string out = "kiv-demo-out";
  double scale = 2;
  std::string frames = "at-events";
  app.add_option("--scenario", scenario, "a demo scenario: a name in " + kiv::demo::defaultDemoScenarioDirectory() +
                                             " or a file")
      ->capture_default_str();
  app.add_option("--role", role, "play every pass with this local role")->check(CLI::IsMember({"moderator", "participant"}));
  app.add_option("--out", out, "the folder the frames, storyboard and log are written to")->capture_default_str();
  app.add_option("--scale", scale, "pixels per point of the frames")->check(CLI::IsMember({1, 2, 3}))->capture_default_str();
  app.add_option("--frames", frames, "at-events: at the scenario's captioned moments; every-N-ms: every N ms of call time")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  kiv::demo::DemoOptions options;
  options.outDir = out;
  options.scale = scale;
  if (!role.empty()) options.role = role;
  std::smatch match;
  if (frames == "at-events") {
    // the default
  } else if (std::regex_match(frames, match, std::regex("every-([0-9]+)-ms")) && std::stoi(match[1]) >= 50) {
    options.frameInterval = std::stoi(match[1]) / 1000.0;
  } else {
    std::fprintf(stderr, "kiv-demo: --frames must be \"at-events\" or \"every-N-ms\" with N of 50 or more\n");
    return 2;
  }

  kiv::demo::DemoScript script;
  try {
    script = kiv::demo::DemoScript::load(kiv::demo::findDemoScenario(scenario));
  } catch (const kiv::demo::DemoScriptError& e) {
    std::fprintf(stderr, "kiv-demo: %s\n", e.what());
    return 2;
  } catch (const kiv::sim::ScenarioError& e) {
    std::fprintf(stderr, "kiv-demo: %s\n", e.what());
    return 2;
  }

  const auto result = kiv::demo::runDemo(script, options);
  for (const auto& problem : result.problems) std::fprintf(stderr, "kiv-demo: %s\n", problem.c_str());
  int disconnects = 0;
  for (const auto& pass : result.passes) disconnects += pass.disconnects;
  std::printf("kiv-demo: played %s: %zu call%s, %zu frames\n", script.source.c_str(), result.passes.size(),
              result.passes.size() == 1 ? "" : "s", result.frames.size());
  if (!result.frames.empty()) {
    std::printf("  frames      %s/frame-001.png ... frame-%03zu.png\n", result.framesDir.c_str(), result.frames.size());
    std::printf("  storyboard  %s\n", result.storyboardPath.c_str());
  }
  std::printf("  SDK log     %s\n", result.logPath.c_str());
  std::printf("  host told of %d disconnect%s\n", disconnects, disconnects == 1 ? "" : "s");
  return result.problems.empty() ? 0 : 1;
}
