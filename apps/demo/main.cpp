// kiv-demo: hosts the kit the way a phone application does and plays a scripted call on the
// simulated conference, writing PNG frames, a storyboard and the SDK log.
//
//   kiv-demo [--scenario NAME|FILE] [--role moderator|participant] [--out DIR] [--scale 1|2|3]
//            [--frames every-N-ms|at-events]
//
// Exit status: 0 clean; 1 a step not played, an output not written, a room error; 2 bad
// arguments, a faulty scenario, an --out folder that cannot be written (apps/demo/README.md).
#include <cstdio>
#include <string>
#include <vector>

#include "apps/demo/DemoArguments.h"
#include "apps/demo/DemoPlayer.h"
#include "apps/demo/DemoScript.h"
#include "sim/Scenario.h"

// Fontconfig keeps its caches until the process ends, GLib's constructor its first block, and
// OpenSSL (GStreamer's DTLS, with --backend janus) its per-thread state, PulseAudio's client the
// context of a failed connection (the audio outputs asked for without a sound server); a leak-checking build
// should not report them (the symbol is only read by LeakSanitizer). GLib's block is matched by
// "_dl_init" only on a full unwind (ASAN_OPTIONS=fast_unwind_on_malloc=0, as the tests run it).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:_dl_init\nleak:libcrypto.so\nleak:libpulse.so\n";
}

namespace {
int report(const kiv::demo::DemoResult& result, const std::string& what);
}  // namespace

int main(int argc, char** argv) {
  using namespace kiv::demo;
  const auto line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (line.exitStatus) {
    std::fputs(line.message.c_str(), *line.exitStatus == kExitClean ? stdout : stderr);
    return *line.exitStatus;
  }

  if (line.backend == "janus") {
#ifdef KIV_DEMO_HAS_JANUS
    const auto result = runJanusDemo(line.options, line.janus);
    if (result.unusableOutput) {
      std::fprintf(stderr, "kiv-demo: --out %s: %s\n", line.options.outDir.c_str(), result.unusableOutput->c_str());
      return kExitUsage;
    }
    return report(result, "a lecture on a Janus server");
#else
    std::fputs("kiv-demo: this build has no Janus backend (libsoup-3.0 or GStreamer's WebRTC was missing)\n", stderr);
    return kExitUsage;
#endif
  }

  DemoScript script;
  try {
    script = DemoScript::load(findDemoScenario(line.scenario));
  } catch (const DemoScriptError& e) {
    std::fprintf(stderr, "kiv-demo: %s\n", e.what());
    return kExitUsage;
  } catch (const kiv::sim::ScenarioError& e) {
    std::fprintf(stderr, "kiv-demo: %s\n", e.what());
    return kExitUsage;
  }

  const auto result = runDemo(script, line.options);
  if (result.unusableOutput) {
    std::fprintf(stderr, "kiv-demo: --out %s: %s\n", line.options.outDir.c_str(), result.unusableOutput->c_str());
    return kExitUsage;
  }
  return report(result, script.source);
}

namespace {

int report(const kiv::demo::DemoResult& result, const std::string& what) {
  using namespace kiv::demo;
  for (const auto& problem : result.problems) std::fprintf(stderr, "kiv-demo: %s\n", problem.c_str());
  int disconnects = 0;
  for (const auto& pass : result.passes) disconnects += pass.disconnects;
  std::printf("kiv-demo: played %s: %zu call%s, %zu frame%s written\n", what.c_str(), result.passes.size(),
              result.passes.size() == 1 ? "" : "s", result.frames.size(), result.frames.size() == 1 ? "" : "s");
  // Only what was written is listed.
  if (!result.frames.empty()) {
    const auto name = [](const DemoFrame& f) { return f.path.substr(f.path.find_last_of('/') + 1); };
    std::printf("  frames      %s/%s ... %s\n", result.framesDir.c_str(), name(result.frames.front()).c_str(),
                name(result.frames.back()).c_str());
  }
  if (!result.storyboardPath.empty()) std::printf("  storyboard  %s\n", result.storyboardPath.c_str());
  if (!result.logPath.empty()) std::printf("  SDK log     %s\n", result.logPath.c_str());
  std::printf("  host told of %d disconnect%s\n", disconnects, disconnects == 1 ? "" : "s");
  return result.problems.empty() ? kExitClean : kExitProblems;
}

}  // namespace
