// The call view's roster handlers in a room of 10 000 participants: a join, a departure and a
// remote mute update, each with the participant panel closed and open (open: the panel's table
// update and the layout pass that follows it are counted). Also the opening of the panel itself.
//
// Each event's frame is its layout pass and the drawing of what changed at scale 3 (the screen's
// pixels are kept from frame to frame, ui::render::FrameRenderer); the mass departures below are
// one burst from the SDK and are laid out after each event only.
//
// The events name the participant who joined last, so the roster's front-to-back scans run their
// whole length: the worst case of each handler.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/roster/KivParticipantListView.h"
#include "kit/settings/KivSetting.h"
#include "kit/testing/KivStateReset.h"
#include "ui/render/FrameRenderer.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/Window.h"
#include "ui/layout/LayoutEngine.h"
#include "ui/testing/StateReset.h"

namespace {

using nlohmann::json;

constexpr int kRoomSize = 10000;

// A room that answers who the local user is and ignores every command.
class QuietRoom : public kiv::KivRoom {
 public:
  void publish(const std::shared_ptr<kiv::KivStream>&) override {}
  void subscribe(const std::shared_ptr<kiv::KivStream>&) override {}
  std::optional<std::string> userRole() const override { return "moderator"; }
  std::optional<std::string> clientId() const override { return "me"; }
  std::vector<std::string> getDevices() const override { return {}; }
  std::string getSelectedDevice() const override { return {}; }
  void switchMediaDevice(const std::string&) override {}
  void adjustLayout() override {}
  void disconnect() override {}
  void switchATView(const std::string&) override {}
  void dropUser(const std::vector<std::string>&) override {}
  void hardMute() override {}
  void hardUnMute() override {}
  void hardMuteUserAudio(const std::string&) override {}
  void hardUnmuteUserAudio(const std::string&) override {}
  void hardMuteUserVideo(const std::string&) override {}
  void hardUnmuteUserVideo(const std::string&) override {}
  void startRecord() override {}
  void stopRecord() override {}
  void requestFloor() override {}
  void cancelFloor() override {}
  void finishFloor() override {}
  void grantFloor(const std::string&) override {}
  void denyFloor(const std::string&) override {}
  void releaseFloor(const std::string&) override {}
  void sendMessage(const std::string&, bool, const std::optional<std::vector<std::string>>&) override {}
};

// Ids and names are built by appending (GCC 12 at -O3 warns falsely on "p" + std::to_string(i)).
std::string numbered(const char* prefix, int i) {
  std::string text(prefix);
  text.append(std::to_string(i));
  return text;
}

json person(const std::string& id, bool audioMuted = false) {
  std::string name("Person ");
  name.append(id);
  return {{"clientId", id}, {"name", name}, {"role", "participant"}, {"audioMuted", audioMuted},
          {"videoMuted", false}};
}

struct Call {
  std::shared_ptr<ui::Window> window = ui::Window::create({390, 844}, {47, 0, 34, 0});
  std::shared_ptr<kiv::KivVideoViewClass> view;
  ui::render::FrameRenderer renderer;

  explicit Call(bool panelOpen, int roomSize = kRoomSize) {
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
    ui::testing::resetLayoutEngine();
    kiv::testing::resetSettings();
    view = kiv::KivVideoViewClass::create("token", nullptr);  // no backend: joins nothing
    window->addSubview(view);
    view->setFrame(window->bounds());
    view->room = std::make_shared<QuietRoom>();
    json users = json::array({json{{"clientId", "me"}, {"name", "Me"}, {"role", "moderator"}}});
    for (int i = 0; i < roomSize; ++i) users.push_back(person(numbered("p", i)));
    view->parseEarlyJoinParticipant(users);
    if (panelOpen) {
      view->didTapUserList();
      settle();
    } else {
      frame();
    }
  }
  ~Call() {
    view->removeFromSuperview();
    ui::testing::resetMainQueue();
  }
  // Lets animations and deferred steps finish and shows the screen.
  void settle() {
    ui::MainQueue::main().runFor(1.5);
    frame();
  }
  // An event's frame: the layout pass and the drawing of what changed.
  void frame() {
    window->layoutIfNeeded();
    benchmark::DoNotOptimize(renderer.render(*window, {.scale = 3, .background = ui::Color::black()}).get());
    damagedPixels += renderer.lastFrame().damagedPixels;
    ++frames;
  }
  long damagedPixels = 0, frames = 0;
};

const json kJoiner = json::array({person("joiner")});

void BM_Join(benchmark::State& state) {
  Call call(state.range(0) != 0);
  for (auto _ : state) {
    call.view->roomUserDidJoined(nullptr, kJoiner);
    call.frame();
    state.PauseTiming();
    call.view->roomUserDidDisconnected(nullptr, kJoiner);
    call.settle();
    state.ResumeTiming();
  }
  state.SetLabel(state.range(0) ? "panel open" : "panel closed");
}

void BM_Departure(benchmark::State& state) {
  Call call(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    call.view->roomUserDidJoined(nullptr, kJoiner);
    call.settle();
    state.ResumeTiming();
    call.view->roomUserDidDisconnected(nullptr, kJoiner);
    call.frame();
  }
  state.SetLabel(state.range(0) ? "panel open" : "panel closed");
}

void BM_MuteUpdate(benchmark::State& state) {
  Call call(state.range(0) != 0);
  // The last participant in the roster (off screen in the panel).
  const std::string last = numbered("p", kRoomSize - 1);
  const json muted = json::array({json{{"user", person(last, true)}}});
  const json unmuted = json::array({json{{"user", person(last, false)}}});
  bool flip = false;
  for (auto _ : state) {
    call.view->streamDidRemoteStreamAudioMute(nullptr, (flip = !flip) ? muted : unmuted);
    call.frame();
  }
  state.SetLabel(state.range(0) ? "panel open" : "panel closed");
}

void BM_MuteUpdateVisibleRow(benchmark::State& state) {
  Call call(true);
  // The first participant: its row is on screen and is rebuilt by the reload.
  const json muted = json::array({json{{"user", person("p0", true)}}});
  const json unmuted = json::array({json{{"user", person("p0", false)}}});
  bool flip = false;
  for (auto _ : state) {
    call.view->streamDidRemoteStreamAudioMute(nullptr, (flip = !flip) ? muted : unmuted);
    call.damagedPixels = call.frames = 0;
    call.frame();
    state.counters["damaged_pixels"] = static_cast<double>(call.damagedPixels);
    state.PauseTiming();
    ui::MainQueue::main().runFor(0.5);  // the fade of the reloaded row ends
    state.ResumeTiming();
  }
  state.SetLabel("panel open");
}

void BM_OpenPanel(benchmark::State& state) {
  Call call(false);
  size_t cells = 0;
  for (auto _ : state) {
    call.view->didTapUserList();
    ui::MainQueue::main().runFor(0.1);  // the table is built
    call.frame();
    state.PauseTiming();
    cells = call.view->kivparticipantView->listView->createdCellCount();
    call.view->kivparticipantView->hideView();
    call.settle();
    state.ResumeTiming();
  }
  state.counters["cells"] = static_cast<double>(cells);
}

// Everyone leaves at once, one departure callback after the other, with the panel open: the
// rows on screen go one by one, each with its fade, while the main queue's clock stands still
// (one burst from the SDK; a layout pass after each event, as frames would come). Budget: the
// whole burst within 1 s of main-thread time, and memory at its peak under twice what the
// open call held before it (operator new's live bytes).
void BM_MassDeparture(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  std::vector<json> departures;
  for (int i = 0; i < size; ++i) departures.push_back(json::array({person(numbered("p", i))}));
  double peakRatio = 0;
  size_t pending = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<Call> call;
    call.emplace(state.range(1) != 0, size);
    const double steady = static_cast<double>(kivbench::liveBytes());
    size_t peak = 0;
    state.ResumeTiming();
    for (const auto& departure : departures) {
      call->view->roomUserDidDisconnected(nullptr, departure);
      call->window->layoutIfNeeded();
      peak = std::max(peak, kivbench::liveBytes());
    }
    state.PauseTiming();
    pending = ui::MainQueue::main().pendingCount();
    peakRatio = static_cast<double>(peak) / steady;
    call.reset();
    state.ResumeTiming();
  }
  state.counters["peakOverSteady"] = peakRatio;
  state.counters["pendingAfter"] = static_cast<double>(pending);
}

BENCHMARK(BM_Join)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Departure)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuteUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuteUpdateVisibleRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenPanel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MassDeparture)->Args({5000, 1})->Args({50000, 0})->Args({50000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
