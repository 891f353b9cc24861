// kiv-simulator: what a frame of its window costs and what an idle window costs.
//
// The screen is the busiest call screen: a lecture room of nine remote participants in the
// gallery, the local preview, both bars with every moderator button, the recording indicator, a
// raised-hand badge and unread-message badges. Frames are drawn at the window's scale (1: the
// scale at which a 390 x 844 phone fits a 1080-line desktop; 2, where it fits a 2160-line one),
// on one thread (run it under taskset -c N to keep it on one core):
//
//   frame/draw             the view tree drawn by the renderer (a full redraw), keyboard included
//   frame/shown            the same frame laid out, drawn, uploaded into the window's texture and
//                          presented, in an SDL window on a virtual display (Xvfb)
//   animation_frame/shown  a frame in the middle of the bars fading out after a tap, as the loop
//                          makes it: what moves is looked for, the tree laid out, drawn and shown
//   idle_cpu/...           the simulator's own loop for 10 s of wall time on the settled screen;
//                          cpu_percent is the process's CPU time over that time (one core = 100)
//
// Budgets: a frame within 8.3 ms (120 Hz) on one core; idle under 1% of a core.
// Run: taskset -c 2 ./build/release/bench/simulator_bench (Xvfb must be installed:
// tools/install-deps.sh). The virtual display is a 1920 x 1080 Xvfb of the benchmark's own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "apps/demo/Finger.h"
#include "apps/demo/PhoneHost.h"
#include "apps/simulator/Devices.h"
#include "apps/simulator/Display.h"
#include "apps/simulator/FramePainter.h"
#include "apps/simulator/ScreenActivity.h"
#include "apps/simulator/Session.h"
#include "apps/simulator/Simulator.h"
#include "apps/simulator/testing/Desktop.h"
#include "kit/core/sdk/KivRtcFactory.h"
#include "sim/KivSim.h"
#include "tests/support/SharedState.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace kiv::simulator;

fs::path roomFolder() { return fs::temp_directory_path() / ("kiv-simulator-bench-" + std::to_string(getpid())); }

// The busiest call screen's room. With `recording`, the host records (the indicator blinks).
std::string writeRoom(bool recording) {
  json participants = json::array();
  const char* names[] = {"Grace Hopper", "Hana Sato", "Ivan Petrov", "Jun Park", "Kim Lee",
                         "Leo Brandt",   "Mia Rossi", "Noor Khan",   "Omar Diaz"};
  for (int i = 0; i < 9; ++i)
    participants.push_back({{"clientId", "p" + std::to_string(i)},
                            {"name", names[i]},
                            {"role", i == 0 ? "moderator" : "participant"},
                            {"audioMuted", i % 3 == 1},
                            {"videoMuted", i == 5}});
  json events = json::array({{{"at", 0.3}, {"who", "p3"}, {"do", "raiseHand"}},
                             {{"at", 0.4}, {"who", "p4"}, {"do", "raiseHand"}},
                             {{"at", 0.5}, {"who", "p4"}, {"do", "chat"}, {"text", "A question for later"}, {"private", true}},
                             {{"at", 0.6}, {"who", "p1"}, {"do", "chat"}, {"text", "Slides are up"}}});
  if (recording) events.push_back({{"at", 0.2}, {"who", "p0"}, {"do", "startRecording"}});
  const fs::path dir = roomFolder();
  fs::create_directories(dir);
  const std::string name = recording ? "busiest" : "busiest-quiet";
  std::ofstream(dir / (name + ".json")) << json{{"mode", "lecture"}, {"roomName", "Busy"}, {"participants", participants},
                                                {"events", events}}
                                               .dump();
  kiv::sim::SimOptions options;
  options.scenarioDirectory = dir.string();
  kiv::sim::install(options);
  return kiv::demo::simToken(name, "moderator", "Ada");
}

// The call, joined and settled on the virtual clock.
std::unique_ptr<Session> busiestScreen(bool recording) {
  kiv::testing::resetSharedState();
  auto session = std::make_unique<Session>(*findDevice("390x844"), writeRoom(recording));
  ui::MainQueue::main().runFor(3);
  session->window().layoutIfNeeded();
  return session;
}

// Draws for half a second first: the first frames of a screen fill the text, image and font
// caches, which a window's later frames find filled.
void warmUp(const std::function<void()>& frame) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < until) frame();
}

void finish(std::unique_ptr<Session>& session) {
  session.reset();
  kiv::KivRtcFactory::uninstall();
  kiv::testing::resetSharedState();
  std::error_code ec;
  fs::remove_all(roomFolder(), ec);
}

// One virtual display for the whole run, and the window on it.
testing::VirtualDisplay* desktop() {
  static std::unique_ptr<testing::VirtualDisplay> display = [] {
    std::string error;
    auto d = testing::VirtualDisplay::start(1920, 1080, &error);
    if (d) setenv("DISPLAY", d->name().c_str(), 1);
    return d;
  }();
  return display.get();
}

std::unique_ptr<Display> openWindow(benchmark::State& state, double scale) {
  if (!desktop()) {
    state.SkipWithError("Xvfb could not be started");
    return nullptr;
  }
  std::string error;
  auto display = Display::open("kiv-simulator bench", {390, 844}, scale, &error);
  if (!display) state.SkipWithError(error.c_str());
  return display;
}

void BM_FrameDraw(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  auto session = busiestScreen(true);
  FramePainter painter;
  double t = ui::now();
  auto frame = [&] {
    t += 1.0 / 60;  // the video moves on between frames
    benchmark::DoNotOptimize(painter.paint(session->window(), t, scale).get());
  };
  warmUp(frame);
  for (auto _ : state) frame();
  finish(session);
}
BENCHMARK(BM_FrameDraw)->Name("frame/draw")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FrameShown(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  auto display = openWindow(state, scale);
  if (!display) return;
  auto session = busiestScreen(true);
  FramePainter painter;
  double t = ui::now();
  auto frame = [&] {
    t += 1.0 / 60;
    session->window().layoutIfNeeded();
    display->present(painter.paint(session->window(), t, display->pixelScale()));
  };
  warmUp(frame);
  for (auto _ : state) frame();
  finish(session);
}
BENCHMARK(BM_FrameShown)->Name("frame/shown")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_AnimationFrame(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  auto display = openWindow(state, scale);
  if (!display) return;
  auto session = busiestScreen(true);
  FramePainter painter;
  warmUp([&] { display->present(painter.paint(session->window(), ui::now(), display->pixelScale())); });
  // A tap on the video fades the bars out; frames are taken in the middle of the fade.
  ui::Point free;
  kiv::demo::Finger(session->window(), *session->call()).point("screen", &free, nullptr);
  session->touchDown(free);
  session->touchUp(free);
  const double start = ui::now();
  int frame = 0;
  bool moving = true;
  for (auto _ : state) {
    const double t = start + 0.05 + (frame++ % 8) * 0.02;
    moving = moving && scanActivity(session->window(), t).moving;
    session->window().layoutIfNeeded();
    display->present(painter.paint(session->window(), t, display->pixelScale()));
  }
  if (!moving) state.SkipWithError("the bars were not fading at the frames' times");
  finish(session);
}
BENCHMARK(BM_AnimationFrame)->Name("animation_frame/shown")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// The loop for 10 s on the busiest screen: `recording` makes the indicator blink (two image
// steps a second); `videoFps` animates the video pictures.
void idle(benchmark::State& state, bool recording, double videoFps) {
  auto display = openWindow(state, 1);
  if (!display) return;
  auto session = busiestScreen(recording);
  Simulator simulator(*session, *display, {.videoFps = videoFps});
  simulator.run(1);  // the first frames: the window appears
  for (auto _ : state) {
    const auto before = simulator.stats();
    const double cpu = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    simulator.run(10);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100 * (cpuSeconds() - cpu) / wall;
    state.counters["frames"] = static_cast<double>(simulator.stats().frames - before.frames);
    state.counters["wakes"] = static_cast<double>(simulator.stats().wakes - before.wakes);
  }
  finish(session);
}
BENCHMARK_CAPTURE(idle, nothing_moves, false, 0.0)->Name("idle_cpu/nothing_moves")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(idle, recording_blinks, true, 0.0)->Name("idle_cpu/recording_blinks")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(idle, video_15fps, true, 15.0)->Name("idle_cpu/video_15fps")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
