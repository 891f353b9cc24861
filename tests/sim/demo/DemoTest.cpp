// kiv-demo's player over the simulated conference: the shipped tour tells its story (the SDK
// calls in order, the host told of each end, every frame written and not blank), bad scripts are
// refused with a message naming the file, the entry and the field, and steps that cannot be
// played are reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "apps/demo/DemoPlayer.h"
#include "apps/demo/DemoScript.h"
#include "kit/settings/KivSetting.h"
#include "tests/support/SharedState.h"
#include "ui/core/MainQueue.h"
#include "ui/render/Renderer.h"

namespace kiv::demo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Gives each test a scratch folder of its own, named after the process and the test, so that runs
// side by side don't overwrite each other's scripts or frames. A test usually writes a JSON script
// with write(), loads it with DemoScript::load, plays it with runDemo under options(), and then
// checks the result's problems, passes, frames and SDK log. loadError() serves the tests where
// loading itself has to fail and nothing is played.
class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::resetSharedState();
    dir_ = fs::temp_directory_path() / ("kiv-demo-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that died before TearDown may have left under the same process id and test
    // name.
    fs::remove_all(dir_);
    // write() does not create parent folders, so this one must exist before a test writes
    // "sim/broken.json"; otherwise the stream would fail to open without a word.
    fs::create_directories(dir_ / "sim");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const json& document) const {
    const auto path = dir_ / name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the caller gets the path and loads it.
    std::ofstream(path) << document.dump(2);
    return path.string();
  }
  DemoOptions options() const {
    DemoOptions o;
    o.outDir = (dir_ / "out").string();
    o.scale = 1;
    return o;
  }
  // The message of the DemoScriptError a load throws (empty when it does not throw).
  static std::string loadError(const std::string& path) {
    // Only DemoScriptError counts as a refusal; an exception of another type escapes and fails the
    // test. A script that loads gives an empty string, which fails the callers' searches for text.
    try {
      DemoScript::load(path);
    } catch (const DemoScriptError& e) {
      return e.what();
    }
    return {};
  }

  fs::path dir_;
};

// The shipped lecture the demo's tour plays, named by path from the scripts written here.
std::string lectureFile() { return (fs::path(defaultDemoScenarioDirectory()) / "sim" / "demo-lecture.json").string(); }

// Whether `calls` holds each expected (name, detail fragment) in this order, others between.
::testing::AssertionResult callsInOrder(const std::vector<SdkLog::Entry>& calls,
                                        const std::vector<std::pair<std::string, std::string>>& expected) {
  // The position only moves forward, so each expected call is looked for after the previous match.
  // A call that happened too early is not found, while unexpected calls in between are skipped. An
  // empty fragment matches any detail, because find("") returns 0.
  size_t at = 0;
  for (const auto& [name, fragment] : expected) {
    while (at < calls.size() && !(calls[at].name == name && calls[at].detail.find(fragment) != std::string::npos)) ++at;
    if (at == calls.size()) return ::testing::AssertionFailure() << "no " << name << " " << fragment << " in order";
    // Steps past the match so that one logged call can't satisfy two expectations: the two
    // "rtc.joinRoom" entries of the tour need two separate joins.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// Compares every third pixel of every third row with the top left one, which is enough to tell a
// drawn screen from a blank one: 390 by 844 pixels take 130 by 282 samples. Detail that falls
// between the samples goes unnoticed. The surface must be valid, since pixel (0, 0) is read before
// any size check.
bool singleColour(const ui::render::Surface& s) {
  const uint32_t first = s.pixel(0, 0);
  for (int y = 0; y < s.height(); y += 3)
    for (int x = 0; x < s.width(); x += 3)
      if (s.pixel(x, y) != first) return false;
  return true;
}

TEST_F(DemoTest, TheTourTellsTheWholeStory) {
  const auto script = DemoScript::load(findDemoScenario("tour"));
  const auto result = runDemo(script, options());

  // Joined into one string so that a failure shows all the problems of the run, not just the
  // first.
  std::string problems;
  for (const auto& p : result.problems) problems += p + "\n";
  EXPECT_TRUE(result.problems.empty()) << problems;

  // Each call connected and ended, and the host heard the end, never an error.
  ASSERT_EQ(result.passes.size(), script.passes.size());
  // The count is exact: 0 would mean the host never heard of the end, 2 that it heard of it twice.
  for (const auto& pass : result.passes) {
    EXPECT_TRUE(pass.connected) << pass.title;
    EXPECT_EQ(pass.disconnects, 1) << pass.title;
    EXPECT_EQ(pass.errors, 0) << pass.title;
  }

  // Keeps the calls alone, so that a log entry of another kind can't stand in for an expected call
  // of the same name.
  std::vector<SdkLog::Entry> calls;
  for (const auto& e : result.log->entries())
    if (e.kind == SdkLog::Kind::call) calls.push_back(e);
  // The list spans more than one pass. The second "rtc.joinRoom" is searched for only after the
  // first "room.disconnect", so the floor request and the view switch below it must come from a
  // later call.
  EXPECT_TRUE(callsInOrder(calls, {
                                      {"rtc.joinRoom", ""},
                                      {"room.publish", ""},
                                      {"stream.muteSelfAudio", "true"},
                                      {"stream.muteSelfVideo", "true"},
                                      {"stream.muteSelfVideo", "false"},
                                      {"stream.switchCamera", ""},
                                      {"room.switchMediaDevice", "Bluetooth Headset"},
                                      {"room.sendMessage", "isBroadCast: true"},
                                      {"room.hardMuteUserAudio", "ivan"},
                                      {"room.dropUser", "leo"},
                                      {"room.sendMessage", "recipientIDs: [\"kim\"]"},
                                      {"room.grantFloor", "jun"},
                                      {"room.releaseFloor", "jun"},
                                      {"room.denyFloor", "kim"},
                                      {"room.startRecord", ""},
                                      {"room.hardMute", ""},
                                      {"room.switchATView", "leader"},
                                      {"room.disconnect", ""},
                                      {"rtc.joinRoom", ""},
                                      {"room.requestFloor", ""},
                                      {"room.switchATView", "leader"},
                                      {"room.disconnect", ""},
                                  }));
  // The host's own button ran the host's action, and the token never reached the log.
  const auto hostEntries = result.log->names(SdkLog::Kind::host);
  EXPECT_EQ(std::count(hostEntries.begin(), hostEntries.end(), "own button tapped"), 1);
  const std::string text = result.log->text();
  // Searches for two separate pieces instead of a whole token, so a log entry that holds only part
  // of one still fails when either piece is in it.
  EXPECT_EQ(text.find("sim:"), std::string::npos);
  EXPECT_EQ(text.find("role="), std::string::npos);

  // One frame per captioned step, each written and showing more than one colour.
  size_t captioned = 0;
  // Works out the expected number of frames from the script by the player's own rule: a step
  // counts when it has a caption and either names no role or names the role of its pass. Adding
  // captioned steps to the tour therefore needs no change here.
  for (const auto& pass : script.passes)
    for (const auto& step : pass.steps)
      if (!step.caption.empty() && (!step.role || *step.role == pass.role)) ++captioned;
  ASSERT_EQ(result.frames.size(), captioned);
  for (const auto& frame : result.frames) {
    auto picture = ui::render::readPng(frame.path);
    // Has to stop the test on an unreadable picture, because singleColour() reads pixels without
    // checking.
    ASSERT_TRUE(picture.valid()) << frame.path;
    EXPECT_FALSE(singleColour(picture)) << frame.number << ". " << frame.caption;
  }
  EXPECT_TRUE(ui::render::readPng(result.storyboardPath).valid());
  EXPECT_TRUE(fs::exists(result.logPath));
}

// The finger sees the screen laid out as a phone shows it, not only when a frame is captured.
TEST_F(DemoTest, EveryStepFindsItsTargetWhenNoFrameIsCaptured) {
  auto o = options();
  o.frameInterval = 1e8;  // longer than the call: no frame at all
  // With an interval set, the clock decides when frames are taken and captions no longer do, so
  // none are expected although the tour has captioned steps. Without frames there is no storyboard
  // either, hence the empty path.
  const auto result = runDemo(DemoScript::load(findDemoScenario("tour")), o);
  std::string problems;
  for (const auto& p : result.problems) problems += p + "\n";
  EXPECT_TRUE(result.problems.empty()) << problems;
  EXPECT_TRUE(result.frames.empty());
  EXPECT_TRUE(result.storyboardPath.empty());
}

TEST_F(DemoTest, ARoleFromTheCommandLineSkipsTheOtherRolesSteps) {
  // The script's own role is moderator and the options override it with participant. Of the three
  // steps, the floor tap at 1.0 is then played, the requests tap at 1.5 is skipped, and the
  // captioned end of the call, which names no role, is played and gives the single frame.
  const auto path = write("mine.json", {{"sim", lectureFile()},
                                        {"role", "moderator"},
                                        {"steps",
                                         {{{"at", 1.0}, {"do", "tap"}, {"target", "top:floor"}, {"role", "participant"}},
                                          {{"at", 1.5}, {"do", "tap"}, {"target", "top:requests"}, {"role", "moderator"}},
                                          {{"at", 2.0}, {"do", "tap"}, {"target", "bottom:endCall"}, {"caption", "Bye"}}}}});
  auto script = DemoScript::load(path);
  auto o = options();
  o.role = "participant";
  const auto result = runDemo(script, o);

  EXPECT_TRUE(result.problems.empty()) << (result.problems.empty() ? "" : result.problems.front());
  const auto calls = result.log->names(SdkLog::Kind::call);
  // Shows that the participant's step was really played; an empty problem list alone would also
  // fit a run that skipped it.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "room.requestFloor"), calls.end());
  ASSERT_EQ(result.passes.size(), 1u);
  EXPECT_EQ(result.passes[0].role, "participant");
  EXPECT_EQ(result.passes[0].disconnects, 1);
  EXPECT_EQ(result.frames.size(), 1u);
}

TEST_F(DemoTest, AStepWhoseTargetIsNotOnScreenIsReported) {
  // Both steps pass the loader, as their fields are well formed; they can fail only during play,
  // when the chat is closed and no input has the keyboard. Two problems are expected because a
  // failed step does not end the run.
  const auto path = write("missed.json", {{"sim", lectureFile()},
                                          {"steps", {{{"at", 1.0}, {"do", "tap"}, {"target", "chat:send"}},
                                                     {{"at", 1.2}, {"do", "type"}, {"text", "hello"}}}}});
  const auto result = runDemo(DemoScript::load(path), options());
  std::string all;
  for (const auto& p : result.problems) all += p + "\n";
  ASSERT_EQ(result.problems.size(), 2u) << all;
  // Problems found during play count steps from 1, while the loader's messages count from 0: this
  // first step is "step 1" here and would be "steps[0]" there.
  EXPECT_NE(result.problems[0].find("step 1"), std::string::npos) << result.problems[0];
  EXPECT_NE(result.problems[0].find("the chat is not open"), std::string::npos) << result.problems[0];
  EXPECT_NE(result.problems[1].find("no text input has the keyboard"), std::string::npos) << result.problems[1];
  // Nothing was sent for the missed touches.
  const auto calls = result.log->names(SdkLog::Kind::call);
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "room.sendMessage"), calls.end());
}

TEST_F(DemoTest, AFaultyScriptIsRefusedNamingTheFileTheEntryAndTheField) {
  // A valid step goes before each faulty one, so the message has to name steps[1]. An index stuck
  // at 0 would be noticed.
  const json good = {{"at", 1.0}, {"do", "tap"}, {"target", "screen"}};
  // The entry is the path below passes[0] and must match exactly; the field is a fragment that may
  // stand anywhere in the message. A fault in a nested list has a longer path, such as
  // "steps[1].buttons[0]".
  struct Case {
    json step;
    std::string entry;
    std::string field;
  };
  const std::vector<Case> cases{
      {{{"at", 1.0}, {"do", "tapp"}}, "steps[1]", "field \"do\": unknown action \"tapp\""},
      {{{"at", -1.0}, {"do", "shot"}, {"caption", "x"}}, "steps[1]", "field \"at\""},
      {{{"at", 1.0}, {"do", "tap"}, {"target", "bottom:nope"}}, "steps[1]", "field \"target\""},
      {{{"at", 1.0}, {"do", "drag"}, {"target", "preview"}}, "steps[1]", "field \"to\": missing"},
      {{{"at", 1.0}, {"do", "rotate"}, {"orientation", "sideways"}}, "steps[1]", "field \"orientation\""},
      {{{"at", 1.0}, {"do", "recolour"}, {"top", "blue"}}, "steps[1]", "field \"top\""},
      {{{"at", 1.0}, {"do", "hostButtons"}, {"buttons", {{{"tag", "one"}}}}}, "steps[1].buttons[0]", "field \"tag\""},
      {{{"at", 1.0}, {"do", "shot"}, {"captoin", "x"}}, "steps[1]", "field \"captoin\": unknown field"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto path = write("bad" + std::to_string(i) + ".json",
                            {{"passes", {{{"sim", lectureFile()}, {"steps", {good, cases[i].step}}}}}});
    const std::string message = loadError(path);
    // rfind with position 0 can match only at the very start, so this is a prefix test. For the
    // first case the message must begin with the path of bad0.json followed by ":
    // passes[0].steps[1], ".
    EXPECT_EQ(message.rfind(path + ": passes[0]." + cases[i].entry + ", ", 0), 0u) << message;
    EXPECT_NE(message.find(cases[i].field), std::string::npos) << message;
  }
  // A pass without a sim scenario, and one naming a scenario that does not exist.
  EXPECT_NE(loadError(write("nosim.json", {{"steps", json::array()}})).find("field \"sim\": missing"), std::string::npos);
  EXPECT_NE(loadError(write("unknown.json", {{"sim", "no-such-room"}, {"steps", json::array()}})).find("no sim scenario"),
            std::string::npos);
}

TEST_F(DemoTest, AMalformedSimScenarioIsRefusedWithTheSimsOwnMessage) {
  // The one fault is the media "smell" in the first event.
  write("sim/broken.json", {{"mode", "group"},
                            {"participants", {{{"clientId", "a"}, {"name", "A"}, {"role", "participant"}}}},
                            {"events", {{{"at", 1}, {"who", "a"}, {"do", "mute"}, {"media", "smell"}}}}});
  // The plain name "broken" stands for sim/broken.json next to this script, unlike the full path
  // that lectureFile() gives.
  const auto path = write("uses-broken.json", {{"sim", "broken"}, {"steps", json::array()}});
  const std::string message = loadError(path);
  // This script has no "passes" list, so the field follows the file name directly, without the
  // "passes[0]" of the faulty-step test. The sim's own file, entry and field come after that
  // prefix.
  EXPECT_EQ(message.rfind(path + ": field \"sim\": ", 0), 0u) << message;
  EXPECT_NE(message.find("broken.json"), std::string::npos) << message;
  EXPECT_NE(message.find("events[0]"), std::string::npos) << message;
  EXPECT_NE(message.find("\"media\""), std::string::npos) << message;
}

}  // namespace
}  // namespace kiv::demo
