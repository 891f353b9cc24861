/*
 * Turns the program's arguments into a DemoCommandLine, with CLI11 matching the options. Scale and
 * frame interval stay text until the parse has accepted them, then become numbers. The --frames
 * check and the later conversion both go through parseFrames, so a value that passed the check
 * cannot throw afterwards. Nothing is printed and the process is not ended here: help and errors
 * come back as an exit status and a message.
 */
#include "apps/demo/DemoArguments.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <sstream>
#include <stdexcept>

#include "apps/demo/DemoScript.h"

namespace kiv::demo {

std::optional<double> parseFrames(const std::string& value) {
  static const std::string usage = "must be \"at-events\" or \"every-N-ms\" with N of 50 or more";
  if (value == "at-events") return std::nullopt;
  const std::string head = "every-", tail = "-ms";
  // The size test asks for at least one character between head and tail, which may otherwise
  // overlap: "every-ms" has 8 characters and matches both, and 8 - 6 - 3 would wrap around in the
  // substr below.
  if (value.size() <= head.size() + tail.size() || !value.starts_with(head) || !value.ends_with(tail))
    throw std::invalid_argument(usage + ", not \"" + value + "\"");
  const std::string digits = value.substr(head.size(), value.size() - head.size() - tail.size());
  unsigned long long ms = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
  if (error == std::errc::result_out_of_range)
    throw std::invalid_argument(digits + " ms is too long an interval for a call");
  // from_chars stops at the first character that is not a digit and still reports success, so the
  // end is compared too: "every-50x-ms" reads 50 and leaves the x.
  if (error != std::errc() || end != digits.data() + digits.size())
    throw std::invalid_argument(usage + ", not \"" + value + "\"");
  if (ms < 50) throw std::invalid_argument(usage + " (" + digits + " is less than 50)");
  return static_cast<double>(ms) / 1000.0;
}

DemoCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  DemoCommandLine line;
  CLI::App app{"kiv-demo: a scripted video call on the simulated conference (or a Janus server), rendered to PNG frames"};
  // Set before the options are added, because capture_default_str copies the value for the help
  // text at the moment it is called.
  line.janus.harness = defaultHarness();
  line.janus.party = defaultParty();
  std::string role;
  std::string scale = "2";
  std::string frames = "at-events";
  app.add_option("--scenario", line.scenario,
                 "a demo scenario: a name in " + defaultDemoScenarioDirectory() + " or a file")
      ->capture_default_str();
  app.add_option("--role", role, "play every pass with this local role")
      ->check(CLI::IsMember({"moderator", "participant"}));
  app.add_option("--out", line.options.outDir, "the folder the frames, storyboard and log are written to")
      ->capture_default_str();
  app.add_option("--scale", scale, "pixels per point of the frames: 1, 2 or 3")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            if (value == "1" || value == "2" || value == "3") return {};
            return "the frames are drawn at 1, 2 or 3 pixels per point (a phone screen's scales), not " + value;
          },
          "1|2|3"))
      ->capture_default_str();
  app.add_option("--frames", frames, "at-events: at the scenario's captioned moments; every-N-ms: every N ms of call time")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            // The catch around the parse takes only CLI::ParseError, so the exception is turned
            // into the text a validator returns; an empty text accepts the value.
            try {
              parseFrames(value);
            } catch (const std::invalid_argument& e) {
              return e.what();
            }
            return {};
          },
          "at-events|every-N-ms"))
      ->capture_default_str();

  app.add_option("--backend", line.backend,
                 "sim: the scenario on the simulated conference; janus: a lecture on a Janus server with peers in "
                 "other processes (the scenario and role options do not apply)")
      ->check(CLI::IsMember({"sim", "janus"}))
      ->capture_default_str();
  app.add_option("--server", line.janus.stateFile,
                 "janus: the state file of a running server (kiv-janus-harness start); without it the harness "
                 "starts one for the run (root)");
  app.add_option("--harness", line.janus.harness, "janus: the server harness")->capture_default_str();
  app.add_option("--party", line.janus.party, "janus: the peer program")->capture_default_str();

  // CLI11 wants the program name first and reads the arguments from the back.
  std::vector<const char*> argv{"kiv-demo"};
  for (const auto& a : arguments) argv.push_back(a.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    std::ostringstream out, err;
    // exit() returns 0 for a help request and writes the help to the first stream; a real error
    // gives another number and goes to the second.
    const bool help = app.exit(e, out, err) == 0;
    line.exitStatus = help ? kExitClean : kExitUsage;
    line.message = help ? out.str() : err.str();
    return line;
  }
  line.options.scale = std::stod(scale);
  line.options.frameInterval = parseFrames(frames);
  // Left unset when the option is absent, so that each pass keeps the role its script gives.
  if (!role.empty()) line.options.role = role;
  return line;
}

}  // namespace kiv::demo
