// Receiving live video over the Janus backend. One receiving phone (it publishes nothing) in this
// process; 1, 4 or 9 publishers, each a child process of this program (`--publish TOKENFILE`)
// sending its synthetic camera at 640x360 / 15 fps. The receiver paints its talker view at the
// phone's size (390 x 844 points at scale 2) whenever new pictures came in, as a display would.
//
// Counters, over a 10 s window after every stream has started:
//   cpu_per_stream   the receiving process's CPU (decode, convert, paint, network), % of a core
//                    per received stream
//   main_ms_frame    main-thread CPU per picture shown (taking it from the slot and painting)
//   main_ms_paint    main-thread CPU per screen painted (one paint shows every new picture)
//   latency_p50/p95  glass to glass: the sender's clock stamped into the picture when it is
//                    drawn, read back from the picture when it is painted here (ms, loopback)
//   fps_per_stream   pictures shown per stream and second; dropped = pictures replaced in their
//                    slot before the main thread took them
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <iostream>
#include <thread>

#include "janus/Call.h"
#include "janus/FrameStamp.h"
#include "janus/FrameView.h"
#include "janus/RemoteView.h"
#include "tests/janus/JanusTestSupport.h"
#include "ui/core/MainQueue.h"
#include "ui/render/Renderer.h"

extern char** environ;

namespace {

using namespace kiv::janus;
using namespace kiv::janus::testing;

std::string self;
std::string stateDir;

double cpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

MediaSource benchSource() {
  MediaSource source;
  source.width = 640;
  source.height = 360;
  source.fps = 15;
  source.videoBitrate = 800;
  return source;
}

struct Child {
  pid_t pid = -1;
  int input = -1;
  std::string tokenFile;
};

Child spawnPublisher(const std::string& token, int index) {
  Child c;
  c.tokenFile = "/tmp/kiv-media-bench-" + std::to_string(getpid()) + "-" + std::to_string(index);
  std::ofstream(c.tokenFile) << token << "\n";
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return c;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  const char* argv[] = {self.c_str(), "--publish", c.tokenFile.c_str(), nullptr};
  posix_spawn(&c.pid, self.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  c.input = in[1];
  return c;
}

void stopPublisher(Child& c) {
  if (c.input >= 0) close(c.input);
  for (int i = 0; i < 100 && c.pid > 0; ++i) {
    if (waitpid(c.pid, nullptr, WNOHANG) == c.pid) c.pid = -1;
    else usleep(50000);
  }
  if (c.pid > 0) {
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
  }
  unlink(c.tokenFile.c_str());
}

void BM_ReceiveStreams(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const std::string room = freshRoom("bench");
    JanusOptions options;
    options.media = benchSource();
    options.media.publish = false;
    auto receiver = Phone::join(issue(room, "Receiver", "moderator"), options);
    if (!runUntil([&] { return receiver->count("roomDidConnect") == 1; }, 15)) {
      state.SkipWithError("the receiver did not connect");
      return;
    }
    std::vector<Child> children;
    for (int i = 0; i < n; ++i) children.push_back(spawnPublisher(issue(room, "Publisher " + std::to_string(i + 1), "participant"), i));
    auto call = receiver->call();
    auto talker = call->talkerView();
    talker->setFrame(ui::Rect(0, 0, 390, 844));
    auto streaming = [&] {
      if (static_cast<int>(call->parties().size()) < n) return false;
      for (const auto& p : call->parties())
        if (call->framesFrom(p.clientId) < 15) return false;
      return true;
    };
    if (!runUntil(streaming, 30)) {
      state.SkipWithError("not every publisher's video arrived");
      for (auto& c : children) stopPublisher(c);
      return;
    }
    talker->layoutIfNeeded();

    std::map<std::string, std::uint64_t> shownBefore;
    for (const auto& p : call->parties()) shownBefore[p.clientId] = talker->viewOf(p.clientId)->framesShown();
    std::map<std::string, std::uint64_t> seen = shownBefore;
    std::vector<double> latencies;
    std::uint64_t pictures = 0, paints = 0;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const double mainBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto& queue = ui::MainQueue::main();
    while (std::chrono::steady_clock::now() < end) {
      queue.runDueRealTime();
      bool fresh = false;
      for (const auto& p : call->parties()) {
        auto view = talker->viewOf(p.clientId);
        if (view && view->framesShown() != seen[p.clientId]) {
          pictures += view->framesShown() - seen[p.clientId];
          seen[p.clientId] = view->framesShown();
          fresh = true;
          if (auto stamp = readStamp(*view->picture()))
            latencies.push_back(static_cast<std::int32_t>(stampClock() - *stamp));
        }
      }
      if (fresh) {
        auto surface = ui::render::renderToSurface(*talker, {.scale = 2});
        benchmark::DoNotOptimize(surface.get());
        ++paints;
      }
      queue.waitForPost(0.01);
    }
    const double mainCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainBefore;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto secs = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    const double processCpu = secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
    std::uint64_t dropped = 0;
    for (const auto& p : call->parties()) dropped += call->framesDroppedFrom(p.clientId);
    for (auto& c : children) stopPublisher(c);
    std::sort(latencies.begin(), latencies.end());
    auto pct = [&](double q) { return latencies.empty() ? -1.0 : latencies[static_cast<size_t>(q * (latencies.size() - 1))]; };
    state.counters["cpu_per_stream"] = processCpu / 10.0 / n * 100;
    state.counters["main_ms_frame"] = pictures ? mainCpu * 1000 / static_cast<double>(pictures) : -1;
    state.counters["main_ms_paint"] = paints ? mainCpu * 1000 / static_cast<double>(paints) : -1;
    state.counters["latency_p50"] = pct(0.5);
    state.counters["latency_p95"] = pct(0.95);
    state.counters["fps_per_stream"] = static_cast<double>(pictures) / 10.0 / n;
    state.counters["dropped"] = static_cast<double>(dropped);
    receiver->room->disconnect();
    runUntil([&] { return receiver->count("didRoomDisconnect") == 1; }, 5);
  }
}
BENCHMARK(BM_ReceiveStreams)->Arg(1)->Arg(4)->Arg(9)->Iterations(1)->Unit(benchmark::kSecond);

// Child mode: one publisher, until its standard input closes.
int publish(const char* tokenFile) {
  std::string token;
  std::getline(std::ifstream(tokenFile), token);
  JanusOptions options;
  options.media = benchSource();
  auto phone = Phone::join(token, options);
  std::atomic<bool> over{false};
  std::thread([&over] {
    char c;
    while (read(0, &c, 1) > 0) {
    }
    over = true;
    ui::MainQueue::main().post([] {});
  }).detach();
  auto& queue = ui::MainQueue::main();
  while (!over) {
    queue.runDueRealTime();
    queue.waitForPost(0.05);
  }
  if (phone->room) phone->room->disconnect();
  runUntil([&] { return phone->count("didRoomDisconnect") == 1; }, 3);
  phone.reset();
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  self = argv[0];
  if (argc == 3 && std::string(argv[1]) == "--publish") return publish(argv[2]);
  stateDir = "/tmp/kiv-media-bench-server-" + std::to_string(getpid());
  if (std::system((std::string(KIV_JANUS_HARNESS) + " start " + stateDir + " > /dev/null").c_str()) != 0) {
    std::cerr << "media_bench: the server did not start (run as root, after tools/install-deps.sh)\n";
    return 1;
  }
  setenv("KIV_JANUS_STATE", (stateDir + "/state.env").c_str(), 1);
  Server::shared();  // enters the server's namespace before any thread starts
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system((std::string(KIV_JANUS_HARNESS) + " stop " + stateDir + " > /dev/null").c_str());
  return 0;
}
