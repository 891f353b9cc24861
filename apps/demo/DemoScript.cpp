/*
 * Reads demo scripts from JSON and rejects a faulty one before anything is played.
 * DemoScript::load reads the file and hands it to parse, which calls parsePass for each pass, and
 * that calls parseStep for each step. They share a Checker, which throws DemoScriptError at the
 * first fault, so a script that is returned has passed every check here. Names are turned into
 * files by two separate lookups: findDemoScenario for the script and resolveSim for the simulated
 * call behind a pass.
 */
#include "apps/demo/DemoScript.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "sim/Scenario.h"
#include "sim/SimOptions.h"
#include "ui/controls/Bundle.h"

namespace kiv::demo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Builds the messages: "<file>: <entry>, field "<field>": <what>".
struct Checker {
  std::string source;

  // Entry is the path to the faulty object and is empty at the top level. A missing time in the
  // third step of the first pass reads: tour.json: passes[0].steps[2], field "at": missing.
  [[noreturn]] void fail(const std::string& entry, const std::string& field, const std::string& what) const {
    std::string message = source + ": ";
    if (!entry.empty()) message += entry + ", ";
    message += "field \"" + field + "\": " + what;
    throw DemoScriptError(message);
  }

  // Without this a misspelt optional field would be ignored in silence and its default used.
  void onlyKnown(const json& object, const std::string& entry, const std::set<std::string>& known) const {
    for (const auto& item : object.items())
      if (!known.count(item.key())) fail(entry, item.key(), "unknown field");
  }

  // The fallback applies to an absent field alone. A field that is present but empty returns the
  // empty text, so callers that need content test for it themselves.
  std::string text(const json& object, const std::string& entry, const std::string& field, bool required,
                    const std::string& fallback = {}) const {
    if (!object.contains(field)) {
      if (required) fail(entry, field, "missing");
      return fallback;
    }
    if (!object[field].is_string()) fail(entry, field, "must be text");
    return object[field].get<std::string>();
  }

  // With required set, the result always holds a value, because a missing field throws; callers
  // may then dereference it directly.
  std::optional<double> number(const json& object, const std::string& entry, const std::string& field,
                               bool required) const {
    if (!object.contains(field)) {
      if (required) fail(entry, field, "missing");
      return std::nullopt;
    }
    if (!object[field].is_number()) fail(entry, field, "must be a number");
    const double value = object[field].get<double>();
    // Written as a negation so that a NaN, for which every comparison is false, would be rejected
    // too.
    if (!(value >= 0)) fail(entry, field, "must be 0 or more");
    return value;
  }

  // The fallback goes through the same check as a given value, so an optional role needs a valid
  // one. An empty fallback works only together with required.
  std::string role(const json& object, const std::string& entry, const std::string& field, bool required,
                   const std::string& fallback) const {
    const std::string value = text(object, entry, field, required, fallback);
    if (value != "moderator" && value != "participant") fail(entry, field, "must be \"moderator\" or \"participant\"");
    return value;
  }

  ui::Color color(const json& object, const std::string& entry, const std::string& field) const {
    const std::string value = text(object, entry, field, true);
    auto parsed = parseColor(value);
    if (!parsed) fail(entry, field, "must be a colour \"#rrggbb\" or \"#rrggbbaa\"");
    return *parsed;
  }
};

// A list of pairs and not a map, so that the error for an unknown action names them in this order.
// A new action also needs a case in both switches of parseStep.
const std::vector<std::pair<std::string, StepAction>>& actionNames() {
  static const std::vector<std::pair<std::string, StepAction>> names{
      {"shot", StepAction::shot},       {"tap", StepAction::tap},           {"drag", StepAction::drag},
      {"type", StepAction::type},       {"rotate", StepAction::rotate},     {"recolour", StepAction::recolour},
      {"hostButtons", StepAction::hostButtons},
  };
  return names;
}

// These sets both decide what isValidTarget accepts and supply the names listed in its messages,
// so the two can't drift apart.
const std::set<std::string> kBottomNames{"muteAudio", "muteVideo", "switchCamera", "audioDevice", "endCall", "groupChat"};
const std::set<std::string> kTopNames{"participants", "menu", "floor", "requests"};
const std::set<std::string> kRowButtons{"audio", "video", "chat", "leave"};
const std::set<std::string> kRequestButtons{"accept", "deny", "release"};
const std::set<std::string> kChatParts{"input", "send", "back"};

// The names come out in alphabetical order, because std::set is sorted.
std::string joined(const std::set<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

HostButton parseButton(const Checker& check, const json& object, const std::string& entry) {
  if (!object.is_object()) check.fail(entry, "buttons", "each button must be an object");
  check.onlyKnown(object, entry, {"tag", "title", "image", "selectedImage", "toast"});
  HostButton button;
  if (object.contains("tag")) {
    // A number written with a fraction, such as 3.0, is refused as well, because the JSON library
    // stores it as a float.
    if (!object["tag"].is_number_integer()) check.fail(entry, "tag", "must be a whole number");
    button.tag = object["tag"].get<long>();
  }
  button.title = check.text(object, entry, "title", false);
  button.image = check.text(object, entry, "image", false);
  button.selectedImage = check.text(object, entry, "selectedImage", false);
  button.toast = check.text(object, entry, "toast", false);
  // A tag of 0 counts as no tag, so a button with "tag": 0 needs a title or an image.
  if (button.tag == 0 && button.title.empty() && button.image.empty())
    check.fail(entry, "title", "a button needs a tag, a title or an image");
  return button;
}

// Works in two rounds: the first finds the action and the fields it allows, the second reads the
// fields that belong to it. The action has to be known first, as the same field can be right for
// one action and unknown for another.
DemoStep parseStep(const Checker& check, const json& object, const std::string& entry) {
  if (!object.is_object()) check.fail(entry, "steps", "each step must be an object");
  DemoStep step;
  step.at = *check.number(object, entry, "at", true);
  const std::string name = check.text(object, entry, "do", true);
  auto found = std::find_if(actionNames().begin(), actionNames().end(), [&](const auto& p) { return p.first == name; });
  if (found == actionNames().end()) {
    std::string all;
    for (const auto& p : actionNames()) all += (all.empty() ? "" : ", ") + p.first;
    check.fail(entry, "do", "unknown action \"" + name + "\" (one of " + all + ")");
  }
  step.action = found->second;
  // A misspelt field is reported as such before any rule about the fields it was meant to be.
  std::set<std::string> known{"at", "do", "caption", "shot", "role"};
  // Adds the action's own fields to the common ones. "text" is therefore accepted in a type step
  // and reported as unknown in a tap.
  switch (step.action) {
    case StepAction::tap: known.insert("target"); break;
    case StepAction::drag: known.insert({"target", "to"}); break;
    case StepAction::type: known.insert("text"); break;
    case StepAction::rotate: known.insert("orientation"); break;
    case StepAction::recolour: known.insert({"top", "bottom"}); break;
    case StepAction::hostButtons: known.insert("buttons"); break;
    case StepAction::shot: break;
  }
  check.onlyKnown(object, entry, known);
  step.caption = check.text(object, entry, "caption", false);
  // The order matters: this sets the default for a shot step, and an explicit "shot" on the next
  // line still overrides it.
  if (step.action == StepAction::shot) step.shot = 0;  // a shot step is the moment itself
  if (auto shot = check.number(object, entry, "shot", false)) step.shot = *shot;
  // Left unset when absent, which means that the step is played whatever the local role is.
  if (object.contains("role")) step.role = check.role(object, entry, "role", true, {});

  switch (step.action) {
    case StepAction::shot:
      if (step.caption.empty()) check.fail(entry, "caption", "a shot needs a caption");
      break;
    case StepAction::tap:
    case StepAction::drag: {
      step.target = check.text(object, entry, "target", true);
      std::string why;
      if (!isValidTarget(step.target, &why)) check.fail(entry, "target", why);
      if (step.action == StepAction::drag) {
        // rfind with position 0 is a prefix test: it can match at the very start only.
        if (step.target != "preview" && step.target.rfind("point:", 0) != 0)
          check.fail(entry, "target", "only the \"preview\" or a \"point:<x>,<y>\" can be dragged");
        if (!object.contains("to")) check.fail(entry, "to", "missing");
        const json& to = object["to"];
        if (!to.is_array() || to.size() != 2 || !to[0].is_number() || !to[1].is_number())
          check.fail(entry, "to", "must be [x, y] in window points");
        // The size and both types were checked above, so these reads can't throw. Negative
        // coordinates are accepted.
        step.to = {to[0].get<double>(), to[1].get<double>()};
      }
      break;
    }
    case StepAction::type:
      step.text = check.text(object, entry, "text", true);
      if (step.text.empty()) check.fail(entry, "text", "must not be empty");
      break;
    case StepAction::rotate: {
      const std::string o = check.text(object, entry, "orientation", true);
      if (o != "landscape" && o != "portrait") check.fail(entry, "orientation", "must be \"landscape\" or \"portrait\"");
      step.landscape = o == "landscape";
      break;
    }
    case StepAction::recolour:
      if (object.contains("top")) step.top = check.color(object, entry, "top");
      if (object.contains("bottom")) step.bottom = check.color(object, entry, "bottom");
      // Either colour alone is enough, and the one not given stays unset.
      if (!step.top && !step.bottom) check.fail(entry, "top", "a recolour needs \"top\" or \"bottom\"");
      break;
    case StepAction::hostButtons: {
      if (!object.contains("buttons")) check.fail(entry, "buttons", "missing");
      const json& list = object["buttons"];
      if (!list.is_array() || list.empty()) check.fail(entry, "buttons", "must be a non-empty array");
      for (size_t i = 0; i < list.size(); ++i)
        step.buttons.push_back(parseButton(check, list[i], entry + ".buttons[" + std::to_string(i) + "]"));
      break;
    }
  }
  return step;
}

// Also used for a whole document that has no "passes" list; entry is empty then, and messages name
// "steps[0]" instead of "passes[0].steps[0]".
DemoPass parsePass(const Checker& check, const json& object, const std::string& entry, const std::string& baseDirectory) {
  if (!object.is_object()) check.fail(entry, "passes", "each pass must be an object");
  check.onlyKnown(object, entry, {"title", "sim", "role", "name", "steps", "end"});
  DemoPass pass;
  pass.title = check.text(object, entry, "title", false);
  pass.role = check.role(object, entry, "role", false, "participant");
  pass.name = check.text(object, entry, "name", false, "Me");
  if (pass.name.empty()) check.fail(entry, "name", "must not be empty");

  const std::string sim = check.text(object, entry, "sim", true);
  // The name is split from its folder first, so the character rule below applies to the bare name
  // and not to slashes in a path.
  auto [directory, name] = resolveSim(sim, baseDirectory);
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
      check.fail(entry, "sim", "a sim scenario's name may hold only letters, digits, '-' and '_'");
  if (name.empty()) check.fail(entry, "sim", "must name a sim scenario");
  const std::string file = (fs::path(directory) / (name + ".json")).string();
  if (!fs::exists(file)) check.fail(entry, "sim", "no sim scenario \"" + sim + "\" (looked for " + file + ")");
  // The loaded scenario is thrown away. Loading it here turns a malformed file into a script error
  // now, instead of a failure in the middle of a run.
  try {
    (void)sim::Scenario::load(file);
  } catch (const sim::ScenarioError& e) {
    check.fail(entry, "sim", std::string("the sim scenario is malformed: ") + e.what());
  }
  pass.simDirectory = directory;
  pass.simName = name;

  if (!object.contains("steps")) check.fail(entry, "steps", "missing");
  const json& steps = object["steps"];
  // An empty list is accepted and gives a pass that lasts 1 second unless "end" says otherwise.
  if (!steps.is_array()) check.fail(entry, "steps", "must be an array");
  for (size_t i = 0; i < steps.size(); ++i)
    pass.steps.push_back(parseStep(check, steps[i], entry + (entry.empty() ? "" : ".") + "steps[" + std::to_string(i) + "]"));
  // Steps may be written in any order in the file, and those with equal times keep the file's
  // order. Errors raised during parsing use the position in the file, while later code sees
  // positions in the sorted list.
  std::stable_sort(pass.steps.begin(), pass.steps.end(), [](const DemoStep& a, const DemoStep& b) { return a.at < b.at; });

  double last = 0;
  // The latest moment isn't always the last step's: a captioned step at 4 with a shot of 2 needs
  // its frame at 6, after a plain step at 5. Last is then 6 and the default end 7. The shot of a
  // step without a caption is left out, as no frame comes from it.
  for (const auto& s : pass.steps) last = std::max(last, s.at + (s.caption.empty() ? 0.0 : s.shot));
  pass.end = last + 1.0;
  if (auto end = check.number(object, entry, "end", false)) {
    // An end equal to the last moment is allowed; it just leaves no time after it.
    if (*end < last) check.fail(entry, "end", "comes before the last step or frame");
    pass.end = *end;
  }
  return pass;
}

}  // namespace

// Returns nothing for any other length, a missing '#' or a digit that isn't hexadecimal. Both
// letter cases are accepted.
std::optional<ui::Color> parseColor(const std::string& text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  // The fourth channel starts at 1, so the six-digit form is opaque.
  double channels[4] = {0, 0, 0, 1};
  for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    const std::string pair = text.substr(1 + i * 2, 2);
    // Needed because stoi by itself would accept a pair such as "+f" or " f" and stop early at one
    // such as "1g".
    if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
      return std::nullopt;
    // Scales 0 to 255 onto 0 to 1. "#ff8000" gives 1, 128/255 or about 0.502, and 0.
    channels[i] = std::stoi(pair, nullptr, 16) / 255.0;
  }
  return ui::Color::rgba(channels[0], channels[1], channels[2], channels[3]);
}

// Checks the form of a target, not whether it will be on screen, which is known only when the step
// is played. why may be null, and it is written only when the result is false.
bool isValidTarget(const std::string& target, std::string* why) {
  auto bad = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  if (target == "screen" || target == "preview" || target == "panel:close") return true;
  // Splits at the first colon, so the rest may hold further ones, as row and request targets do.
  const auto colon = target.find(':');
  if (colon == std::string::npos) return bad("unknown target \"" + target + "\"");
  const std::string kind = target.substr(0, colon);
  const std::string rest = target.substr(colon + 1);
  if (kind == "bottom") {
    // "title=" has 6 characters, so the size test asks for at least one character of title after
    // it.
    if (kBottomNames.count(rest) || (rest.rfind("title=", 0) == 0 && rest.size() > 6)) return true;
    return bad("unknown bottom-bar button \"" + rest + "\" (one of " + joined(kBottomNames) + ", or title=<text>)");
  }
  if (kind == "top") {
    if (kTopNames.count(rest)) return true;
    return bad("unknown top-bar button \"" + rest + "\" (one of " + joined(kTopNames) + ")");
  }
  if (kind == "chat") {
    if (kChatParts.count(rest)) return true;
    return bad("unknown chat part \"" + rest + "\" (one of " + joined(kChatParts) + ")");
  }
  if (kind == "picker" || kind == "menu") {
    // The rows aren't known until the call runs, so any text is accepted here.
    if (!rest.empty()) return true;
    return bad("\"" + kind + ":\" needs a row's name");
  }
  if (kind == "point") {
    double x = 0, y = 0;
    int used = 0;
    // %n stores how many characters were read and isn't counted in the return value. For "10,20x"
    // it is 5 and the character there is 'x', so trailing text is refused. The isfinite tests are
    // needed because %lf also reads "inf" and "nan".
    if (std::sscanf(rest.c_str(), "%lf,%lf%n", &x, &y, &used) == 2 && rest.c_str()[used] == '\0' && std::isfinite(x) &&
        std::isfinite(y))
      return true;
    return bad("\"point:\" needs <x>,<y> in window points");
  }
  if (kind == "row" || kind == "request") {
    // Searches from the back because a person's name may contain a colon: "A:B:audio" splits into
    // "A:B" and "audio". A colon at position 0 means that the name is empty.
    const auto second = rest.rfind(':');
    const auto& buttons = kind == "row" ? kRowButtons : kRequestButtons;
    if (second == std::string::npos || second == 0) return bad("\"" + kind + ":\" needs <who>:<button>");
    if (!buttons.count(rest.substr(second + 1)))
      return bad("unknown " + kind + " button \"" + rest.substr(second + 1) + "\" (one of " + joined(buttons) + ")");
    return true;
  }
  return bad("unknown target \"" + target + "\"");
}

// Returns the folder and the name without its extension. With the base "demo", the value
// "calls/busy.json" gives "demo/calls" and "busy", while a plain "busy" is searched for by name.
std::pair<std::string, std::string> resolveSim(const std::string& value, const std::string& baseDirectory) {
  const fs::path base = baseDirectory.empty() ? fs::path(".") : fs::path(baseDirectory);
  // Either a slash or a .json ending makes it a file. The size test keeps a bare ".json" from
  // counting as one.
  const bool isFile = value.find('/') != std::string::npos ||
                      (value.size() > 5 && value.compare(value.size() - 5, 5, ".json") == 0);
  if (isFile) {
    fs::path path = fs::path(value).is_absolute() ? fs::path(value) : base / value;
    return {path.parent_path().string(), path.stem().string()};
  }
  // The script's own sim folder comes first, so a scenario there hides one of the same name in the
  // shared folders.
  for (const fs::path& dir : {base / "sim", fs::path(defaultDemoScenarioDirectory()) / "sim"})
    if (fs::exists(dir / (value + ".json"))) return {dir.string(), value};
  // Returned without looking whether the file exists; parsePass tests that and reports the path it
  // tried.
  return {sim::defaultScenarioDirectory(), value};
}

// Accepts two shapes: a document with a "passes" list, or a document that is itself a single pass.
// In the second, the script takes its title from that pass.
DemoScript DemoScript::parse(const json& document, const std::string& source, const std::string& baseDirectory) {
  const Checker check{source};
  if (!document.is_object()) throw DemoScriptError(source + ": must be a JSON object");
  DemoScript script;
  script.source = source;
  if (document.contains("passes")) {
    check.onlyKnown(document, "", {"title", "passes"});
    script.title = check.text(document, "", "title", false);
    const json& passes = document["passes"];
    if (!passes.is_array() || passes.empty()) check.fail("", "passes", "must be a non-empty array");
    for (size_t i = 0; i < passes.size(); ++i) {
      const std::string entry = "passes[" + std::to_string(i) + "]";
      // parsePass would also refuse the field, but as an unknown one; this gives the real reason.
      if (passes[i].is_object() && passes[i].contains("passes")) check.fail(entry, "passes", "passes do not nest");
      script.passes.push_back(parsePass(check, passes[i], entry, baseDirectory));
    }
  } else {
    script.passes.push_back(parsePass(check, document, "", baseDirectory));
    script.title = script.passes.front().title;
  }
  return script;
}

DemoScript DemoScript::load(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw DemoScriptError(path + ": cannot be read");
  json document;
  try {
    document = json::parse(file);
  } catch (const json::parse_error& e) {
    throw DemoScriptError(path + ": not valid JSON: " + e.what());
  }
  // Relative sim files are resolved against the script's own folder, not the working directory.
  return parse(document, path, fs::path(path).parent_path().string());
}

// The environment variable wins and is returned without checking that the folder exists; an empty
// value counts as unset. Otherwise the first candidate that is a folder is used.
std::string defaultDemoScenarioDirectory() {
  if (const char* dir = std::getenv("KIV_DEMO_SCENARIO_DIR"); dir && *dir) return dir;
  std::vector<std::string> paths;
#ifdef KIV_PROGRAM_DEMO_SCENARIO_DIR
  if (const std::string program = ui::Bundle::mainBundlePath(); !program.empty())
    paths.push_back((fs::path(program) / KIV_PROGRAM_DEMO_SCENARIO_DIR).lexically_normal().string());
#endif
#ifdef KIV_BUILD_DEMO_SCENARIO_DIR
  paths.push_back(KIV_BUILD_DEMO_SCENARIO_DIR);
#else
  paths.push_back("apps/demo/scenarios");
#endif
  // With an error code, is_directory returns false for a path that can't be examined instead of
  // throwing.
  std::error_code ec;
  for (const auto& dir : paths)
    if (fs::is_directory(dir, ec)) return dir;
  // The list has at least one entry, since both branches of the last #if add one. A folder that
  // doesn't exist may be returned, which gives later messages a path to name.
  return paths.back();
}

// A path to an existing file comes before a scenario name, so a file called "tour" in the working
// directory is chosen over the scenario "tour".
std::string findDemoScenario(const std::string& nameOrFile) {
  if (fs::is_regular_file(nameOrFile)) return nameOrFile;
  const fs::path dir = defaultDemoScenarioDirectory();
  const fs::path named = dir / (nameOrFile + ".json");
  // A value with a slash is taken as a path and isn't looked up in the scenario folder.
  if (nameOrFile.find('/') == std::string::npos && fs::is_regular_file(named)) return named.string();
  std::string known;
  std::error_code ec;
  std::vector<std::string> names;
  // If the folder can't be opened, the error code leaves the loop with nothing to visit, and the
  // message below omits the list of names.
  for (const auto& item : fs::directory_iterator(dir, ec))
    if (item.path().extension() == ".json") names.push_back(item.path().stem().string());
  // Directory iteration has no fixed order, so sorting keeps the message the same from run to run.
  std::sort(names.begin(), names.end());
  for (const auto& n : names) known += (known.empty() ? "" : ", ") + n;
  throw DemoScriptError("no demo scenario \"" + nameOrFile + "\": not a file, and not a name in " + dir.string() +
                        (known.empty() ? "" : " (" + known + ")"));
}

}  // namespace kiv::demo
