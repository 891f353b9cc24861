// The demo finger's names for what a touch lands on: every target it can find, touched at the
// point it would touch, is named back as itself, so a touch recorded by name replays on the same
// thing; points with no name are window points that the scenario format accepts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "apps/demo/DemoScript.h"
#include "apps/demo/Finger.h"
#include "apps/demo/PhoneHost.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivRtcFactory.h"
#include "sim/KivSim.h"
#include "tests/support/SharedState.h"
#include "ui/controls/Label.h"
#include "ui/controls/Switch.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"
#include "ui/table/TableViewCell.h"

namespace kiv::demo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Plays a moderator's call in a simulated lecture and checks that the finger's two directions
// agree: point() turns a target name into a place in the window, and nameAt() turns a place back
// into a name. SetUp writes the scenario, installs the simulator, puts the call view in a window
// and lets the main queue run. The tests then open one panel after another with tap(), since a
// panel's targets can be found only while it is open.
class FingerNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::resetSharedState();
    // The name holds only the process id, so the tests of one process share this path; that works
    // because each TearDown removes the folder before the next SetUp fills it.
    dir_ = fs::temp_directory_path() / ("kiv-finger-names-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "hands.json") << json{
        {"mode", "lecture"},
        {"participants",
         {{{"clientId", "grace"}, {"name", "Grace Hopper"}, {"role", "moderator"}},
          {{"clientId", "jun"}, {"name", "Jun Park"}, {"role", "participant"}},
          {{"clientId", "kim"}, {"name", "Kim Lee"}, {"role", "participant"}}}},
        {"raisedHands", {"jun", "kim"}}}.dump();
    sim::SimOptions options;
    options.scenarioDirectory = dir_.string();
    // Installed before the view is created, whose token names "hands", the scenario in hands.json.
    sim::install(options);
    window_ = ui::Window::create();
    host_ = std::make_shared<PhoneHost>();
    call_ = KivVideoViewClass::create(simToken("hands", "moderator", "Ada"), host_);
    call_->setFrame(window_->bounds());
    window_->addSubview(call_);
    host_->attach(window_, call_);
    runFor(2);
  }
  void TearDown() override {
    // The view goes first, while its window and the installed factory still exist.
    call_->removeFromSuperview();
    call_.reset();
    window_.reset();
    KivRtcFactory::uninstall();
    testing::resetSharedState();
    fs::remove_all(dir_);
  }
  void runFor(double seconds) {
    // The queue runs before the layout, so that whatever its work changed is in place when the
    // next target is looked up.
    ui::MainQueue::main().runFor(seconds);
    window_->layoutIfNeeded();
  }
  Finger finger() { return Finger(*window_, *call_); }
  // Touched where the finger would touch it, `target` is named back as itself.
  void expectNamedBack(const std::string& target) {
    ui::Point p;
    std::string why;
    // A failed ASSERT leaves only this helper, so the caller's loop still goes on to the remaining
    // targets.
    ASSERT_TRUE(finger().point(target, &p, &why)) << target << ": " << why;
    EXPECT_EQ(finger().nameAt(p), target) << "at (" << p.x << ", " << p.y << ")";
  }
  void tap(const std::string& target) {
    // An empty string means the touch was made; the wait after it lets a panel open or close
    // before the next lookup.
    EXPECT_EQ(finger().tap(target), "") << target;
    runFor(1.5);
  }
  // The texts of the switch rows of the open panel named `panelClass`.
  std::vector<std::string> switchRows(const std::string& panelClass) {
    std::vector<std::string> texts;
    std::function<void(const std::shared_ptr<ui::View>&)> walk = [&](const std::shared_ptr<ui::View>& v) {
      if (auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(v)) {
        bool hasSwitch = false;
        std::string text;
        std::function<void(const std::shared_ptr<ui::View>&)> inner = [&](const std::shared_ptr<ui::View>& c) {
          if (std::dynamic_pointer_cast<ui::Switch>(c)) hasSwitch = true;
          if (auto label = std::dynamic_pointer_cast<ui::Label>(c); label && text.empty()) text = label->text();
          for (const auto& s : c->subviews()) inner(s);
        };
        inner(cell);
        if (hasSwitch && !text.empty()) texts.push_back(text);
        // The inner walk has already covered the whole cell, so the outer one stops here.
        return;
      }
      for (const auto& s : v->subviews()) walk(s);
    };
    for (const auto& child : call_->subviews())
      if (child->className() == panelClass) walk(child);
    return texts;
  }

  fs::path dir_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<PhoneHost> host_;
  std::shared_ptr<KivVideoViewClass> call_;
};

TEST_F(FingerNamesTest, EveryTargetOnEachScreenIsNamedBackAsItself) {
  for (const char* target : {"bottom:muteAudio", "bottom:muteVideo", "bottom:switchCamera", "bottom:audioDevice",
                             "bottom:endCall", "bottom:groupChat", "top:participants", "top:requests", "top:menu",
                             "preview", "screen"})
    expectNamedBack(target);

  tap("top:participants");
  for (const char* target : {"row:jun:audio", "row:jun:video", "row:jun:chat", "row:jun:leave", "row:kim:audio",
                             "row:grace:video", "row:local:leave", "panel:close"})
    expectNamedBack(target);
  tap("panel:close");

  tap("top:requests");
  for (const char* target : {"request:Jun Park:accept", "request:Jun Park:deny", "request:Kim Lee:accept", "panel:close"})
    expectNamedBack(target);
  tap("panel:close");

  tap("top:menu");
  const auto entries = switchRows("KivMenuView");
  // Without this check an empty menu would let the loop below pass without testing anything.
  EXPECT_FALSE(entries.empty());
  for (const auto& entry : entries) expectNamedBack("menu:" + entry);
  tap("panel:close");

  tap("bottom:audioDevice");
  const auto devices = switchRows("KivAudioMediaListView");
  EXPECT_EQ(devices.size(), 3u);
  for (const auto& device : devices) expectNamedBack("picker:" + device);
  // Picks a device in place of tapping "panel:close"; the next touch is on the bottom bar again.
  tap("picker:Speaker");

  tap("bottom:groupChat");
  tap("chat:input");
  for (const char* target : {"chat:input", "chat:send", "chat:back"}) expectNamedBack(target);
}

TEST_F(FingerNamesTest, ATouchOnNothingNamedIsAWindowPointTheScenarioFormatTakes) {
  tap("bottom:groupChat");
  // The chat's empty message list: inside the panel, no control, not its backdrop.
  const ui::Point inList{200, 400};
  const std::string name = finger().nameAt(inList);
  EXPECT_EQ(name, "point:200,400");
  EXPECT_TRUE(isValidTarget(name));
  ui::Point back;
  ASSERT_TRUE(finger().point(name, &back, nullptr));
  EXPECT_EQ(back, inList);

  // Coordinates are rounded to one decimal and written without a trailing ".0" or a negative zero:
  // 12.34 gives 12.3, and -0.04 gives 0.
  EXPECT_EQ(Finger::pointTarget({12.34, -0.04}), "point:12.3,0");
  // 7.25 is exact in binary, so printf's usual rounding to even would give 7.2; the expected 7.3
  // holds halves to rounding up.
  EXPECT_EQ(Finger::pointTarget({7.25, 844}), "point:7.3,844");
  // Covers a missing, single or third coordinate, letters, trailing characters, and "nan", which
  // the standard number parsers accept.
  for (const std::string bad : {"point:", "point:1", "point:1,2,3", "point:a,b", "point:1,2x", "point:nan,1"})
    EXPECT_FALSE(isValidTarget(bad)) << bad;
}

}  // namespace
}  // namespace kiv::demo
