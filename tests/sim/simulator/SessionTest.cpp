// kiv-simulator without a display: a Session driven as the window drives it (touches, the wheel,
// keyboard text, Return, rotation, closing), its recording replayed by kiv-demo frame for frame,
// what the loop counts as moving on a screen, the window scale that fits a desktop, and the
// scenario and token checks made before a window opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "apps/demo/DemoPlayer.h"
#include "apps/demo/DemoScript.h"
#include "apps/demo/Finger.h"
#include "apps/demo/PhoneHost.h"
#include "apps/simulator/Backends.h"
#include "apps/simulator/Devices.h"
#include "apps/simulator/FramePainter.h"
#include "apps/simulator/Recorder.h"
#include "apps/simulator/Replay.h"
#include "apps/simulator/ScreenActivity.h"
#include "apps/simulator/Session.h"
#include "kit/chat/KivChatViewListView.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivPlayerView.h"
#include "kit/core/sdk/KivRtcFactory.h"
#include "kit/roster/KivParticipantListView.h"
#include "kit/settings/KivSetting.h"
#include "sim/KivSim.h"
#include "tests/support/SharedState.h"
#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Keyboard.h"
#include "ui/controls/Switch.h"
#include "ui/controls/TextView.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"
#include "ui/table/TableView.h"

namespace kiv::simulator {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The share of pixels that differ clearly (any channel by more than 40 of 255) between two
// pictures of one size; 1 when the sizes differ.
double differingShare(const ui::render::Surface& a, const ui::render::Surface& b) {
  // A null picture or a size mismatch counts as wholly different, so a caller's "less than" check
  // fails. Leaving here also keeps the loops from reading past the smaller picture and the
  // division below from being made for a null one.
  if (!a || !b || a.width() != b.width() || a.height() != b.height()) return 1;
  size_t differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
      // The three low bytes are compared one by one and the top byte is ignored. Channel values
      // 128 and 87 differ by 41 and count, while 128 and 88 differ by 40 and do not. The break
      // keeps a pixel with several differing channels from being counted more than once.
      for (int shift : {0, 8, 16}) {
        const int d = int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF);
        if (d > 40 || d < -40) {
          ++differing;
          break;
        }
      }
    }
  return double(differing) / (double(a.width()) * a.height());
}

// Drives a Session on the virtual main-queue clock, so a test decides exactly when time passes.
// Settings, the keyboard, the queue and the installed simulator belong to the whole process, which
// is why each test starts and ends by resetting them.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kiv::testing::resetSharedState();
    // A folder of this run's own: other runs of these tests may share the machine.
    dir_ = fs::temp_directory_path() /
           ("kiv-simulator-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(getpid()));
    // Process ids are reused, so an earlier run that was cut short may have left a folder of the
    // same name. Clearing it first keeps its files out of this test.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The session goes first, so it is taken down while the factory it was started with and the
    // shared state are still in place.
    session_.reset();
    KivRtcFactory::uninstall();
    kiv::testing::resetSharedState();
    fs::remove_all(dir_);
  }

  // Joins `scenario` (a shipped name or a file) as Ada with that role, recording when asked.
  void start(const std::string& scenario, const std::string& role, bool record) {
    std::string error;
    found_ = findSimScenario(scenario, &error);
    ASSERT_EQ(error, "");
    sim::SimOptions options;
    options.scenarioDirectory = found_.directory;
    // The simulator must be installed before the Session is built, and it needs the directory that
    // findSimScenario resolved so that the name in the token can be found there.
    sim::install(options);
    // The token carries the resolved name, but the recorder keeps `scenario` as it was given,
    // which may be a path. Without recording the session gets a null recorder, so
    // finishRecording's results and replay() are for tests that started with `record` true.
    session_ = std::make_unique<Session>(*findDevice("390x844"), demo::simToken(found_.name, role, "Ada"),
                                         record ? std::make_unique<Recorder>(scenario, role, "Ada") : nullptr);
  }
  // `t` is an absolute time on the virtual clock, not a duration. The layout pass afterwards
  // brings view frames up to date, which pointOf() and frame() depend on.
  void runUntil(double t) {
    ui::MainQueue::main().runUntil(t);
    session_->window().layoutIfNeeded();
  }
  // Resolves a target such as "bottom:groupChat" or "row:p2:audio" to window coordinates as the
  // screen stands now, so the control has to be showing already. A target that is not found fails
  // the test with Finger's reason, and the default point is returned.
  ui::Point pointOf(const std::string& target) {
    ui::Point p;
    std::string why;
    EXPECT_TRUE(demo::Finger(session_->window(), *session_->call()).point(target, &p, &why)) << target << ": " << why;
    return p;
  }
  // Down and up happen at the same virtual instant. Whatever the tap sets going, such as a panel
  // opening, needs a runUntil() before the next target is looked up.
  void tap(const std::string& target) {
    const ui::Point p = pointOf(target);
    session_->touchDown(p);
    session_->touchUp(p);
  }
  // The moves are evenly spaced and the last one lands exactly on `to`: from x 0 to x 80 in 8
  // steps they fall at 10, 20 and so on up to 80. No virtual time passes during the drag.
  void drag(ui::Point from, ui::Point to, int steps = 8) {
    session_->touchDown(from);
    for (int i = 1; i <= steps; ++i)
      session_->touchMove({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    session_->touchUp(to);
  }
  // The screen as the window shows it, at scale 1.
  ui::render::Surface frame() { return painter_.paint(session_->window(), ui::now(), 1).clone(); }
  // Writes the recording and replays it with kiv-demo at scale 1 after putting the process back
  // as it was before the session (the replay starts at main-queue time 0, as the session did).
  demo::DemoResult replay() {
    // The recording is closed and written before the session is reset, because the session owns
    // the recorder. After this call session_ is empty, so anything a test wants from the session
    // must be read beforehand.
    session_->finishRecording();
    const std::string path = (dir_ / "recorded.json").string();
    std::string error;
    EXPECT_TRUE(session_->recorder()->write(path, &error)) << error;
    session_.reset();
    KivRtcFactory::uninstall();
    kiv::testing::resetSharedState();
    demo::DemoOptions options;
    options.outDir = (dir_ / "replay").string();
    // Scale 1 matches frame(). At another scale the picture sizes would differ and
    // differingShare() would return 1 for every frame.
    options.scale = 1;
    return demo::runDemo(demo::DemoScript::load(path), options);
  }
  // `name` comes without its extension; the file lands in the test's folder and is removed with it
  // in TearDown.
  void writeScenario(const std::string& name, const json& document) const {
    std::ofstream(dir_ / (name + ".json")) << document.dump(2);
  }

  fs::path dir_;
  SimScenario found_;
  // Empty until start() or the test itself fills it, and empty again after replay().
  std::unique_ptr<Session> session_;
  // Shared by all the frames of a test. frame() clones what it paints, so pictures kept for later
  // comparison do not change with the next paint.
  FramePainter painter_;
};

TEST_F(SessionTest, ARecordedCallReplaysInTheDemoFrameForFrame) {
  start("group", "moderator", true);
  std::vector<ui::render::Surface> expected;
  // Each step at a whole second, its frame when kiv-demo will take it (a tap's a second later,
  // typing's 0.3 s later).
  auto step = [&](double at, double shot, const std::function<void()>& action) {
    // The clock runs to `at`, the action happens, and the picture is taken `shot` seconds later:
    // step(8, 0.3, ...) types at 8 and keeps the screen of 8.3. Steps must be given in rising time
    // order.
    runUntil(at);
    action();
    runUntil(at + shot);
    expected.push_back(frame());
  };
  step(2, 1, [&] {
    // Held off its centre: the replay takes the preview by the centre and must leave it in the
    // same place.
    const ui::Point centre = pointOf("preview");
    // The finger holds the preview 20 right of and 25 below its centre and lets go at (120, 560).
    // If the preview follows the finger rigidly, its centre ends at (100, 535), and that is where
    // a drag by the centre has to end.
    drag({centre.x + 20, centre.y + 25}, {120, 560});
  });
  step(4, 1, [&] { tap("bottom:groupChat"); });
  step(6, 1, [&] { tap("chat:input"); });
  step(8, 0.3, [&] {
    // The pieces add up as "hé", then "hélx", then "hél" after the backspace, then "héllo". They
    // are expected below as a single "type" step holding the final text.
    session_->typeText("h\xC3\xA9");  // "hé"
    session_->typeText("lx");
    session_->deleteBackward();
    session_->typeText("lo");
  });
  // Return without Shift sends the message and is expected in the recording as a tap on
  // "chat:send", a step kiv-demo can play without a hardware keyboard.
  step(9, 1, [&] { session_->pressReturn(false); });
  step(11, 1, [&] { session_->rotate(true); });
  step(13, 1, [&] { tap("chat:back"); });
  // Closing the window: the end-call button, as a finger taps it.
  step(15, 1, [&] { EXPECT_TRUE(session_->endCall()); });
  runUntil(16);
  ASSERT_TRUE(session_->hasEnded()) << "the end-call button was tapped";
  EXPECT_EQ(session_->recorder()->warnings(), std::vector<std::string>{});

  const auto recorded = session_->recorder()->toJson();
  std::vector<std::string> actions;
  // Each step is reduced to its verb and the first field it has of target, text and orientation. A
  // "type" step has no target and so shows its text; "rotate" has neither and shows "landscape".
  for (const auto& s : recorded["steps"]) actions.push_back(s["do"].get<std::string>() + " " + s.value("target", s.value("text", s.value("orientation", ""))));
  EXPECT_EQ(actions, (std::vector<std::string>{"drag preview", "tap bottom:groupChat", "tap chat:input",
                                               "type h\xC3\xA9llo", "tap chat:send", "rotate landscape",
                                               "tap chat:back", "tap bottom:endCall"}));

  const auto result = replay();
  EXPECT_EQ(result.problems, std::vector<std::string>{});
  // One frame is expected for each of the eight steps. This has to be fatal, as the loop below
  // indexes both lists with the same number.
  ASSERT_EQ(result.frames.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // The limit below is one percent of the picture: of 390 x 844 = 329,160 pixels at most 3,291
    // may differ clearly.
    const auto replayed = ui::render::readPng(result.frames[i].path);
    // Chat rows show the wall clock's minute, which may turn between the two runs.
    EXPECT_LT(differingShare(replayed, expected[i]), 0.01) << "frame " << i + 1 << ": " << result.frames[i].caption;
  }
  bool sent = false;
  // The quotes are part of the search, so a longer text such as "héllox" would not match.
  for (const auto& entry : result.log->entries())
    sent = sent || (entry.name == "room.sendMessage" && entry.detail.find("\"h\xC3\xA9llo\"") != std::string::npos);
  EXPECT_TRUE(sent) << "the replay sends the message typed, the backspace taken into account";
  EXPECT_EQ(result.passes.at(0).disconnects, 1);
}

TEST_F(SessionTest, AWheelScrollOverAListIsRecordedAsADragFromAFreeSpotThatScrollsTheSame) {
  // Twenty-four rows give the list enough content to travel the full 400 points that the wheel
  // asks for further down.
  json participants = json::array();
  for (int i = 0; i < 24; ++i)
    participants.push_back({{"clientId", "p" + std::to_string(i)}, {"name", "Person " + std::to_string(i)}, {"role", "participant"}});
  writeScenario("crowd", {{"mode", "group"}, {"participants", participants}});
  start((dir_ / "crowd.json").string(), "moderator", true);
  runUntil(2);
  tap("top:participants");
  runUntil(4);
  auto list = session_->call()->kivparticipantView;
  ASSERT_TRUE(list && list->listView);
  const ui::Rect area = list->listView->convert(list->listView->bounds(), nullptr);
  // Over a row's microphone button: the drag must not start on it, or the replay would mute.
  const ui::Point over = pointOf("row:p2:audio");
  ASSERT_TRUE(area.contains(over));
  // Five clicks of -80 make -400 in all. They come at one virtual instant, and the recording is
  // expected to hold them as one drag rather than five.
  for (int click = 0; click < 5; ++click) EXPECT_TRUE(session_->scroll(over, 0, -80));
  EXPECT_GT(list->listView->contentOffset().y, 100) << "the wheel scrolled the list";
  runUntil(5);  // a pause ends the wheel's drag
  tap("panel:close");
  runUntil(6);
  const auto recorded = session_->recorder()->toJson();
  // The three steps are the tap that opens the list, the wheel's drag and the tap that closes the
  // panel. The check is fatal because the drag is read by index next.
  ASSERT_EQ(recorded["steps"].size(), 3u) << recorded.dump(2);
  const auto& wheel = recorded["steps"][1];
  EXPECT_EQ(wheel["do"], "drag");
  const std::string from = wheel["target"];
  // A "point:" target names a place on the screen instead of a control. It carries its own
  // coordinates, so pointOf() can still resolve it below although the panel is closed by now.
  ASSERT_EQ(from.rfind("point:", 0), 0u) << from;
  EXPECT_NE(from, demo::Finger::pointTarget(over)) << "the drag starts off the button";
  // The finger moves up by as much as the wheel turned, 5 x 80 = 400 points, with 0.2 allowed for
  // rounding in the written coordinates.
  EXPECT_NEAR(wheel["to"][1].get<double>() - pointOf(from).y, -400, 0.2);

  // Replayed, the list ends at the same offset, and nobody was muted on the way.
  session_.reset();
  // The second session needs the same clean start as the first: with the clock back at 0, the
  // recorded `at` times can be used as they are.
  KivRtcFactory::uninstall();
  kiv::testing::resetSharedState();
  start((dir_ / "crowd.json").string(), "moderator", false);
  const auto script = demo::DemoScript::parse(recorded, "recorded", dir_.string());
  const auto& steps = script.passes.at(0).steps;
  runUntil(steps[0].at);
  tap("top:participants");
  runUntil(steps[1].at);
  // The list is fetched again because the earlier pointer belongs to the session that was reset.
  list = session_->call()->kivparticipantView;
  // The offset is measured before and after, so the check concerns the distance scrolled and not
  // where the list happened to stand.
  const double before = list->listView->contentOffset().y;
  const ui::Point spot = pointOf(steps[1].target);
  drag(spot, steps[1].to, 12);
  EXPECT_NEAR(list->listView->contentOffset().y - before, 400, 1) << "the drag scrolls as far as the wheel did";
  for (const auto& participant : session_->call()->participantList)
    EXPECT_FALSE(participant->isAudioMuted) << participant->clientId.value_or("?") << " was muted by the drag";
}

TEST_F(SessionTest, ReturnSendsInTheChatAndTheKeyboardToggleKeepsTheTextViewEditing) {
  start("group", "participant", false);
  runUntil(2);
  tap("bottom:groupChat");
  runUntil(3);
  tap("chat:input");
  runUntil(3.5);
  auto input = session_->textInput();
  ASSERT_TRUE(input);
  EXPECT_TRUE(ui::Keyboard::shared().isVisible());
  session_->typeText("one");
  // The argument says whether Shift is held: true adds a line break to the text, false sends the
  // message.
  session_->pressReturn(true);
  session_->typeText("two");
  EXPECT_EQ(input->text(), "one\ntwo") << "Shift+Return types a line break";

  EXPECT_TRUE(session_->toggleKeyboard());
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
  // Hiding the keyboard and ending the editing are separate things. The same text view must still
  // receive typed text while no keyboard is shown, as the "!" typed next proves.
  EXPECT_EQ(session_->textInput(), input) << "the text view keeps the keyboard's input";
  session_->typeText("!");
  EXPECT_EQ(input->text(), "one\ntwo!");
  EXPECT_TRUE(session_->toggleKeyboard());
  EXPECT_TRUE(ui::Keyboard::shared().isVisible());

  session_->pressReturn(false);
  runUntil(4);
  EXPECT_EQ(input->text(), "") << "Return sent the message";
  const auto& rows = session_->call()->kivChatView->chatList;
  // Fatal, because back() on an empty list is undefined.
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back()->message.value_or(""), "one\ntwo!");
}

TEST_F(SessionTest, TurningWithTheKeyboardUpPostsItsLandscapeFrame) {
  start("group", "participant", false);
  runUntil(2);
  tap("bottom:groupChat");
  runUntil(3);
  tap("chat:input");
  runUntil(3.5);
  session_->rotate(true);
  runUntil(4);
  EXPECT_TRUE(session_->isLandscape());
  // The phone of 390 x 844 is 844 x 390 when turned, and the keyboard's frame must be the one
  // worked out for that size, not the portrait one.
  EXPECT_EQ(ui::Keyboard::shared().frame(), ui::Keyboard::shownFrame({844, 390}));
  const auto& chat = session_->call()->kivChatView;
  const ui::Rect input = chat->optionView->convert(chat->optionView->bounds(), nullptr);
  // The bottom edge of the input area, in window coordinates, must meet the top edge of the
  // keyboard, which lies the keyboard's landscape height above the screen's bottom at 390.
  EXPECT_NEAR(input.maxY(), 390 - ui::Keyboard::kLandscapeHeight, 1) << "the input area sits on the turned keyboard";
}

TEST_F(SessionTest, ClosingBeforeTheCallIsOnEndsNothing) {
  start("group", "moderator", false);
  // Joining needs the main queue to run. Nothing has run since start(), so there is no call to end
  // and endCall() reports false.
  EXPECT_FALSE(session_->endCall()) << "not joined yet";
  runUntil(2);
  EXPECT_TRUE(session_->endCall());
  runUntil(2.5);
  EXPECT_TRUE(session_->hasEnded());
  // An ended call and a failed join are separate outcomes; a normal end must not be reported as a
  // join error.
  EXPECT_FALSE(session_->joinFailed());
  EXPECT_FALSE(session_->endCall()) << "already over";
}

TEST_F(SessionTest, ARoomThatCannotBeJoinedIsAJoinErrorTheHostHears) {
  sim::install();
  // The session is built directly because start() would stop at findSimScenario for this name.
  // Here the unknown room gets as far as the join, and the failure has to come back through the
  // session.
  session_ = std::make_unique<Session>(*findDevice("320x568"), demo::simToken("nowhere", "moderator", "Ada"));
  runUntil(2);
  EXPECT_TRUE(session_->joinFailed());
  EXPECT_NE(session_->joinError(), "");
}

TEST_F(SessionTest, AReplayedPassPlaysItsStepsInTimeAndPutsTheHostsSettingsBack) {
  start("group", "moderator", false);
  const json pass{{"sim", "group"},
                  {"role", "moderator"},
                  {"steps",
                   {{{"at", 2.0}, {"do", "tap"}, {"target", "bottom:groupChat"}},
                    {{"at", 3.5}, {"do", "tap"}, {"target", "chat:input"}, {"caption", "Typing"}},
                    {{"at", 4.0}, {"do", "type"}, {"text", "on time"}},
                    {{"at", 4.5}, {"do", "tap"}, {"target", "chat:send"}},
                    {{"at", 4.7}, {"do", "type"}, {"text", "for the guest only"}, {"role", "participant"}},
                    {{"at", 5.0}, {"do", "tap"}, {"target", "row:nobody:audio"}},
                    {{"at", 5.5}, {"do", "rotate"}, {"orientation", "landscape"}},
                    {{"at", 6.0}, {"do", "recolour"}, {"top", "#ff0000"}},
                    {{"at", 6.5}, {"do", "hostButtons"}, {"buttons", {{{"title", "Mine"}, {"toast", "Hello"}}}}}}}};
  const auto script = demo::DemoScript::parse(pass, "replayed", "");
  // Remembered before the replay exists, as the recolour step changes this process-wide setting
  // and the end of the test compares against it.
  const ui::Color top = KivSetting::shared().topViewColor;
  std::vector<std::string> captions;
  // The replay plays its steps as the virtual clock advances, so the test merely moves time and
  // looks. It works on the session by reference and is a local, so it is gone before TearDown
  // resets the session, even when an assertion ends the test early.
  auto replay = std::make_unique<Replay>(*session_, script.passes.at(0), "moderator",
                                         [&](const std::string& caption) { captions.push_back(caption); });
  // Between the tap on the input at 3.5 and the typing at 4.0: the text view has the keyboard but
  // must still be empty.
  runUntil(3.9);
  EXPECT_TRUE(session_->textInput()) << "the chat input has the keyboard";
  EXPECT_EQ(session_->textInput() ? session_->textInput()->text() : "?", "") << "not typed before its time";
  runUntil(4.4);
  EXPECT_EQ(session_->textInput() ? session_->textInput()->text() : "", "on time");
  runUntil(5);
  ASSERT_TRUE(session_->call()->kivChatView);
  EXPECT_EQ(session_->call()->kivChatView->chatList.back()->message.value_or(""), "on time");
  EXPECT_EQ(session_->textInput() ? session_->textInput()->text() : "", "") << "the other role's step was skipped";
  runUntil(7);
  EXPECT_TRUE(session_->isLandscape());
  EXPECT_NE(KivSetting::shared().topViewColor, top);
  EXPECT_EQ(KivSetting::shared().bottomOptionList.size(), 1u);
  EXPECT_EQ(captions, std::vector<std::string>{"Typing"});
  // Eight of the nine steps count as played. The one for the participant is skipped, while the tap
  // on "row:nobody:audio" counts and is reported as the single problem without stopping the steps
  // after it.
  EXPECT_EQ(replay->played(), 8u);
  ASSERT_EQ(replay->problems().size(), 1u);
  EXPECT_NE(replay->problems()[0].find("row:nobody:audio"), std::string::npos) << replay->problems()[0];
  // Destroying the replay is what restores the host's settings, both the colour and the button
  // list.
  replay.reset();
  EXPECT_EQ(KivSetting::shared().topViewColor, top);
  EXPECT_TRUE(KivSetting::shared().bottomOptionList.empty());
}

TEST(RecorderTest, TypingIsOneStepPerRunAndABackspaceTakesBackOnlyWithinIt) {
  Recorder recorder("group", "moderator", "Ada");
  recorder.type(1.0, "ab");
  recorder.type(1.2, "\xC3\xA9");  // é: two bytes, one character
  // The whole character goes, not its last byte: "abé" becomes "ab", and the "c" typed next makes
  // "abc". Removing one byte would leave invalid UTF-8.
  EXPECT_TRUE(recorder.deleteBackward());
  recorder.type(1.4, "c");
  recorder.tap(2.0, "chat:send");
  EXPECT_FALSE(recorder.deleteBackward()) << "the run was sent";
  // This comes 0.02 s after the tap at 2.0, too short a gap for a frame to fit in. The tap's shot
  // is expected to stay at 0.05, which puts its frame at 2.05, after the rotation.
  recorder.rotate(2.02, true);
  recorder.finish(5.0);
  const json doc = recorder.toJson();
  ASSERT_EQ(doc["steps"].size(), 3u);
  EXPECT_EQ(doc["steps"][0]["text"], "abc");
  // The run keeps the time of its first text, 1.0, although more was typed until 1.4.
  EXPECT_EQ(doc["steps"][0]["at"], 1.0);
  EXPECT_EQ(doc["steps"][1]["shot"], 0.05) << "a frame never falls after the next step when it can come before";
  // The recording finished at 5.0 and its end is expected one second later.
  EXPECT_EQ(doc["end"], 6.0);
  EXPECT_EQ(recorder.warnings().size(), 1u);
  // kiv-demo takes it as it is.
  const auto script = demo::DemoScript::parse(doc, "recorded", "");
  EXPECT_EQ(script.passes.at(0).role, "moderator");
  EXPECT_EQ(script.passes.at(0).name, "Ada");
  EXPECT_EQ(script.passes.at(0).steps.size(), 3u);
}

TEST(ScreenActivityTest, WhatMovesOnItsOwn) {
  // The reset puts the clock back to 0, so the times handed to scanActivity() below can be read as
  // seconds since the animations began. The queue itself is never run here.
  kiv::testing::resetSharedState();
  auto window = ui::Window::create({390, 844});
  auto still = ui::View::create();
  still->setFrame({0, 0, 10, 10});
  window->addSubview(still);
  EXPECT_FALSE(scanActivity(*window, 0).moving);
  EXPECT_FALSE(scanActivity(*window, 0).video);
  // A period that is not finite means nothing on the screen changes in steps.
  EXPECT_FALSE(std::isfinite(scanActivity(*window, 0).stepPeriod));

  ui::View::animate(0.3, [&] { still->setAlpha(0.5); });
  EXPECT_TRUE(scanActivity(*window, 0.1).moving);
  EXPECT_FALSE(scanActivity(*window, 0.31).moving) << "over after its duration";

  auto toggle = ui::Switch::create();
  window->addSubview(toggle);
  toggle->setOn(true, true);
  EXPECT_TRUE(scanActivity(*window, 0.05).moving) << "a switch sliding";
  EXPECT_FALSE(scanActivity(*window, 5).moving);

  auto spinner = ui::ActivityIndicator::create();
  window->addSubview(spinner);
  spinner->startAnimating();
  // A spinner turns in twelve steps a second, so it is reported as a period between redraws and
  // not through `moving`.
  EXPECT_DOUBLE_EQ(scanActivity(*window, 5).stepPeriod, 1.0 / 12);
  spinner->setHidden(true);
  EXPECT_FALSE(std::isfinite(scanActivity(*window, 5).stepPeriod)) << "a hidden spinner shows nothing";
  spinner->setHidden(false);
  spinner->stopAnimating();

  // A bare view that claims to draw its own content stands for a video player, so no real player
  // or stream is needed.
  struct Player : ui::View {
    bool drawsContent() const override { return true; }
  };
  auto player = std::make_shared<Player>();
  window->addSubview(player);
  EXPECT_TRUE(scanActivity(*window, 5).video);
  player->setAlpha(0);
  EXPECT_FALSE(scanActivity(*window, 5).video) << "a transparent player is not drawn";
  kiv::testing::resetSharedState();
}

TEST(DevicesTest, TheWindowScaleFitsThePhoneOnTheDesktopTurnedEitherWay) {
  struct Case {
    ui::Size desktop;
    double scale;
  };
  const ui::Size phone = findDevice("390x844")->size;
  // The phone's long side has to fit both the width and the height, since it may be turned. On
  // 1920 x 1080 a scale of 1.5 would need 844 x 1.5 = 1266 and is too much, so 1 is expected. On
  // 1024 x 768 even 844 is too long, and 0.75 gives 633. For 100 x 100 nothing fits and 0.5 is the
  // floor.
  for (const Case& c : {Case{{1920, 1080}, 1}, Case{{3840, 2160}, 2}, Case{{2560, 1440}, 1.5}, Case{{1024, 768}, 0.75},
                        Case{{1024, 1024}, 1}, Case{{1080, 1920}, 1}, Case{{640, 480}, 0.5}, Case{{100, 100}, 0.5}})
    EXPECT_EQ(fittingScale(phone, c.desktop), c.scale) << c.desktop.width << " x " << c.desktop.height;
  // The shorter phone gets a larger scale on the same desktop: 568 x 1.5 = 852 fits in 1080, while
  // 568 x 2 = 1136 does not.
  EXPECT_EQ(fittingScale(findDevice("320x568")->size, {1920, 1080}), 1.5);
  EXPECT_EQ(findDevice("320x568")->insets, (ui::EdgeInsets{20, 0, 0, 0}));
  EXPECT_EQ(findDevice("phone"), nullptr);
}

TEST(BackendsTest, ScenariosAndTokensAreCheckedBeforeAWindowOpens) {
  std::string error;
  EXPECT_EQ(findSimScenario("group", &error).name, "group");
  EXPECT_EQ(error, "");
  EXPECT_EQ(findSimScenario("demo-lecture", &error).name, "demo-lecture") << "the demo's rooms are there too";
  findSimScenario("nowhere", &error);
  EXPECT_NE(error.find("no scenario \"nowhere\""), std::string::npos) << error;
  EXPECT_NE(error.find("group"), std::string::npos) << "names the shipped ones: " << error;
  // Emptied so that the next check cannot pass on the message left by the previous lookup.
  error.clear();
  findSimScenario("/nonexistent/room.json", &error);
  EXPECT_NE(error.find("no scenario file"), std::string::npos) << error;

  const Backend* sim = findBackend("sim");
  ASSERT_TRUE(sim);
  EXPECT_EQ(findBackend("nothing"), nullptr);
  const std::string directory = findSimScenario("group", &error).directory;
  // An empty string means the token is accepted. The directory goes along so the check can find
  // the scenario the token names.
  EXPECT_EQ(sim->check({"sim:group?role=moderator&name=Ada", directory}), "");
  // The tokens break different rules: an unknown role, no "sim:" prefix, an unknown scenario and a
  // space in the name. All of them contain the same marker, so one search shows whether a message
  // repeats that part of the token.
  for (const std::string token : {"sim:group?role=boss&name=S3CRET-Z", "S3CRET-Z", "sim:S3CRET-Z", "sim:gr oup?name=S3CRET-Z"}) {
    const std::string why = sim->check({token, directory});
    // Checked first because an empty answer would pass the search for the marker without proving
    // anything.
    EXPECT_NE(why, "") << "refused";
    EXPECT_EQ(why.find("S3CRET-Z"), std::string::npos) << "never quotes the token: " << why;
  }
}

}  // namespace
}  // namespace kiv::simulator
