// kiv-demo's outputs: the folder is checked before anything is played and cleared of an earlier
// run's files; every file is whole or absent; a full disk is reported once with the system's
// reason, frame numbers are never reused, and only what was written is listed; the storyboard
// of a long run at the shortest interval still fits on one sheet.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "apps/demo/DemoPlayer.h"
#include "apps/demo/DemoScript.h"
#include "apps/demo/OutputFolder.h"
#include "apps/demo/Storyboard.h"
#include "tests/support/SharedState.h"
#include "ui/render/Renderer.h"

namespace kiv::demo {
namespace {

namespace fs = std::filesystem;

class DemoOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::resetSharedState();
    dir_ = fs::temp_directory_path() / ("kiv-demo-output-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    testing::resetSharedState();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static void touch(const fs::path& path, const std::string& text = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir_;
};

// The files in `dir` (names only), recursively, relative to it.
std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& item : fs::recursive_directory_iterator(dir, ec))
    if (item.is_regular_file()) names.insert(fs::relative(item.path(), dir).string());
  return names;
}

TEST_F(DemoOutputTest, PreparingRemovesOnlyWhatAnEarlierRunLeft) {
  const fs::path out = dir_ / "out";
  for (const char* name : {"storyboard.png", "sdk-log.txt", "frames/frame-001.png", "frames/frame-1200.png",
                           "frames/.kiv-demo-frame-002.png.Ab12Cd", ".kiv-demo-probe"})
    touch(out / name);
  for (const char* name : {"notes.txt", "frames/cover.png", "frames/frame-001.jpg", "storyboard-old.png"})
    touch(out / name);
  EXPECT_FALSE(OutputFolder(out.string()).prepare());
  EXPECT_EQ(filesIn(out),
            (std::set<std::string>{"notes.txt", "frames/cover.png", "frames/frame-001.jpg", "storyboard-old.png"}));
}

TEST_F(DemoOutputTest, AFolderThatCannotBeMadeIsRefusedWithTheReason) {
  touch(dir_ / "a-file");
  const auto reason = OutputFolder((dir_ / "a-file" / "out").string()).prepare();
  ASSERT_TRUE(reason);
  EXPECT_NE(reason->find("Not a directory"), std::string::npos) << *reason;

  // runDemo plays nothing then.
  const auto script = DemoScript::load(findDemoScenario("tour"));
  DemoOptions options;
  options.outDir = (dir_ / "a-file").string();
  const auto result = runDemo(script, options);
  ASSERT_TRUE(result.unusableOutput);
  EXPECT_TRUE(result.passes.empty());
  EXPECT_TRUE(result.frames.empty());
}

TEST_F(DemoOutputTest, AFailedWriteLeavesNoFileAndGivesTheReason) {
  const fs::path target = dir_ / "missing" / "frame-001.png";
  const auto reason = OutputFolder::write(target.string(), "bytes");
  ASSERT_TRUE(reason);
  EXPECT_NE(reason->find("No such file or directory"), std::string::npos) << *reason;
  EXPECT_TRUE(filesIn(dir_).empty());

  const fs::path ok = dir_ / "whole.txt";
  EXPECT_FALSE(OutputFolder::write(ok.string(), "all of it"));
  EXPECT_EQ(read(ok), "all of it");
  EXPECT_EQ(filesIn(dir_), std::set<std::string>{"whole.txt"});
}

TEST_F(DemoOutputTest, AStoryboardOfManyFramesKeepsAnEvenSelectionAndTheLast) {
  // A few frames: all of them.
  Storyboard few("few");
  auto frame = ui::render::Surface::create(390, 844);
  for (int i = 0; i < 5; ++i) few.add(frame, std::to_string(i + 1));
  EXPECT_EQ(few.shownFrames(), (std::vector<size_t>{0, 1, 2, 3, 4}));

  // 1000 frames (every 50 ms of 50 s): an even selection, the first and the last among it.
  Storyboard many("many");
  for (int i = 0; i < 1000; ++i) many.add(frame, std::to_string(i + 1));
  const auto shown = many.shownFrames();
  ASSERT_LE(shown.size(), Storyboard::kMaxFrames + 1);
  ASSERT_GE(shown.size(), Storyboard::kMaxFrames / 2);
  EXPECT_EQ(shown.front(), 0u);
  EXPECT_EQ(shown.back(), 999u);
  for (size_t i = 1; i + 1 < shown.size(); ++i) EXPECT_EQ(shown[i] - shown[i - 1], shown[1] - shown[0]) << i;
  const auto sheet = many.render();
  ASSERT_TRUE(sheet.valid());
  EXPECT_LT(sheet.height(), 32767);
}

// A pass played every 50 ms (the shortest interval) for longer than one sheet could hold frame by
// frame: every frame is written, and so is the storyboard.
TEST_F(DemoOutputTest, TheShortestIntervalOverALongCallStillWritesTheStoryboard) {
  const auto lecture = (fs::path(defaultDemoScenarioDirectory()) / "sim" / "demo-lecture.json").string();
  const nlohmann::json pass = {
      {"sim", lecture}, {"end", 18.5}, {"steps", {{{"at", 0.5}, {"do", "shot"}, {"caption", "joined"}}}}};
  const auto script = DemoScript::parse(pass, "long.json", dir_.string());
  DemoOptions options;
  options.outDir = (dir_ / "out").string();
  options.scale = 1;
  options.frameInterval = 0.05;
  const auto result = runDemo(script, options);
  for (const auto& p : result.problems) ADD_FAILURE() << p;
  EXPECT_EQ(result.frames.size(), 370u);  // frame by frame, 62 rows of the sheet: past its 32767 pixels
  ASSERT_FALSE(result.storyboardPath.empty());
  EXPECT_TRUE(ui::render::readPng(result.storyboardPath).valid());
}

// --- The program itself, on folders the test makes in a mount namespace of its own ------------

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome runScript(const fs::path& script) {
  Outcome outcome;
  FILE* pipe = ::popen(("sh " + script.string() + " 2>&1").c_str(), "r");
  if (!pipe) return outcome;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.output.append(buffer, n);
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// The unshare command that gives a shell its own mount namespace here, if any does.
std::optional<std::string> mountNamespace() {
  for (const char* command : {"unshare -m", "unshare -rm"})
    if (std::system((std::string(command) + " true >/dev/null 2>&1").c_str()) == 0) return std::string(command);
  return std::nullopt;
}

class DemoProgramTest : public DemoOutputTest {
 protected:
  // Runs kiv-demo (the tour at scale 1) with --out on a tmpfs mounted with `mountOptions`, in a
  // mount namespace; `before` runs first in the mounted folder. Its stdout, stderr and status land
  // in the scratch folder, and the out folder is copied to copy/ before the mount goes.
  Outcome play(const std::string& mountOptions, const std::string& before = "") {
    const auto unshare = mountNamespace();
    if (!unshare) return {};
    const fs::path disk = dir_ / "disk";
    fs::create_directories(disk);
    const fs::path inner = dir_ / "inner.sh", outer = dir_ / "outer.sh";
    std::ofstream(inner) << "mount -t tmpfs -o " << mountOptions << " kiv-demo-test " << disk << " || exit 99\n"
                         << "cd " << disk << "\n"
                         << before << "\n"
                         << KIV_DEMO_PROGRAM << " --scale 1 --out " << (disk / "out") << " >" << (dir_ / "stdout")
                         << " 2>" << (dir_ / "stderr") << "\n"
                         << "echo $? >" << (dir_ / "status") << "\n"
                         << "if [ -d out ]; then cp -a out " << (dir_ / "copy") << "; fi\n";
    std::ofstream(outer) << *unshare << " sh " << inner << "\n";
    auto outcome = runScript(outer);
    if (outcome.status == 0) outcome.status = std::stoi(read(dir_ / "status"));
    outcome.output = read(dir_ / "stdout") + read(dir_ / "stderr");
    return outcome;
  }
};

TEST_F(DemoProgramTest, AFullDiskIsReportedOnceAndOnlyWhatWasWrittenIsListed) {
  if (!mountNamespace()) GTEST_SKIP() << "no mount namespace can be made here";
  // A disk that holds a few frames, with the storyboard of an earlier run on it.
  const auto outcome = play("size=512k", "mkdir -p out/frames && echo stale >out/storyboard.png");
  ASSERT_NE(outcome.status, 99) << "tmpfs could not be mounted: " << outcome.output;
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  const std::string out = read(dir_ / "stdout"), err = read(dir_ / "stderr");

  // The frames that were written are whole PNG files, numbered from 1 without a gap.
  const fs::path copy = dir_ / "copy";
  std::vector<int> numbers;
  for (const auto& name : filesIn(copy / "frames")) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(name, m, std::regex(R"(frame-(\d{3})\.png)"))) << "a stray file: " << name;
    numbers.push_back(std::stoi(m[1]));
    EXPECT_TRUE(ui::render::readPng((copy / "frames" / name).string()).valid()) << name;
  }
  ASSERT_FALSE(numbers.empty()) << err;
  for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i + 1));
  const int written = static_cast<int>(numbers.size());

  // One line for the frames, with the system's reason, naming the first lost frame; the frames
  // written and lost add up to the tour's 39 captures, so no number was used twice.
  std::smatch lost;
  ASSERT_TRUE(std::regex_search(err, lost,
                                std::regex(R"(frame-(\d{3})\.png and (\d+) later frames could not be written to \S+: No space left on device)")))
      << err;
  EXPECT_EQ(std::stoi(lost[1]), written + 1);
  EXPECT_EQ(written + 1 + std::stoi(lost[2]), 39);
  size_t frameLines = 0;
  for (size_t at = 0; (at = err.find("frames could not be written", at)) != std::string::npos; ++at) ++frameLines;
  EXPECT_EQ(frameLines, 1u) << err;

  // stdout lists the frames written, and the storyboard and log only when they were written; the
  // earlier run's storyboard is gone either way.
  char last[32];
  std::snprintf(last, sizeof last, "frame-%03d.png", written);
  EXPECT_NE(out.find("frame-001.png ... " + std::string(last)), std::string::npos) << out;
  const bool storyboard = fs::exists(copy / "storyboard.png");
  EXPECT_EQ(out.find("storyboard ") != std::string::npos, storyboard) << out;
  if (storyboard) {
    EXPECT_TRUE(ui::render::readPng((copy / "storyboard.png").string()).valid());
  }
  EXPECT_EQ(out.find("SDK log ") != std::string::npos, fs::exists(copy / "sdk-log.txt")) << out;
  for (const auto& name : filesIn(copy)) EXPECT_FALSE(name.find(".kiv-demo-") != std::string::npos) << name;
}

TEST_F(DemoProgramTest, AnUnwritableFolderIsRefusedBeforeAnythingIsPlayed) {
  if (!mountNamespace()) GTEST_SKIP() << "no mount namespace can be made here";
  const auto outcome = play("ro,size=64k");
  ASSERT_NE(outcome.status, 99) << "tmpfs could not be mounted: " << outcome.output;
  EXPECT_EQ(outcome.status, 2) << outcome.output;
  EXPECT_NE(outcome.output.find("Read-only file system"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find("played"), std::string::npos) << outcome.output;
}

TEST_F(DemoProgramTest, BadArgumentsEndWithStatusTwo) {
  for (const std::string arguments : {"--scale 1.5", "--bogus", "--frames every-99999999999999999999999-ms"}) {
    const fs::path script = dir_ / "args.sh";
    std::ofstream(script) << KIV_DEMO_PROGRAM << " " << arguments << " --out " << (dir_ / "out") << "\n";
    const auto outcome = runScript(script);
    EXPECT_EQ(outcome.status, 2) << arguments << ": " << outcome.output;
    EXPECT_EQ(outcome.output.find("terminate"), std::string::npos) << arguments << ": " << outcome.output;
  }
}

}  // namespace
}  // namespace kiv::demo
