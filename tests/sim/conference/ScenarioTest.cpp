/*
 * Checks how scenario documents and join tokens are parsed, and where the scenario folder is
 * looked for. The scenario tests start from one valid lecture document. They either read its
 * parsed fields or spoil it in one spot and look for the file, entry and field in the error text.
 * The folder tests change process-wide state, namely an environment variable and the package
 * directory, so their fixture sets up a scratch folder and undoes its settings around each test.
 * The token tests run a table of accepted and rejected texts through the parser.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "sim/Scenario.h"
#include "sim/SimOptions.h"
#include "sim/Token.h"
#include "tests/support/CaseName.h"
#include "ui/controls/Bundle.h"
#include "ui/core/Log.h"

namespace kiv::sim {
namespace {

using nlohmann::json;

// The baseline that the malformed cases edit by index, so the order of its entries matters:
// participants[1] is p, events[0] is q's join and events[2] is the grantFloor. Each call parses a
// new document, so an edit in one test does not reach another.
json validLecture() {
  return json::parse(R"({
    "mode": "lecture",
    "participants": [
      {"clientId": "m", "name": "Mo", "role": "moderator"},
      {"clientId": "p", "name": "Pat", "role": "participant"},
      {"clientId": "q", "name": "Quin", "role": "participant", "present": false}
    ],
    "raisedHands": ["p"],
    "replies": [{"who": "m", "text": "ok"}],
    "events": [
      {"at": 1, "who": "q", "do": "join"},
      {"at": 2, "who": "q", "do": "raiseHand"},
      {"at": 3, "who": "m", "do": "grantFloor", "target": "q"},
      {"at": 4, "who": "m", "do": "muteUser", "target": "local", "media": "video"}
    ]
  })");
}

// The chat is appended last but has the earliest time, 0.5, so it must come out as events[0]. That
// moves grantFloor from index 2 to 3 and muteUser from 3 to 4, which is where the checks below
// look.
TEST(ScenarioTest, AValidFileParsesWithEventsInTimeOrder) {
  json doc = validLecture();
  doc["events"].push_back({{"at", 0.5}, {"who", "p"}, {"do", "chat"}, {"text", "first"}});
  auto s = Scenario::parse(doc, "mine.json");
  EXPECT_EQ(s.mode, "lecture");
  ASSERT_EQ(s.events.size(), 5u);
  EXPECT_EQ(s.events[0].text, "first");
  EXPECT_EQ(s.events[3].target, "q");
  EXPECT_EQ(s.events[4].media, Media::video);
  // Parsing does not play the events: q is still absent here although an event at 1 s lets q join.
  EXPECT_FALSE(s.participant("q")->present);
}

TEST(ScenarioTest, EveryShippedScenarioLoads) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(defaultScenarioDirectory())) {
    if (entry.path().extension() != ".json") continue;
    EXPECT_NO_THROW(Scenario::load(entry.path().string())) << entry.path();
    ++count;
  }
  // Without a minimum, a folder holding no .json files would pass, since the loop would check
  // nothing.
  EXPECT_GE(count, 2u);
}

// The scenario folder of an installed package, found before the source tree's (an installed sim
// must not depend on the source tree); a folder found nowhere is reported once.
class ScenarioFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An inherited value would steer the folder lookup, so it is kept aside and cleared before the
    // test body runs.
    if (const char* env = std::getenv("KIV_SCENARIO_DIR")) saved_ = env;
    ::unsetenv("KIV_SCENARIO_DIR");
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    scratch_ = std::filesystem::temp_directory_path() / ("kiv-scenarios-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch_ / "share/kiv/scenarios");
  }
  void TearDown() override {
    // The package directory outlives the fixture, so it is cleared before the scratch folder it
    // may point to is removed.
    setPackageScenarioDirectory(std::nullopt);
    if (saved_) ::setenv("KIV_SCENARIO_DIR", saved_->c_str(), 1);
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(scratch_, ec);
  }
  std::optional<std::string> saved_;
  std::filesystem::path scratch_;
};

TEST_F(ScenarioFolderTest, AnInstalledPackageFolderComesBeforeTheSourceTree) {
  const auto installed = (scratch_ / "share/kiv/scenarios").string();
  setPackageScenarioDirectory(installed);
  EXPECT_EQ(defaultScenarioDirectory(), installed);
  EXPECT_EQ(SimOptions{}.scenarioDirectory, installed);

  // The order of the paths is their priority: beside the main bundle, then the package folder,
  // with the source tree last. The scratch folder can win above only while the first path does not
  // exist.
  const auto paths = scenarioSearchPaths();
  ASSERT_GE(paths.size(), 3u);
  // Both sides are compared as normalized paths, so a bundle in /x/bin gives
  // /x/share/kiv/scenarios.
  EXPECT_EQ(std::filesystem::path(paths[0]),
            (std::filesystem::path(ui::Bundle::mainBundlePath()) / "../share/kiv/scenarios").lexically_normal());
  EXPECT_EQ(paths[1], installed);
  EXPECT_TRUE(paths.back().ends_with("sim/scenarios"));

  setPackageScenarioDirectory((scratch_ / "gone").string());  // passed over when it does not exist
  EXPECT_EQ(defaultScenarioDirectory(), paths.back());
}

TEST_F(ScenarioFolderTest, AFolderFoundNowhereIsReportedOnceNamingThePlacesTried) {
  // SetUp does not create this folder, so the variable names a place that does not exist. The
  // lookup still returns it, and the warning is the sign that something is wrong.
  const auto nowhere = (scratch_ / "nowhere").string();
  ::setenv("KIV_SCENARIO_DIR", nowhere.c_str(), 1);
  setPackageScenarioDirectory(std::nullopt);
  ui::log::ScopedLogCapture capture(ui::log::Level::warn);
  EXPECT_EQ(defaultScenarioDirectory(), nowhere);
  EXPECT_EQ(SimOptions{}.scenarioDirectory, nowhere);
  // Two lookups ran above, one direct and one through SimOptions, yet one warning is expected. The
  // space after the path requires more text to follow it in the message.
  EXPECT_EQ(capture.count("no scenario folder in " + nowhere + " "), 1u);
}

struct BadCase {
  std::string what;
  // Edits the valid document in place, before it is parsed.
  std::function<void(json&)> spoil;
  std::string entry;  // expected in the message ("" when top-level)
  std::string field;
};

class MalformedScenarioTest : public ::testing::TestWithParam<BadCase> {};

// For bad_role the message must start with "lecture-copy.json: " and contain both
// "participants[1]," and field "role". An exception of another type is not caught here and fails
// the test.
TEST_P(MalformedScenarioTest, IsRejectedNamingTheFileTheEntryAndTheField) {
  json doc = validLecture();
  GetParam().spoil(doc);
  try {
    Scenario::parse(doc, "lecture-copy.json");
    FAIL() << "accepted";
  } catch (const ScenarioError& e) {
    std::string message = e.what();
    EXPECT_EQ(message.rfind("lecture-copy.json: ", 0), 0u) << message;
    if (!GetParam().entry.empty()) {
      EXPECT_NE(message.find(GetParam().entry + ","), std::string::npos) << message;
    }
    EXPECT_NE(message.find("field \"" + GetParam().field + "\""), std::string::npos) << message;
  }
}

// Entry indexes count positions as written, not in time order. In acts_before_joining, q's join
// moves to 2.5, after the raiseHand at 2; sorting would put that raiseHand first, but the error
// must still name events[1]. In hand_of_stranger, p already holds raisedHands[0], so zed is
// reported at raisedHands[1].
INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedScenarioTest,
    ::testing::Values(
        BadCase{"no_mode", [](json& d) { d.erase("mode"); }, "", "mode"},
        BadCase{"mode_not_text", [](json& d) { d["mode"] = 3; }, "", "mode"},
        BadCase{"participants_not_array", [](json& d) { d["participants"] = json::object(); }, "", "participants"},
        BadCase{"bad_role", [](json& d) { d["participants"][1]["role"] = "guest"; }, "participants[1]", "role"},
        BadCase{"duplicate_id", [](json& d) { d["participants"][2]["clientId"] = "m"; }, "participants[2]", "clientId"},
        BadCase{"muted_not_bool", [](json& d) { d["participants"][0]["audioMuted"] = "yes"; }, "participants[0]", "audioMuted"},
        BadCase{"hand_of_stranger", [](json& d) { d["raisedHands"].push_back("zed"); }, "raisedHands[1]", "raisedHands"},
        BadCase{"hands_in_group", [](json& d) { d["mode"] = "group"; }, "", "raisedHands"},
        BadCase{"reply_without_text", [](json& d) { d["replies"][0].erase("text"); }, "replies[0]", "text"},
        BadCase{"negative_time", [](json& d) { d["events"][0]["at"] = -1; }, "events[0]", "at"},
        BadCase{"unknown_action", [](json& d) { d["events"][1]["do"] = "dance"; }, "events[1]", "do"},
        BadCase{"unknown_who", [](json& d) { d["events"][1]["who"] = "zed"; }, "events[1]", "who"},
        BadCase{"participant_moderating", [](json& d) { d["events"][2]["who"] = "p"; }, "events[2]", "who"},
        BadCase{"unknown_target", [](json& d) { d["events"][2]["target"] = "zed"; }, "events[2]", "target"},
        BadCase{"bad_media", [](json& d) { d["events"][3]["media"] = "smell"; }, "events[3]", "media"},
        BadCase{"chat_without_text",
                [](json& d) { d["events"].push_back({{"at", 5}, {"who", "p"}, {"do", "chat"}}); }, "events[4]", "text"},
        BadCase{"acts_before_joining", [](json& d) { d["events"][0]["at"] = 2.5; }, "events[1]", "who"},
        BadCase{"joins_twice", [](json& d) { d["events"].push_back({{"at", 6}, {"who", "p"}, {"do", "join"}}); },
                "events[4]", "do"}),
    [](const auto& info) { return info.param.what; });

TEST(ScenarioTest, AFileThatIsNotJsonOrMissingNamesTheFile) {
  EXPECT_THROW(
      {
        try {
          Scenario::load("/nonexistent/dir/room.json");
        } catch (const ScenarioError& e) {
          EXPECT_NE(std::string(e.what()).find("/nonexistent/dir/room.json"), std::string::npos);
          // Rethrown so that EXPECT_THROW still sees the exception after its text has been
          // checked.
          throw;
        }
      },
      ScenarioError);
}

struct TokenCase {
  std::string text;
  bool valid;
  // Left empty in rejected rows, where they are not compared.
  std::string scenario, role, name;
};

class TokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenTest, Parses) {
  const auto& c = GetParam();
  std::string error;
  auto token = Token::parse(c.text, &error);
  ASSERT_EQ(token.has_value(), c.valid) << error;
  if (!c.valid) {
    EXPECT_FALSE(error.empty());
    // The error must not quote the whole token back.
    EXPECT_EQ(error.find(c.text), std::string::npos);
    // A rejected token leaves the optional empty, so the field checks below must not be reached.
    return;
  }
  EXPECT_EQ(token->scenario, c.scenario);
  EXPECT_EQ(token->role, c.role);
  EXPECT_EQ(token->name, c.name);
}

// A bare "sim:group" gets the role participant and the name Me. In the third row + becomes a
// space, %C3%B6 becomes the two bytes of one UTF-8 letter, and the trailing & is ignored. The
// expected literal is split before the f because f is a hex digit and would otherwise be read as
// part of the \xB6 escape.
INSTANTIATE_TEST_SUITE_P(Forms, TokenTest,
                         ::testing::Values(TokenCase{"sim:group", true, "group", "participant", "Me"},
                                           TokenCase{"sim:lecture?role=moderator&name=Ada", true, "lecture", "moderator", "Ada"},
                                           TokenCase{"sim:a_b-1?name=Ada+L%C3%B6f&", true, "a_b-1", "participant", "Ada L\xC3\xB6" "f"},
                                           TokenCase{"group", false, "", "", ""},
                                           TokenCase{"sim:", false, "", "", ""},
                                           TokenCase{"sim:../etc/passwd", false, "", "", ""},
                                           TokenCase{"sim:group?role=admin", false, "", "", ""},
                                           TokenCase{"sim:group?name", false, "", "", ""},
                                           TokenCase{"sim:group?name=%ZZ", false, "", "", ""},
                                           TokenCase{"sim:group?colour=red", false, "", "", ""}),
                         [](const auto& info) { return kiv::testing::caseName(info.param.text); });

}  // namespace
}  // namespace kiv::sim
