/*
 * Offers the call backends as one table of check and install functions, and resolves scenario
 * names for the simulated conference. A check returns an empty string or the reason a call cannot
 * be joined; the install functions here test nothing themselves, so the check has to come first.
 * checkSim() and findSimScenario() both load the scenario file only to learn whether it is well
 * formed, and discard the result.
 */
#include "apps/simulator/Backends.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "apps/demo/DemoScript.h"
#include "sim/KivSim.h"
#include "sim/Scenario.h"
#include "sim/SimOptions.h"
#include "sim/Token.h"

#ifdef KIV_SIMULATOR_JANUS
#include <ctime>

#include "janus/KivJanus.h"
#include "janus/Token.h"
#endif

namespace kiv::simulator {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> shippedScenarioFolders() {
  return {fs::path(demo::defaultDemoScenarioDirectory()) / "sim", fs::path(sim::defaultScenarioDirectory())};
}

// Goes from the token to its scenario's file to that file's content, so the first thing wrong is
// the one reported. A token naming "standup" needs standup.json in setup.scenarioDirectory.
std::string checkSim(const CallSetup& setup) {
  std::string reason;
  auto token = sim::Token::parse(setup.token, &reason);
  if (!token) return "the room token is not valid for the simulated conference: " + reason;
  const fs::path file = fs::path(setup.scenarioDirectory) / (token->scenario + ".json");
  if (!fs::is_regular_file(file))
    return "the room token names a scenario that is not in " + setup.scenarioDirectory + " (shipped: " +
           simScenarioNames() + ")";
  try {
    (void)sim::Scenario::load(file.string());
  } catch (const sim::ScenarioError& e) {
    return std::string("the scenario is malformed: ") + e.what();
  }
  return {};
}

void installSim(const CallSetup& setup) {
  sim::SimOptions options;
  // The same folder checkSim() looked in, so the scenario that was checked is the one the
  // conference is pointed at.
  options.scenarioDirectory = setup.scenarioDirectory;
  sim::install(options);
}

#ifdef KIV_SIMULATOR_JANUS
std::string checkJanus(const CallSetup& setup) {
  std::string reason;
  // The current time is handed to the parser, so the verdict holds for the moment of the call and
  // is not one to keep.
  if (!janus::Token::parse(setup.token, static_cast<std::int64_t>(std::time(nullptr)), &reason))
    return "the room token is not valid for the Janus backend: " + reason;
  return {};
}

void installJanus(const CallSetup&) { janus::install(); }
#endif

}  // namespace

const std::vector<Backend>& backends() {
  // Built on the first call and kept until the process ends, so the pointers findBackend() hands
  // out stay valid.
  static const std::vector<Backend> table{
      {"sim", "the simulated conference: scripted participants, on this machine", checkSim, installSim, true},
#ifdef KIV_SIMULATOR_JANUS
      {"janus", "a Janus server: the token (from kiv-janus-token) names it and the room", checkJanus, installJanus, false},
#endif
  };
  return table;
}

const Backend* findBackend(const std::string& name) {
  for (const auto& backend : backends())
    if (backend.name == name) return &backend;
  return nullptr;
}

std::string backendNames() {
  std::string out;
  for (const auto& backend : backends()) out += (out.empty() ? "" : ", ") + backend.name;
  return out;
}

SimScenario findSimScenario(const std::string& value, std::string* error) {
  // Every failure returns an empty folder. On success `error` is left untouched, so callers should
  // test the folder, not the message.
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return SimScenario{};
  };
  if (value.empty()) return fail("no scenario given");
  auto [directory, name] = demo::resolveSim(value, "");
  const fs::path file = fs::path(directory) / (name + ".json");
  // Only chooses the wording of the message below: "room.json" and "a/room" count as files, "room"
  // as a shipped name.
  const bool isFile = value.find('/') != std::string::npos || value.ends_with(".json");
  if (!fs::is_regular_file(file)) {
    if (isFile) return fail("no scenario file " + value);
    return fail("no scenario \"" + value + "\" (shipped: " + simScenarioNames() + ", or give a scenario file)");
  }
  // The cast is needed because std::isalnum is undefined for negative char values, such as the
  // bytes of a UTF-8 letter.
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
      return fail("a scenario file's name may hold only letters, digits, '-' and '_': " + file.filename().string());
  try {
    (void)sim::Scenario::load(file.string());
  } catch (const sim::ScenarioError& e) {
    return fail(std::string("the scenario is malformed: ") + e.what());
  }
  return {directory, name};
}

std::string simScenarioNames() {
  // The set sorts the names and lists a scenario found in both folders once.
  std::set<std::string> names;
  for (const auto& folder : shippedScenarioFolders()) {
    std::error_code ec;
    // With `ec`, a folder that cannot be opened adds no names instead of throwing.
    for (const auto& item : fs::directory_iterator(folder, ec))
      if (item.path().extension() == ".json") names.insert(item.path().stem().string());
  }
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace kiv::simulator
