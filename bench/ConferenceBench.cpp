// The conference's response times as a phone sees them, on a real Janus server over loopback and
// on the simulated conference, in rooms of 2, 10 and 50 participants (headless peers: phones of
// the backend in this process, each with its own session, or the scenario's scripted parties):
//
//   join      the user's joinRoom -> its roomDidConnect (with everyone already there); the
//             "seen_ms" counter is the time until another party's roomUserDidJoined
//   mute      a peer's muteSelfAudio -> the observer's streamDidRemoteStreamAudio(Un)Mute
//   message   a peer's group message -> the observer's roomDidMessageReceived
//
// The Janus cases start a server with janus/harness/kiv-janus-harness (root: it makes a network
// namespace) and are left out with a message otherwise. Janus times are wall time from the call
// to the callback on the main queue; simulated times are the main queue's virtual time (the
// conference's configured delays), with the wall time it took in "cpu_us".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "janus/JanusRtc.h"
#include "janus/tools/LocalServer.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/core/sdk/KivRoomDelegate.h"
#include "kit/core/sdk/KivStream.h"
#include "kit/core/sdk/KivStreamDelegate.h"
#include "sim/Conference.h"
#include "sim/SimRtc.h"
#include "ui/core/MainQueue.h"
#include "ui/testing/StateReset.h"

// GLib's first quark block, OpenSSL's per-thread state (GStreamer's DTLS) and PulseAudio's context
// of a failed connection (the audio outputs probed without a sound server) live until exit, and
// the first is matched by "_dl_init" only on a full unwind: a leak-checking build stays quiet.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:_dl_init\nleak:libcrypto.so\nleak:libpulse.so\n";
}

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A headless phone: counts each callback it gets.
class Probe final : public kiv::KivRoomDelegate, public kiv::KivStreamDelegate {
 public:
  std::shared_ptr<kiv::KivRtc> rtc;
  std::shared_ptr<kiv::KivStream> stream;
  std::shared_ptr<kiv::KivRoom> room;
  std::map<std::string, int> counts;

  int count(const std::string& name) const {
    auto it = counts.find(name);
    return it == counts.end() ? 0 : it->second;
  }
  void join(std::shared_ptr<kiv::KivRtc> with, const std::string& token, const std::shared_ptr<Probe>& self) {
    rtc = std::move(with);
    stream = rtc->joinRoom(token, self, json::object(), json::object(), std::nullopt);
    if (stream) stream->setDelegate(self);
  }

  void roomDidConnect(const std::shared_ptr<kiv::KivRoom>& r, const kiv::KivPayload&) override {
    room = r;
    ++counts["roomDidConnect"];
  }
  void roomDidError(const std::shared_ptr<kiv::KivRoom>&, const kiv::KivPayload&) override { ++counts["roomDidError"]; }
  void roomUserDidJoined(const std::shared_ptr<kiv::KivRoom>&, const kiv::KivPayload&) override { ++counts["joined"]; }
  void roomUserDidDisconnected(const std::shared_ptr<kiv::KivRoom>&, const kiv::KivPayload&) override { ++counts["left"]; }
  void roomDidMessageReceived(const std::shared_ptr<kiv::KivRoom>&, const kiv::KivPayload&) override { ++counts["message"]; }
  void didRoomDisconnect(const kiv::KivPayload&) override { ++counts["disconnect"]; }
  void streamDidRemoteStreamAudioMute(const std::shared_ptr<kiv::KivStream>&, const kiv::KivPayload&) override {
    ++counts["mute"];
  }
  void streamDidRemoteStreamAudioUnMute(const std::shared_ptr<kiv::KivStream>&, const kiv::KivPayload&) override {
    ++counts["mute"];
  }
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// --- The real server ------------------------------------------------------------------------

kiv::janus::LocalServer* server = nullptr;

// The main queue in real time until `done` or the timeout.
bool runUntil(const std::function<bool()>& done, double timeout = 30) {
  auto& queue = ui::MainQueue::main();
  const auto end = Clock::now() + std::chrono::duration<double>(timeout);
  while (!done()) {
    if (Clock::now() >= end) return false;
    const double next = queue.runDueRealTime();
    if (done()) return true;
    queue.waitForPost(next < 0 ? 0.02 : std::min(next, 0.02));
  }
  return true;
}

// A room of n parties on the server: a moderator who opened it, participants, the last one the
// observer. Kept for the cases of the same size.
struct JanusRoom {
  std::string id;
  std::vector<std::shared_ptr<Probe>> parties;
  int next = 0;

  std::shared_ptr<Probe> join(const std::string& name, const std::string& role) {
    auto probe = std::make_shared<Probe>();
    // Signalling only: with media, 50 phones in one process would each receive 49 videos
    // (bench/MediaBench.cpp measures the media).
    kiv::janus::JanusOptions options;
    options.media.enabled = false;
    probe->join(std::make_shared<kiv::janus::JanusRtc>(options), server->issue(id, name, role), probe);
    return probe;
  }
  bool open(int n) {
    id = "bench-" + std::to_string(getpid()) + "-" + std::to_string(n);
    for (int i = 0; i < n; ++i) {
      parties.push_back(join("Peer " + std::to_string(i), i == 0 ? "moderator" : "participant"));
      auto& p = *parties.back();
      if (!runUntil([&] { return p.room || p.count("roomDidError"); }) || !p.room) return false;
    }
    // Everyone has seen everyone (those there before in the user list, later ones arrive).
    return runUntil([&] {
      for (int i = 0; i < n; ++i)
        if (parties[i]->count("joined") < n - 1 - i) return false;
      return true;
    });
  }
  ~JanusRoom() {
    for (auto& p : parties)
      if (p->room) p->room->disconnect();
    runUntil([&] {
      for (auto& p : parties)
        if (p->room && !p->count("disconnect")) return false;
      return true;
    }, 5);
  }
  Probe& observer() { return *parties.back(); }
  Probe& actor() { return *parties[parties.size() > 2 ? 1 : 0]; }
};

std::unique_ptr<JanusRoom> janusRoom;

JanusRoom* roomOf(int n, benchmark::State& state) {
  if (janusRoom && static_cast<int>(janusRoom->parties.size()) == n) return janusRoom.get();
  janusRoom.reset();
  janusRoom = std::make_unique<JanusRoom>();
  if (!janusRoom->open(n)) {
    state.SkipWithError("the room did not come together on the server");
    janusRoom.reset();
    return nullptr;
  }
  return janusRoom.get();
}

void JanusJoin(benchmark::State& state) {
  JanusRoom* room = roomOf(static_cast<int>(state.range(0)), state);
  if (!room) return;
  double seen = 0;
  for (auto _ : state) {
    const int before = room->observer().count("joined");
    std::optional<Clock::time_point> seenAt;
    auto watch = [&] {
      if (!seenAt && room->observer().count("joined") > before) seenAt = Clock::now();
    };
    const auto start = Clock::now();
    auto newcomer = room->join("Newcomer " + std::to_string(room->next++), "participant");
    if (!runUntil([&] {
          watch();
          return newcomer->room || newcomer->count("roomDidError");
        }) ||
        !newcomer->room) {
      state.SkipWithError("the join failed");
      break;
    }
    state.SetIterationTime(seconds(Clock::now() - start));
    runUntil([&] {
      watch();
      return seenAt.has_value();
    });
    seen += seconds(seenAt.value_or(Clock::now()) - start);
    const int left = room->observer().count("left");
    newcomer->room->disconnect();
    runUntil([&] { return room->observer().count("left") > left && newcomer->count("disconnect"); });
  }
  state.counters["seen_ms"] = benchmark::Counter(seen * 1000 / static_cast<double>(state.iterations()));
}

void JanusMute(benchmark::State& state) {
  JanusRoom* room = roomOf(static_cast<int>(state.range(0)), state);
  if (!room) return;
  bool muted = false;
  for (auto _ : state) {
    const int before = room->observer().count("mute");
    muted = !muted;
    const auto start = Clock::now();
    room->actor().stream->muteSelfAudio(muted);
    if (!runUntil([&] { return room->observer().count("mute") > before; }, 10)) {
      state.SkipWithError("the mute did not arrive");
      break;
    }
    state.SetIterationTime(seconds(Clock::now() - start));
  }
}

void JanusMessage(benchmark::State& state) {
  JanusRoom* room = roomOf(static_cast<int>(state.range(0)), state);
  if (!room) return;
  for (auto _ : state) {
    const int before = room->observer().count("message");
    const auto start = Clock::now();
    room->actor().room->sendMessage("hello", true, std::nullopt);
    if (!runUntil([&] { return room->observer().count("message") > before; }, 10)) {
      state.SkipWithError("the message did not arrive");
      break;
    }
    state.SetIterationTime(seconds(Clock::now() - start));
  }
}

// --- The simulated conference ---------------------------------------------------------------

// A scenario of n - 1 scripted parties (and `late` more not there yet), the local user the n-th.
std::string simScenario(int n, int late) {
  static const std::string folder = [] {
    char pattern[] = "/tmp/kiv-bench-sim-XXXXXX";
    return std::string(mkdtemp(pattern) ? pattern : "/tmp");
  }();
  json participants = json::array();
  for (int i = 0; i < n - 1 + late; ++i)
    participants.push_back({{"clientId", "p" + std::to_string(i)}, {"name", "Peer " + std::to_string(i)},
                            {"role", i == 0 ? "moderator" : "participant"}, {"present", i < n - 1}});
  std::ofstream(folder + "/bench.json") << json{{"mode", "group"}, {"participants", participants}}.dump();
  return folder;
}

struct SimCall {
  std::shared_ptr<kiv::sim::SimRtc> rtc;
  std::shared_ptr<Probe> probe = std::make_shared<Probe>();
  explicit SimCall(const std::string& folder) {
    kiv::sim::SimOptions options;
    options.scenarioDirectory = folder;
    rtc = std::make_shared<kiv::sim::SimRtc>(options);
    probe->join(rtc, "sim:bench?name=Me", probe);
  }
};

// Advances the virtual clock in 1 ms steps until `done`; the virtual seconds it took.
double simUntil(const std::function<bool()>& done) {
  auto& queue = ui::MainQueue::main();
  const double start = queue.now();
  for (int i = 0; i < 10000 && !done(); ++i) queue.runFor(0.001);
  return queue.now() - start;
}

void SimJoin(benchmark::State& state) {
  ui::testing::resetMainQueue();
  const int n = static_cast<int>(state.range(0));
  const std::string folder = simScenario(n, 0);
  double wall = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    SimCall call(folder);
    const double virtualTime = simUntil([&] { return call.probe->room != nullptr; });
    wall += seconds(Clock::now() - start);
    state.SetIterationTime(virtualTime);
    call.rtc->conference()->close();
  }
  state.counters["cpu_us"] = benchmark::Counter(wall * 1e6 / static_cast<double>(state.iterations()));
  state.counters["seen_ms"] = benchmark::Counter(kiv::sim::SimOptions{}.connectDelay * 1000);
}

void SimAct(benchmark::State& state, const std::string& counter,
            const std::function<void(kiv::sim::Conference&, int iteration)>& act) {
  ui::testing::resetMainQueue();
  const int n = static_cast<int>(state.range(0));
  SimCall call(simScenario(n, 0));
  simUntil([&] { return call.probe->room != nullptr; });
  auto& conference = *call.rtc->conference();
  double wall = 0;
  int i = 0;
  for (auto _ : state) {
    const int before = call.probe->count(counter);
    const auto start = Clock::now();
    act(conference, i++);
    const double virtualTime = simUntil([&] { return call.probe->count(counter) > before; });
    wall += seconds(Clock::now() - start);
    state.SetIterationTime(virtualTime);
  }
  state.counters["cpu_us"] = benchmark::Counter(wall * 1e6 / static_cast<double>(state.iterations()));
  conference.close();
}

void SimMute(benchmark::State& state) {
  const std::string actor = state.range(0) > 2 ? "p1" : "p0";
  SimAct(state, "mute", [&](kiv::sim::Conference& c, int i) { c.muteSelf(actor, kiv::sim::Media::audio, i % 2 == 0); });
}

void SimMessage(benchmark::State& state) {
  const std::string actor = state.range(0) > 2 ? "p1" : "p0";
  SimAct(state, "message", [&](kiv::sim::Conference& c, int) { c.sendMessage(actor, "hello", true, {}); });
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(2)->Arg(10)->Arg(50)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The simulated conference first: its cases reset the main queue, which the server's live
  // calls must not see.
  benchmark::RegisterBenchmark("sim/join", SimJoin)->Apply(sizes);
  benchmark::RegisterBenchmark("sim/mute", SimMute)->Apply(sizes);
  benchmark::RegisterBenchmark("sim/message", SimMessage)->Apply(sizes);

  // Before any thread of the backend: the server's namespace is entered by this thread.
  std::unique_ptr<kiv::janus::LocalServer> local;
  if (geteuid() != 0) {
    std::fprintf(stderr, "conference_bench: the Janus cases need root (the server runs in a network namespace); "
                         "only the simulated conference is measured\n");
  } else {
    local = std::make_unique<kiv::janus::LocalServer>();
    if (auto why = local->open({})) {
      std::fprintf(stderr, "conference_bench: no Janus server (%s); only the simulated conference is measured\n", why->c_str());
      local.reset();
    }
  }
  if (local) {
    server = local.get();
    for (int n : {2, 10, 50}) {
      // Grouped by size, so that each room is made once for its three cases.
      benchmark::RegisterBenchmark("janus/join", JanusJoin)->Arg(n)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("janus/mute", JanusMute)->Arg(n)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("janus/message", JanusMessage)->Arg(n)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  janusRoom.reset();
  server = nullptr;
  local.reset();
  benchmark::Shutdown();
  return 0;
}
