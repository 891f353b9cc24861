// kiv-simulator as a person uses it: the real program on a virtual display of its own (Xvfb,
// started here and stopped by its pid), driven by real X input (xdotool): it joins a quiet room,
// opens the group chat, types a message with an accented letter, sends it with Return, turns the
// phone and is closed as a window manager closes a window. At each step the window's pixels
// (xwd) are compared with the same screen drawn here by the same kit on the virtual clock. The
// recording it writes is then replayed by kiv-demo into a storyboard.
//
// Also: the mistakes a person can make on the command line end with one clear message and a
// non-zero status, never a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "apps/demo/Finger.h"
#include "apps/demo/PhoneHost.h"
#include "apps/simulator/Backends.h"
#include "apps/simulator/Devices.h"
#include "apps/simulator/FramePainter.h"
#include "apps/simulator/Session.h"
#include "apps/simulator/testing/Desktop.h"
#include "kit/chat/KivChatViewListView.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivRtcFactory.h"
#include "sim/KivSim.h"
#include "tests/support/SharedState.h"
#include "ui/controls/Keyboard.h"
#include "ui/controls/Label.h"
#include "ui/controls/TextView.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"
#include "ui/table/TableView.h"

namespace kiv::simulator {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ChildProcess;
using testing::VirtualDisplay;

std::string readFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The share of pixels in `area` (points, scale 1; the part of it on screen) that differ clearly
// between the two pictures (any channel by more than 40 of 255); 1 when the pictures' sizes
// differ or nothing of the area is on screen.
double differingShare(const ui::render::Surface& a, const ui::render::Surface& b, ui::Rect area) {
  if (!a || !b || a.width() != b.width() || a.height() != b.height()) return 1;
  const int x0 = std::max(0, int(std::floor(area.minX()))), y0 = std::max(0, int(std::floor(area.minY())));
  const int x1 = std::min(a.width(), int(std::ceil(area.maxX()))), y1 = std::min(a.height(), int(std::ceil(area.maxY())));
  if (x1 <= x0 || y1 <= y0) return 1;
  size_t differing = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
      for (int shift : {0, 8, 16}) {
        const int d = int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF);
        if (d > 40 || d < -40) {
          ++differing;
          break;
        }
      }
    }
  return double(differing) / (double(x1 - x0) * (y1 - y0));
}

bool requireDesktop() {
  const char* require = std::getenv("KIV_REQUIRE_DESKTOP");
  return require && std::string(require) == "1";
}

// The lines of a program's standard error that are its own (a sanitizer's summary is not).
std::vector<std::string> ownLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("kiv-simulator:", 0) == 0) lines.push_back(line);
  return lines;
}

class SimulatorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kiv::testing::resetSharedState();
    dir_ = fs::temp_directory_path() /
           ("kiv-simulator-window-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    model_.reset();
    KivRtcFactory::uninstall();
    kiv::testing::resetSharedState();
    if (!HasFailure()) fs::remove_all(dir_);  // a failure leaves its screenshots and logs
  }

  // The program with `args`, to the end (bounded), with `env` changes.
  struct Ran {
    int status = -1;
    std::string out, err;
  };
  Ran runProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv{KIV_SIMULATOR_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string error;
    auto child = ChildProcess::start(argv, env, (dir_ / "out.txt").string(), (dir_ / "err.txt").string(), &error);
    EXPECT_TRUE(child) << error;
    Ran ran;
    if (!child) return ran;
    ran.status = child->wait(60).value_or(-1);
    ran.out = readFile(dir_ / "out.txt");
    ran.err = readFile(dir_ / "err.txt");
    return ran;
  }

  // The same call as the window's, played here on the virtual clock.
  void startModel(const std::string& scenarioFile) {
    std::string error;
    const auto found = findSimScenario(scenarioFile, &error);
    ASSERT_EQ(error, "");
    sim::SimOptions options;
    options.scenarioDirectory = found.directory;
    sim::install(options);
    model_ = std::make_unique<Session>(*findDevice("390x844"), demo::simToken(found.name, "moderator", "Ada"));
    runModel(2);
  }
  void runModel(double seconds) {
    ui::MainQueue::main().runFor(seconds);
    model_->window().layoutIfNeeded();
  }
  ui::Point modelPoint(const std::string& target) {
    ui::Point p;
    std::string why;
    EXPECT_TRUE(demo::Finger(model_->window(), *model_->call()).point(target, &p, &why)) << target << ": " << why;
    return p;
  }
  // The model's screen now; also written to the test folder, which a failure leaves behind.
  ui::render::Surface modelFrame() {
    auto frame = painter_.paint(model_->window(), ui::now(), 1).clone();
    ui::render::writePng(frame, (dir_ / ("expected-" + std::to_string(++frames_) + ".png")).string());
    return frame;
  }
  static ui::Rect frameOf(const std::shared_ptr<ui::View>& view) { return view->convert(view->bounds(), nullptr); }

  // Polls the window's pixels until `check` holds for them, up to `seconds`; the last picture
  // stays in `shot` (and is written to the test folder when the wait fails).
  bool waitFor(const std::string& what, const std::function<bool(const ui::render::Surface&)>& check, double seconds = 20) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      shot_ = display_->capture(window_);
      if (shot_ && check(shot_)) return true;
      if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ui::render::writePng(shot_, (dir_ / ("failed-" + what + ".png")).string());
    ADD_FAILURE() << "the window never showed " << what << " (see " << (dir_ / ("failed-" + what + ".png")).string() << ")";
    return false;
  }
  void click(ui::Point p) {
    ASSERT_EQ(display_->xdotool({"mousemove", "--window", std::to_string(window_), std::to_string(int(std::lround(p.x))),
                                 std::to_string(int(std::lround(p.y)))})
                  .status,
              0);
    ASSERT_EQ(display_->xdotool({"click", "1"}).status, 0);
  }

  fs::path dir_;
  std::unique_ptr<VirtualDisplay> display_;
  unsigned long window_ = 0;
  ui::render::Surface shot_;
  std::unique_ptr<Session> model_;
  FramePainter painter_;
  int frames_ = 0;
};

TEST_F(SimulatorWindowTest, ClickedThroughWithRealInputOnAVirtualDisplay) {
  std::string missing;
  if (!testing::desktopToolsInstalled(&missing)) {
    if (requireDesktop()) FAIL() << "missing " << missing;
    GTEST_SKIP() << "missing " << missing << " (tools/install-deps.sh installs them)";
  }
  std::string error;
  display_ = VirtualDisplay::start(1024, 1024, &error);
  ASSERT_TRUE(display_) << error;
  // The keyboard has the accented letter on a key, as a French one has.
  ASSERT_TRUE(display_->mapKeys({"eacute"}));

  // A quiet room: nobody speaks, joins or leaves, so only the person's input changes the screen.
  const std::string scenario = (dir_ / "quiet.json").string();
  std::ofstream(scenario) << json{{"mode", "group"},
                                  {"roomName", "Quiet"},
                                  {"participants",
                                   {{{"clientId", "bea"}, {"name", "Bea Moreau"}, {"role", "moderator"}},
                                    {{"clientId", "chen"}, {"name", "Chen Wei"}, {"role", "participant"}, {"videoMuted", true}}}}}
                                 .dump();
  const std::string recording = (dir_ / "recorded.json").string();
  auto program = ChildProcess::start({KIV_SIMULATOR_BIN, "--scenario", scenario, "--role", "moderator", "--name", "Ada",
                                      "--scale", "1", "--record", recording},
                                     {display_->displayVariable()}, (dir_ / "out.txt").string(),
                                     (dir_ / "err.txt").string(), &error);
  ASSERT_TRUE(program) << error;
  const auto found = display_->findWindow("kiv-simulator", 30);
  ASSERT_TRUE(found) << "no window; the program said: " << readFile(dir_ / "err.txt");
  window_ = *found;
  startModel(scenario);

  // Joined: the bottom bar stands where the kit puts it.
  auto reference = modelFrame();
  const ui::Rect bar = frameOf(model_->call()->bottomView);
  ASSERT_TRUE(waitFor("the bottom bar", [&](const auto& s) { return s.width() == 390 && s.height() == 844 && differingShare(s, reference, bar) < 0.02; }));

  // The group chat opens.
  click(modelPoint("bottom:groupChat"));
  EXPECT_EQ(demo::Finger(model_->window(), *model_->call()).tap("bottom:groupChat"), "");
  runModel(1.5);
  const auto& chat = model_->call()->kivChatView;
  ASSERT_TRUE(chat && chat->optionView);
  reference = modelFrame();
  const ui::Rect inputBar = frameOf(chat->optionView);
  const ui::Rect list = frameOf(chat->listView);
  ASSERT_TRUE(waitFor("the group chat", [&](const auto& s) {
    return differingShare(s, reference, inputBar) < 0.02 && differingShare(s, reference, list) < 0.02;
  }));

  // The text view takes the keyboard.
  click(modelPoint("chat:input"));
  EXPECT_EQ(demo::Finger(model_->window(), *model_->call()).tap("chat:input"), "");
  runModel(1);
  reference = modelFrame();
  const ui::Rect keyboard = ui::Keyboard::shared().frame();
  const ui::Rect raisedBar = frameOf(chat->optionView);
  ASSERT_TRUE(waitFor("the keyboard", [&](const auto& s) {
    return differingShare(s, reference, keyboard) < 0.02 && differingShare(s, reference, raisedBar) < 0.02;
  }));

  // Typed with an accented letter: what shows is the accented text, not its plain twin.
  ASSERT_EQ(display_->xdotool({"type", "--delay", "60", "h\xC3\xA9llo"}).status, 0);
  model_->typeText("hello");
  const auto plain = modelFrame();
  model_->textInput()->setText("");
  model_->typeText("h\xC3\xA9llo");
  reference = modelFrame();
  const ui::Rect field = frameOf(chat->textView);
  ASSERT_GT(differingShare(plain, reference, field), 0) << "the two texts differ on screen";
  ASSERT_TRUE(waitFor("the typed text", [&](const auto& s) { return differingShare(s, reference, field) == 0; }));
  EXPECT_LT(differingShare(shot_, reference, field), differingShare(shot_, plain, field));

  // Return sends: the message is in the list and the field is empty again.
  ASSERT_EQ(display_->xdotool({"key", "Return"}).status, 0);
  model_->pressReturn(false);
  runModel(1);
  reference = modelFrame();
  std::shared_ptr<ui::Label> sent;
  std::function<void(const std::shared_ptr<ui::View>&)> findSent = [&](const std::shared_ptr<ui::View>& v) {
    if (auto label = std::dynamic_pointer_cast<ui::Label>(v); label && label->text() == "h\xC3\xA9llo") sent = label;
    for (const auto& child : v->subviews()) findSent(child);
  };
  findSent(chat->listView);
  ASSERT_TRUE(sent) << "the model shows the sent message";
  const ui::Rect bubble = frameOf(sent);
  ASSERT_TRUE(waitFor("the sent message", [&](const auto& s) {
    return differingShare(s, reference, bubble) < 0.02 && differingShare(s, reference, field) == 0;
  }));

  // Turned to landscape: the window takes the phone's turned size and the chat sits on the
  // turned keyboard.
  ASSERT_EQ(display_->xdotool({"key", "ctrl+Left"}).status, 0);
  model_->rotate(true);
  runModel(1);
  reference = modelFrame();
  const ui::Rect turnedBar = frameOf(chat->optionView);
  const ui::Rect turnedKeyboard = ui::Keyboard::shared().frame();
  ASSERT_TRUE(waitFor("the turned phone", [&](const auto& s) {
    return s.width() == 844 && s.height() == 390 && differingShare(s, reference, turnedBar) < 0.02 &&
           differingShare(s, reference, turnedKeyboard) < 0.02;
  }));

  // Closed as a window manager closes it: the call ends, the recording is written.
  ASSERT_TRUE(display_->requestClose(window_));
  const auto status = program->wait(30);
  ASSERT_TRUE(status) << "the program did not end after its window was closed";
  EXPECT_EQ(*status, 0) << readFile(dir_ / "err.txt");
  const std::string said = readFile(dir_ / "out.txt");
  EXPECT_NE(said.find("the call ended"), std::string::npos) << said;
  EXPECT_NE(said.find("recorded 5 steps"), std::string::npos) << said;

  // kiv-demo plays the recording into a storyboard: the same message is sent.
  const auto replayed = testing::run({KIV_DEMO_BIN, "--scenario", recording, "--out", (dir_ / "replay").string(), "--scale", "1"},
                                     {}, 120);
  EXPECT_EQ(replayed.status, 0) << replayed.out;
  EXPECT_TRUE(fs::exists(dir_ / "replay" / "storyboard.png"));
  EXPECT_NE(readFile(dir_ / "replay" / "sdk-log.txt").find("room.sendMessage \"h\xC3\xA9llo\""), std::string::npos)
      << readFile(dir_ / "replay" / "sdk-log.txt");
  const json steps = json::parse(readFile(recording))["steps"];
  ASSERT_EQ(steps.size(), 5u) << steps.dump(2);
  EXPECT_EQ(steps[0]["target"], "bottom:groupChat");
  EXPECT_EQ(steps[1]["target"], "chat:input");
  EXPECT_EQ(steps[2]["text"], "h\xC3\xA9llo");
  EXPECT_EQ(steps[3]["target"], "chat:send");
  EXPECT_EQ(steps[4]["orientation"], "landscape");
}

TEST_F(SimulatorWindowTest, MistakesOnTheCommandLineEndWithOneMessageAndAFailingStatus) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::string says;
  };
  const std::string badToken = (dir_ / "bad-token").string();
  std::ofstream(badToken) << "sim:group?role=boss&name=S3CRET-Z\n";
  const std::string emptyToken = (dir_ / "empty-token").string();
  std::ofstream(emptyToken) << "\n";
  const std::vector<Case> cases{
      {{"--scenario", "nowhere"}, {}, 2, "no scenario \"nowhere\""},
      {{"--scenario", "/nonexistent/room.json"}, {}, 2, "no scenario file"},
      {{"--device", "100x100"}, {}, 2, "no device \"100x100\""},
      {{"--backend", "nothing"}, {}, 2, "no backend \"nothing\""},
      {{"--role", "boss"}, {}, 2, "--role"},
      {{"--scale", "9"}, {}, 2, "--scale"},
      {{"--token-file", badToken}, {}, 2, "the room token is not valid"},
      {{"--token-file", emptyToken}, {}, 2, "holds no token"},
      {{"--token-file", (dir_ / "absent").string()}, {}, 2, "cannot be read"},
      {{"--token-file", badToken, "--scenario", "group"}, {}, 2, "leave out --scenario"},
      {{"--no-such-option"}, {}, 2, "--no-such-option"},
      {{}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 1, "no display"},
      {{}, {"DISPLAY=:65000", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 1, "cannot open a window"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    const Ran ran = runProgram(c.args, c.env);
    EXPECT_EQ(ran.status, c.status) << line << "\n" << ran.err;
    const auto lines = ownLines(ran.err);
    ASSERT_EQ(lines.size(), 1u) << line << "\n" << ran.err;
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << line << ": " << lines[0];
    EXPECT_EQ(ran.err.find("S3CRET-Z"), std::string::npos) << "the token is never shown: " << ran.err;
    EXPECT_EQ(ran.err.find("Sanitizer"), std::string::npos) << ran.err;
    EXPECT_EQ(ran.err.find("runtime error"), std::string::npos) << ran.err;
  }
}

}  // namespace
}  // namespace kiv::simulator
