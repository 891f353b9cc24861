// The kit at scale, driven through the SDK test double on a 390 x 844 phone window, in a room of
// 100 to 50 000 participants and a chat of 1 000 or 10 000 messages. Every workload is the real
// call view reacting to SDK callbacks or to touches delivered through the window, followed by
// the frame that shows the result: its layout pass and the drawing of what changed at scale 3
// (ui::render::FrameRenderer, 1170 x 2532 pixels). The main queue's clock is virtual: the
// deferred steps and animations the kit schedules run when a benchmark advances it, and cost no
// wall time of their own.
//
// Counters: per_event is the time of one callback or touch (a burst's time divided by its
// events); B_per_participant / B_per_message the heap bytes that stay allocated per roster entry
// or stored message (operator new, see AllocationCounter.h); text bytes are counted apart.
//
// Run: ./build/release/bench/kit_bench (see bench/README.md for the table and the budgets).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "kit/chat/KivChatViewListView.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/chrome/KivTopOptionView.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/floor/KivrequestPopOverView.h"
#include "kit/menu/KivMenuTableViewCell.h"
#include "kit/menu/KivMenuView.h"
#include "kit/roster/KivParticipantListView.h"
#include "kit/settings/KivChatModel.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivMenuOptionObject.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "kit/settings/KivSetting.h"
#include "tests/support/KivSdkDouble.h"
#include "tests/support/Payloads.h"
#include "tests/support/SharedState.h"
#include "ui/controls/TextLayout.h"
#include "ui/core/Device.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/Window.h"
#include "ui/layout/LayoutEngine.h"
#include "ui/controls/ResampledImages.h"
#include "ui/render/FrameRenderer.h"
#include "ui/render/Renderer.h"
#include "ui/testing/Touch.h"

namespace {

using nlohmann::json;
using kiv::KivSetting;
using kiv::KivVideoViewClass;
namespace payload = kiv::testing;

// --- Names and payloads ---
// Payloads are made before the timed part as the SDK hands them over (kiv::KivPayload), so
// that no copy of one is timed as the kit's work.

// Built by appending (GCC 12 at -O3 warns falsely on "p" + std::to_string(i)).
std::string numbered(const char* prefix, long i) {
  std::string text(prefix);
  text.append(std::to_string(i));
  return text;
}

std::string nameFor(long i) {
  static const char* const first[] = {"Ada", "Grace", "Alan", "Edsger", "Barbara", "Donald", "Frances", "Ken"};
  static const char* const last[] = {"Lovelace", "Hopper", "Turing", "Dijkstra", "Liskov", "Knuth", "Allen", "Thompson"};
  std::string name(first[i % 8]);
  name.append(" ").append(last[(i / 8) % 8]);
  return name;
}

// Participant i of a room: one in 50 is a moderator, so both sections of the panel fill.
json person(long i, bool audioMuted = false) {
  return payload::participant(numbered("p", i), nameFor(i), i % 50 == 7 ? "moderator" : "participant", audioMuted,
                              false);
}

std::vector<json> userList(long participants) {
  std::vector<json> users;
  users.reserve(static_cast<size_t>(participants));
  users.push_back(payload::participant("me", "Me", "moderator"));
  for (long i = 1; i < participants; ++i) users.push_back(person(i));
  return users;
}

std::string messageText(long i) {
  static const std::string words = "the quick brown fox jumps over the lazy dog while the call goes on and on ";
  const size_t length = 5 + static_cast<size_t>(i * 37 % 160);
  std::string text;
  while (text.size() < length) text += words;
  text.resize(length);
  text.append(" #").append(std::to_string(i));  // every text differs: no help from the text cache
  return text;
}

json groupMessage(long i) { return payload::message(nameFor(i), messageText(i), numbered("p", 1 + i % 90), true); }

void runFor(double seconds) { ui::MainQueue::main().runFor(seconds); }

std::shared_ptr<ui::Button> buttonTagged(const std::vector<std::shared_ptr<ui::Button>>& buttons, int tag) {
  for (const auto& b : buttons)
    if (b && b->tag() == tag) return b;
  return nullptr;
}

// Seconds per event, from a count of events per iteration.
benchmark::Counter perEvent(double events) {
  return benchmark::Counter(events, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// --- The phone ---

// A call view on a phone, connected as the moderator of a room of `participants` (the own user
// included), the talker video behind everything and the loader gone.
struct Phone {
  std::unique_ptr<payload::KivSdkDouble> sdk;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<KivVideoViewClass> view;
  // The screen's pixels, kept from frame to frame: each frame draws what changed.
  ui::render::FrameRenderer renderer;
  static ui::render::RenderOptions screen() { return {.scale = 3, .background = ui::Color::black()}; }

  Phone() {
    payload::resetSharedState();
    sdk = std::make_unique<payload::KivSdkDouble>();
    sdk->setUserRole("moderator");
    sdk->setClientId("me");
    sdk->install();
    window = ui::Window::create({390, 844}, {47, 0, 34, 0});
    view = KivVideoViewClass::create("bench-token", nullptr);
    window->addSubview(view);
    view->setFrame(window->bounds());
    view->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
    runFor(0.1);
  }
  Phone(const std::string& mode, long participants) : Phone() {
    sdk->connect(payload::connectMetadata(mode, userList(participants)));
    showTalker();
  }
  ~Phone() {
    if (view) view->removeFromSuperview();
    view.reset();
    window.reset();
    payload::resetSharedState();
    sdk.reset();
  }

  void showTalker() {
    runFor(0.1);
    auto talker = ui::View::create();
    talker->setBackgroundColor(ui::Color(0.16, 0.2, 0.26));
    sdk->roomDelegate()->roomDidActiveTalkerView(sdk->room(), talker);
    settle();
  }

  // Lets animations and deferred steps finish and shows the screen.
  void settle(double seconds = 1.5) {
    runFor(seconds);
    frame();
    sdk->clearCalls();
  }
  // The frame after an event: layout, then the changed part drawn.
  void frame() {
    const auto laying = std::chrono::steady_clock::now();
    window->layoutIfNeeded();
    layoutSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - laying).count();
    if (!drawing) return;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(renderer.render(*window, screen()).get());
    drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++framesDrawn;
  }
  // Off: frames are laid out only (for a benchmark that times the first frame drawn).
  static inline bool drawing = true;
  // Frames drawn in this process so far, and the wall time their drawing took (the renderer
  // alone, without the layout pass).
  static inline long framesDrawn = 0;
  static inline double drawSeconds = 0;
  // The wall time the frames' layout passes took (window->layoutIfNeeded).
  static inline double layoutSeconds = 0;

  kiv::KivRoomDelegate& room() { return *sdk->roomDelegate(); }
  kiv::KivStreamDelegate& stream() { return *sdk->streamDelegate(); }

  std::shared_ptr<ui::Button> topButton(kiv::TopOptions option) {
    return view->topOption ? buttonTagged(view->topOption->optionList, kiv::rawValue(option)) : nullptr;
  }
  std::shared_ptr<ui::Button> bottomButton(kiv::BottomOptions option) {
    return view->bottomView ? buttonTagged(view->bottomView->optionList, kiv::rawValue(option)) : nullptr;
  }

  // A finger on the top bar's user-list button; the panel slides in and its table fades in.
  void openParticipantPanel() {
    ui::testing::tapView(topButton(kiv::TopOptions::userList));
    settle();
  }
  void closeParticipantPanel() {
    if (view->kivparticipantView) view->kivparticipantView->hideView();
    settle();
  }
  void openGroupChat() {
    ui::testing::tapView(bottomButton(kiv::BottomOptions::groupChat));
    settle();
  }
};

// --- Connection ---

void BM_Connect(benchmark::State& state) {
  const long n = state.range(0);
  const kiv::KivPayload metadata = payload::connectMetadata("group", userList(n));
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto phone = std::make_unique<Phone>();
    state.ResumeTiming();
    kivbench::AllocationScope allocations;
    phone->room().roomDidConnect(phone->sdk->room(), metadata);
    phone->frame();
    state.PauseTiming();
    bytes = allocations.bytes();
    phone.reset();
    state.ResumeTiming();
  }
  state.counters["B_per_participant"] = bytes / static_cast<double>(n);
}
BENCHMARK(BM_Connect)->Arg(100)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The growth of the connection from 1 000 to 10 000 participants as a ratio taken in one run:
// the sizes take turns on fresh phones (payloads made beforehand), so that the machine's speed
// at the moment falls on both. Each timed connection follows an untimed one of its own size, as
// in BM_Connect, so that neither starts in caches the other size left.
void BM_ConnectScaling(benchmark::State& state) {
  const kiv::KivPayload small = payload::connectMetadata("group", userList(1000));
  const kiv::KivPayload large = payload::connectMetadata("group", userList(10000));
  auto connect = [](const kiv::KivPayload& metadata) {
    auto phone = std::make_unique<Phone>();
    const auto start = std::chrono::steady_clock::now();
    phone->room().roomDidConnect(phone->sdk->room(), metadata);
    phone->frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double atSmall = 0, atLarge = 0;
  for (auto _ : state) {
    connect(small);
    const double s = connect(small);
    connect(large);
    const double l = connect(large);
    atSmall += s;
    atLarge += l;
    state.SetIterationTime(s + l);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["at1000_ms"] = atSmall / iterations * 1e3;
  state.counters["at10000_ms"] = atLarge / iterations * 1e3;
  state.counters["ratio"] = atSmall > 0 ? atLarge / atSmall : 0;
}
BENCHMARK(BM_ConnectScaling)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// The roster's own memory: the records, their texts and the list (and any index beside it),
// read from the user list of a room, measured apart from the bars and panels a connection builds.
void BM_RosterMemory(benchmark::State& state) {
  const long n = state.range(0);
  const json users(userList(n));
  double bytes = 0, textBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto phone = std::make_unique<Phone>();
    phone->view->room = phone->sdk->room();
    state.ResumeTiming();
    kivbench::AllocationScope allocations;
    phone->view->parseEarlyJoinParticipant(users);
    state.PauseTiming();
    bytes = allocations.bytes();
    textBytes = 0;
    for (const auto& r : phone->view->participantList) {
      for (const auto* s : {&r->clientId, &r->name, &r->role})
        if (*s && (*s)->capacity() > 15) textBytes += static_cast<double>((*s)->capacity() + 1);
    }
    phone.reset();
    state.ResumeTiming();
  }
  state.counters["B_per_participant"] = bytes / static_cast<double>(n);
  state.counters["B_beyond_text"] = (bytes - textBytes) / static_cast<double>(n);
}
BENCHMARK(BM_RosterMemory)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// --- Roster events ---

constexpr int kBurst = 1000;

json joinerEvent(long i) { return payload::userEvent(person(1000000 + i)); }

// The roster benchmarks' phone: a group room of range(0) participants with the participant panel
// open when range(1) is not 0. label() names the case; a benchmark sets it once its loop is over.
struct RosterPhone : Phone {
  explicit RosterPhone(const benchmark::State& state)
      : Phone("group", state.range(0)), participants(state.range(0)), panelOpen(state.range(1) != 0) {
    if (panelOpen) openParticipantPanel();
  }
  const char* label() const { return panelOpen ? "panel open" : "panel closed"; }

  const long participants;
  const bool panelOpen;
};

// A burst of 1 000 joins into a room of n, each followed by its frame, with the participant
// panel open or closed. The joiners leave again (untimed) before the next burst.
void BM_JoinBurst(benchmark::State& state) {
  RosterPhone phone(state);
  std::vector<kiv::KivPayload> joins;
  for (long i = 0; i < kBurst; ++i) joins.push_back(joinerEvent(i));
  for (auto _ : state) {
    for (const auto& e : joins) {
      phone.room().roomUserDidJoined(phone.sdk->room(), e);
      phone.frame();
    }
    state.PauseTiming();
    for (const auto& e : joins) phone.room().roomUserDidDisconnected(phone.sdk->room(), e);
    phone.settle();
    state.ResumeTiming();
  }
  state.counters["per_event"] = perEvent(kBurst);
  state.SetLabel(phone.label());
}

// The same 1 000 participants leaving again, in the order they came, each with its frame.
void BM_DepartureBurst(benchmark::State& state) {
  RosterPhone phone(state);
  std::vector<kiv::KivPayload> joins;
  for (long i = 0; i < kBurst; ++i) joins.push_back(joinerEvent(i));
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& e : joins) phone.room().roomUserDidJoined(phone.sdk->room(), e);
    phone.settle();
    state.ResumeTiming();
    for (const auto& e : joins) {
      phone.room().roomUserDidDisconnected(phone.sdk->room(), e);
      phone.frame();
    }
    state.PauseTiming();
    phone.settle();
    state.ResumeTiming();
  }
  state.counters["per_event"] = perEvent(kBurst);
  state.SetLabel(phone.label());
}

// Remote mute and unmute updates for participants spread evenly over the roster (a few of them
// on screen when the panel is open), each with its frame.
void BM_RemoteMute(benchmark::State& state) {
  RosterPhone phone(state);
  const long n = phone.participants;
  constexpr int kTargets = 64;
  std::vector<kiv::KivPayload> mutes, unmutes;
  for (long t = 0; t < kTargets; ++t) {
    const long i = 1 + t * (n - 1) / kTargets;
    mutes.push_back(payload::muteEvent(person(i, true)));
    unmutes.push_back(payload::muteEvent(person(i, false)));
  }
  for (auto _ : state) {
    for (int t = 0; t < kTargets; ++t) {
      phone.stream().streamDidRemoteStreamAudioMute(phone.sdk->stream(), mutes[static_cast<size_t>(t)]);
      phone.frame();
    }
    for (int t = 0; t < kTargets; ++t) {
      phone.stream().streamDidRemoteStreamAudioUnMute(phone.sdk->stream(), unmutes[static_cast<size_t>(t)]);
      phone.frame();
    }
    state.PauseTiming();
    phone.settle(0.5);  // the reloaded rows' fades end
    state.ResumeTiming();
  }
  state.counters["per_event"] = perEvent(2 * kTargets);
  state.SetLabel(phone.label());
}

// A private message from a participant spread over the roster: filed, and the sender's unread
// count raised (announced to the open panel).
void BM_PrivateMessage(benchmark::State& state) {
  RosterPhone phone(state);
  const long n = phone.participants;
  constexpr int kSenders = 64;
  std::vector<kiv::KivPayload> messages;
  for (long t = 0; t < kSenders; ++t) {
    const long i = 1 + t * (n - 1) / kSenders;
    messages.push_back(payload::message(nameFor(i), "are you there?", numbered("p", i), false));
  }
  for (auto _ : state) {
    for (const auto& m : messages) {
      phone.room().roomDidMessageReceived(phone.sdk->room(), m);
      phone.frame();
    }
    state.PauseTiming();
    KivSetting::shared().cleanChatHistory();
    phone.settle(0.5);
    state.ResumeTiming();
  }
  state.counters["per_event"] = perEvent(kSenders);
  state.SetLabel(phone.label());
}

// --- Scaling of roster events, measured in one run ---

// Seconds per event of `rounds` rounds of one roster workload (0 joins, 1 departures, 2 remote
// mute updates, 3 private messages: the bursts of the benchmarks above) on a fresh phone in a
// room of n, the participant panel open or closed, after one round that warms the caches as the
// benchmarks' own repetitions do. Only the events and their frames are timed.
double rosterEventSeconds(int kind, long n, bool panelOpen, int rounds) {
  Phone phone("group", n);
  if (panelOpen) phone.openParticipantPanel();
  std::vector<kiv::KivPayload> first, second;
  if (kind <= 1) {
    for (long i = 0; i < kBurst; ++i) first.push_back(joinerEvent(i));
  } else {
    constexpr int kTargets = 64;
    for (long t = 0; t < kTargets; ++t) {
      const long i = 1 + t * (n - 1) / kTargets;
      if (kind == 2) {
        first.push_back(payload::muteEvent(person(i, true)));
        second.push_back(payload::muteEvent(person(i, false)));
      } else {
        first.push_back(payload::message(nameFor(i), "are you there?", numbered("p", i), false));
      }
    }
  }
  double seconds = 0;
  size_t events = 0;
  for (int round = -1; round < rounds; ++round) {
    if (kind == 1) {
      for (const auto& e : first) phone.room().roomUserDidJoined(phone.sdk->room(), e);
      phone.settle();
    }
    const auto start = std::chrono::steady_clock::now();
    for (const auto& e : first) {
      if (kind == 0) phone.room().roomUserDidJoined(phone.sdk->room(), e);
      if (kind == 1) phone.room().roomUserDidDisconnected(phone.sdk->room(), e);
      if (kind == 2) phone.stream().streamDidRemoteStreamAudioMute(phone.sdk->stream(), e);
      if (kind == 3) phone.room().roomDidMessageReceived(phone.sdk->room(), e);
      phone.frame();
    }
    for (const auto& e : second) {
      phone.stream().streamDidRemoteStreamAudioUnMute(phone.sdk->stream(), e);
      phone.frame();
    }
    if (round >= 0) {
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      events += first.size() + second.size();
    }
    if (kind == 0) {
      for (const auto& e : first) phone.room().roomUserDidDisconnected(phone.sdk->room(), e);
    }
    if (kind == 3) KivSetting::shared().cleanChatHistory();
    phone.settle(0.5);
  }
  return seconds / static_cast<double>(events);
}

// The growth of a roster event's cost from a room of 100 to one of 10 000, as a ratio taken in
// one run: the two sizes take turns (a fresh phone each, a few rounds each), so that a change in
// the machine's load or clock falls on both and the ratio, not the machine's speed, is what is
// checked. Arguments: the workload (as above) and whether the panel is open.
void BM_RosterScaling(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const bool panelOpen = state.range(1) != 0;
  constexpr int kRounds = 3;
  double small = 0, large = 0;
  for (auto _ : state) {
    const double s = rosterEventSeconds(kind, 100, panelOpen, kRounds);
    const double l = rosterEventSeconds(kind, 10000, panelOpen, kRounds);
    small += s;
    large += l;
    state.SetIterationTime(s + l);
  }
  static const char* const kinds[] = {"joins", "departures", "mute updates", "private messages"};
  const double iterations = static_cast<double>(state.iterations());
  state.counters["at100_us"] = small / iterations * 1e6;
  state.counters["at10000_us"] = large / iterations * 1e6;
  state.counters["ratio"] = small > 0 ? large / small : 0;
  state.SetLabel(std::string(kinds[kind]) + (panelOpen ? ", panel open" : ", panel closed"));
}
BENCHMARK(BM_RosterScaling)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMicrosecond);

// Wall time of one step, added to `total`.
template <class F>
void timed(double& total, F&& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same, with the part of it its frames spent drawing added to `drawing`.
template <class F>
void timed(double& total, double& drawing, F&& step) {
  const double before = Phone::drawSeconds;
  timed(total, step);
  drawing += Phone::drawSeconds - before;
}

benchmark::Counter averageMicroseconds(double seconds) {
  return benchmark::Counter(seconds * 1e6, benchmark::Counter::kAvgIterations);
}

// How the text drawn since `before` went into the frames, per iteration: composited by pixman
// without Cairo's glyph lock, or by Cairo for its clip, its colours or else.
void textCounters(benchmark::State& state, const ui::TextLayout::Stats& before) {
  const ui::TextLayout::Stats after = ui::TextLayout::stats();
  auto perIteration = [](size_t n) { return benchmark::Counter(static_cast<double>(n), benchmark::Counter::kAvgIterations); };
  state.counters["text_composited"] = perIteration(after.composited - before.composited);
  state.counters["text_cairo_clip"] = perIteration(after.cairoForClip - before.cairoForClip);
  state.counters["text_cairo_other"] =
      perIteration(after.cairoForColour + after.cairoForOther - before.cairoForColour - before.cairoForOther);
}

// A finger on the user-list button in a room of n: the panel is made from the roster and
// starts its slide (the touch and its frame), builds its table 0.1 s later (the frame in which
// the first rows appear), and fades the table in; every step and its layout is counted. The
// counters split the time by those three frames.
void BM_OpenParticipantPanel(benchmark::State& state) {
  const long n = state.range(0);
  Phone phone("group", n);
  auto button = phone.topButton(kiv::TopOptions::userList);
  double touch = 0, rows = 0, rest = 0, rowsLayout = 0;
  double touchDraw = 0, rowsDraw = 0, restDraw = 0;
  const ui::TextLayout::Stats textBefore = ui::TextLayout::stats();
  for (auto _ : state) {
    timed(touch, touchDraw, [&] {
      ui::testing::tapView(button);
      phone.frame();
    });
    const double layoutBefore = Phone::layoutSeconds;
    timed(rows, rowsDraw, [&] {
      runFor(0.1);  // the table is built
      phone.frame();
    });
    rowsLayout += Phone::layoutSeconds - layoutBefore;
    timed(rest, restDraw, [&] {
      runFor(1.4);  // the slide and the fade end
      phone.frame();
    });
    state.PauseTiming();
    phone.closeParticipantPanel();
    state.ResumeTiming();
  }
  state.counters["touch_us"] = averageMicroseconds(touch);
  state.counters["rows_frame_us"] = averageMicroseconds(rows);
  state.counters["rest_us"] = averageMicroseconds(rest);
  state.counters["touch_draw_us"] = averageMicroseconds(touchDraw);
  state.counters["rows_draw_us"] = averageMicroseconds(rowsDraw);
  state.counters["rest_draw_us"] = averageMicroseconds(restDraw);
  state.counters["rows_layout_us"] = averageMicroseconds(rowsLayout);  // the rows frame's layout pass
  textCounters(state, textBefore);
}

void RoomSizes(benchmark::internal::Benchmark* b) {
  for (long n : {100, 1000, 10000, 50000})
    for (long open : {0, 1}) b->Args({n, open});
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_JoinBurst)->Apply(RoomSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepartureBurst)->Apply(RoomSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoteMute)->Apply(RoomSizes);
BENCHMARK(BM_PrivateMessage)->Apply(RoomSizes);
BENCHMARK(BM_OpenParticipantPanel)->Arg(100)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// --- Floor requests ---

// Events arrive at a given number per 60 Hz frame: each has its own layout pass, and the clock
// moves on by a frame after every so many, so that the animations the events start (a deleted
// row's cell fades out for 0.3 s) end as they would on a phone instead of piling up in one
// frozen instant.
struct Pace {
  int perFrame = 1;
  int events = 0;
  void eventDone() {
    if (++events % perFrame == 0) runFor(1.0 / 60);
  }
};

// A lecture room of 1 000 where the moderator has the request panel open: r raised hands
// arrive in a burst of 100 per frame (the rate of the join budget), then each is granted and
// then released. Those are the SDK's answers to the moderator's own taps on a row's Accept and
// Release, so they come at most one per frame. Every event has its frame. One hand raised
// before the panel opened stays.
void BM_FloorRequests(benchmark::State& state) {
  const long r = state.range(0);
  Phone phone("lecture", 1000);
  phone.room().didFloorRequestReceived(payload::floorEvent("p1", nameFor(1)));
  phone.settle();
  ui::testing::tapView(phone.topButton(kiv::TopOptions::requestList));
  phone.settle();
  std::vector<kiv::KivPayload> raised, granted, released;
  for (long i = 0; i < r; ++i) {
    const std::string id = numbered("h", i);
    raised.push_back(payload::floorEvent(id, nameFor(i)));
    granted.push_back(payload::processedFloor("grantFloor", id));
    released.push_back(payload::processedFloor("releaseFloor", id));
  }
  double raising = 0, granting = 0, releasing = 0, releasePixels = 0;
  for (auto _ : state) {
    Pace pace{.perFrame = 100};
    timed(raising, [&] {
      for (const auto& e : raised) {
        phone.room().didFloorRequestReceived(e);
        phone.frame();
        pace.eventDone();
      }
    });
    pace = Pace{.perFrame = 1};
    timed(granting, [&] {
      for (const auto& e : granted) {
        phone.room().didProcessFloorRequested(e);
        phone.frame();
        pace.eventDone();
      }
    });
    timed(releasing, [&] {
      for (const auto& e : released) {
        phone.room().didProcessFloorRequested(e);
        phone.frame();
        releasePixels += static_cast<double>(phone.renderer.lastFrame().damagedPixels);
        pace.eventDone();
      }
    });
    state.PauseTiming();
    phone.settle();
    state.ResumeTiming();
  }
  state.counters["per_event"] = perEvent(3.0 * static_cast<double>(r));
  const double hands = static_cast<double>(r);
  state.counters["raise_us"] = averageMicroseconds(raising / hands);
  state.counters["grant_us"] = averageMicroseconds(granting / hands);
  state.counters["release_us"] = averageMicroseconds(releasing / hands);
  // The pixels a release's frame draws: its rows move up, so most of the table's area.
  state.counters["release_damaged_px"] =
      benchmark::Counter(releasePixels / hands, benchmark::Counter::kAvgIterations);
  state.counters["panel_rows"] = phone.view->kivReqPopOver && phone.view->kivReqPopOver->listView
                                     ? phone.view->kivReqPopOver->listView->numberOfRows(0)
                                     : -1;
}
BENCHMARK(BM_FloorRequests)->Arg(100)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// --- Taps and events on the call screen of a large lecture ---

// A moderator in a lecture room of n (range(0)) with `hands` raised hands: each case below is
// one tap or SDK event (range(1) names it) and the frames it animates, at 60 Hz until the
// screen settles (1.5 s). event_us is the tap or the event with its frame; frame_us the mean of
// the frames after it and worst_frame_us the longest of them (each is main-thread time, drawing
// at scale 3 included; event_draw_us is the renderer's part of event_us). Between iterations the state goes back untimed (the panel closed, the
// switch answered off, the indicator stopped), so every iteration times the same change.
enum class CallCase : int {
  menuTap,          // the top bar's menu button: the menu grows in
  muteRoom,         // the menu open, its mute switch tapped, the SDK's "muted" answer
  recording,        // the SDK's recording on: the indicator appears and blinks
  layoutSwitch,     // the menu open, its layout switch tapped
  requestListTap,   // the top bar's request-list button with every hand listed
  audioPicker,      // the bottom bar's audio-device button: the picker grows in
  toast,            // the host muted everyone: a toast comes and goes
  rotation,         // portrait to landscape or back with the request panel open
  ownMic,           // the bottom bar's microphone button and the SDK's answer
  ownCamera,        // the camera button and its answer
  activeTalkers,    // the SDK's list of active talkers
};

const char* callCaseName(CallCase c) {
  static const char* const names[] = {"menu tap",        "mute room",    "recording on/off", "layout switch",
                                      "request-list tap", "audio picker", "toast",            "rotation, request panel open",
                                      "own microphone",  "own camera",   "active talkers"};
  return names[static_cast<int>(c)];
}

struct LecturePhone : Phone {
  LecturePhone(long n, long hands) : Phone("lecture", n) {
    for (long i = 0; i < hands; ++i)
      room().didFloorRequestReceived(payload::floorEvent(numbered("p", 1 + i % (n - 1)), nameFor(i)));
    settle();
  }
  std::shared_ptr<kiv::KivMenuTableViewCell> menuRow(kiv::MenuOptions tag) {
    if (!view->kivMenuView || !view->kivMenuView->listView) return nullptr;
    for (const auto& cell : view->kivMenuView->listView->visibleCells()) {
      auto row = std::dynamic_pointer_cast<kiv::KivMenuTableViewCell>(cell);
      if (row && row->menuData() && row->menuData()->optionTag == tag) return row;
    }
    return nullptr;
  }
  void openMenu() {
    ui::testing::tapView(topButton(kiv::TopOptions::menu));
    settle();
  }
};

void BM_CallScreenEvents(benchmark::State& state) {
  const long n = state.range(0);
  const auto kind = static_cast<CallCase>(state.range(1));
  constexpr long kHands = 1000;
  LecturePhone phone(n, kind == CallCase::requestListTap ? n - 1 : kHands);
  const kiv::KivPayload recordOn = payload::first({{"recording", true}}), recordOff = recordOn;
  const kiv::KivPayload muted = payload::hardMuteAnswer(0);
  const kiv::KivPayload hostMuted = payload::first({{"msg", "muted"}});
  const kiv::KivPayload audioOff = payload::ownMedia("Audio Off"), audioOn = payload::ownMedia("Audio On");
  const kiv::KivPayload videoOff = payload::ownMedia("Video Off"), videoOn = payload::ownMedia("Video On");
  json talkers = json::array();
  for (long i = 1; i <= 12; ++i) talkers.push_back(json{{"clientId", numbered("p", i)}, {"name", nameFor(i)}});
  const kiv::KivPayload talkerList = json::array({json{{"activeList", talkers}}});
  if (kind == CallCase::muteRoom || kind == CallCase::layoutSwitch) phone.openMenu();
  if (kind == CallCase::rotation) {
    ui::testing::tapView(phone.topButton(kiv::TopOptions::requestList));
    phone.settle();
    ui::Device::current().beginGeneratingDeviceOrientationNotifications();
  }
  bool on = false;
  // The worst frame of the first round (the first opening in the call: its rows are built, and
  // images and texts the process has not drawn yet are loaded and laid out), and of the rounds
  // after it.
  double event = 0, eventDraw = 0, frames = 0, worst = 0, firstWorst = 0;
  long frameCount = 0, rounds = 0;
  for (auto _ : state) {
    on = !on;
    timed(event, eventDraw, [&] {
      switch (kind) {
        case CallCase::menuTap: ui::testing::tapView(phone.topButton(kiv::TopOptions::menu)); break;
        case CallCase::muteRoom:
          ui::testing::tapView(phone.menuRow(kiv::MenuOptions::muteRoom)->menuSwitch);
          phone.frame();
          if (on) phone.room().didhardMute(muted); else phone.room().didhardUnMute(muted);
          break;
        case CallCase::recording:
          if (on) phone.room().roomRecordOn(recordOn); else phone.room().roomRecordOff(recordOff);
          break;
        case CallCase::layoutSwitch: ui::testing::tapView(phone.menuRow(kiv::MenuOptions::switchAT)->menuSwitch); break;
        case CallCase::requestListTap: ui::testing::tapView(phone.topButton(kiv::TopOptions::requestList)); break;
        case CallCase::audioPicker: ui::testing::tapView(phone.bottomButton(kiv::BottomOptions::audioSwitch)); break;
        case CallCase::toast: phone.room().didHardMuteReceived(hostMuted); break;
        case CallCase::rotation: phone.window->rotate(on); break;
        case CallCase::ownMic:
          ui::testing::tapView(phone.bottomButton(kiv::BottomOptions::audio));
          phone.frame();
          phone.room().didAudioEvents(on ? audioOff : audioOn);
          break;
        case CallCase::ownCamera:
          ui::testing::tapView(phone.bottomButton(kiv::BottomOptions::video));
          phone.frame();
          phone.room().didVideoEvents(on ? videoOff : videoOn);
          break;
        case CallCase::activeTalkers: phone.room().roomDidActiveTalkerList(phone.sdk->room(), talkerList); break;
      }
      phone.frame();
    });
    for (int f = 0; f < 90; ++f) {
      double spent = 0;
      timed(spent, [&] {
        runFor(1.0 / 60);
        phone.frame();
      });
      frames += spent;
      (rounds == 0 ? firstWorst : worst) = std::max(rounds == 0 ? firstWorst : worst, spent);
      ++frameCount;
    }
    ++rounds;
    state.PauseTiming();
    switch (kind) {
      case CallCase::menuTap: phone.view->hideMenuView(); break;
      case CallCase::requestListTap: phone.view->closeRequestPopOver(); break;
      case CallCase::audioPicker: phone.view->removeAudioPOPover(); break;
      default: break;
    }
    phone.settle();
    state.ResumeTiming();
  }
  if (kind == CallCase::rotation) ui::Device::current().endGeneratingDeviceOrientationNotifications();
  state.counters["event_us"] = averageMicroseconds(event);
  state.counters["event_draw_us"] = averageMicroseconds(eventDraw);
  state.counters["frame_us"] = benchmark::Counter(frameCount ? frames / static_cast<double>(frameCount) * 1e6 : 0);
  state.counters["worst_frame_us"] = benchmark::Counter(worst * 1e6);
  state.counters["first_worst_frame_us"] = benchmark::Counter(firstWorst * 1e6);
  state.SetLabel(callCaseName(kind));
}
BENCHMARK(BM_CallScreenEvents)
    ->ArgsProduct({{50000}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}})
    ->Args({100, static_cast<long>(CallCase::requestListTap)})  // the same tap in a small room
    ->ArgNames({"n", "case"})
    ->Unit(benchmark::kMicrosecond);

// The request panel open over n - 1 raised hands (n = range(0)): answers about the hand at the
// end of the list, which the panel finds by the id hashes its chunks keep. A grant of the last
// hand (already granted after the first iteration: found, its row reloaded) and a denial of a
// client with no hand (found nowhere), each with its frame.
void BM_RequestPanelLookup(benchmark::State& state) {
  const long n = state.range(0);
  LecturePhone phone(n, n - 1);
  ui::testing::tapView(phone.topButton(kiv::TopOptions::requestList));
  phone.settle();
  const std::string last = numbered("p", 1 + (n - 2) % (n - 1));
  const kiv::KivPayload grant = payload::floorEvent(last), deny = payload::floorEvent("nobody");
  double granting = 0, denying = 0;
  for (auto _ : state) {
    timed(granting, [&] {
      phone.room().didGrantedFloorRequest(grant);
      phone.frame();
    });
    timed(denying, [&] {
      phone.room().didDeniedFloorRequest(deny);
      phone.frame();
    });
    state.PauseTiming();
    phone.settle();
    state.ResumeTiming();
  }
  state.counters["grant_last_us"] = averageMicroseconds(granting);
  state.counters["deny_unknown_us"] = averageMicroseconds(denying);
  state.counters["panel_rows"] = phone.view->kivReqPopOver && phone.view->kivReqPopOver->listView
                                     ? phone.view->kivReqPopOver->listView->numberOfRows(0)
                                     : -1;
}
BENCHMARK(BM_RequestPanelLookup)->Arg(100)->Arg(50000)->Unit(benchmark::kMicrosecond);

// --- Chat ---

// Storing m received group messages with the chat closed (each raises the badge); the bytes per
// message that stay, apart from the message texts.
void BM_StoreMessages(benchmark::State& state) {
  const long m = state.range(0);
  Phone phone("group", 100);
  std::vector<kiv::KivPayload> messages;
  for (long i = 0; i < m; ++i) messages.push_back(groupMessage(i));
  double bytes = 0, textBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    KivSetting::shared().cleanChatHistory();
    state.ResumeTiming();
    kivbench::AllocationScope allocations;
    for (const auto& e : messages) phone.room().roomDidMessageReceived(phone.sdk->room(), e);
    phone.frame();
    state.PauseTiming();
    bytes = allocations.bytes();
    textBytes = 0;
    for (const auto& c : KivSetting::shared().getChat(kiv::KivChatKey::group()))
      if (c->message && c->message->capacity() > 15) textBytes += static_cast<double>(c->message->capacity() + 1);
    state.ResumeTiming();
  }
  state.counters["per_event"] = perEvent(static_cast<double>(m));
  state.counters["B_per_message"] = bytes / static_cast<double>(m);
  state.counters["B_beyond_text"] = (bytes - textBytes) / static_cast<double>(m);
}
BENCHMARK(BM_StoreMessages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

struct ChatPhone : Phone {
  explicit ChatPhone(long messages) : Phone("group", 100) {
    for (long i = 0; i < messages; ++i) room().roomDidMessageReceived(sdk->room(), groupMessage(i));
    settle();
  }
  std::shared_ptr<ui::TableView> table() { return view->kivChatView ? view->kivChatView->listView : nullptr; }
};

// A finger on the group-chat button with m messages stored: the panel, its layout step, the
// slide, the stored list and the first screen of rows (text measured afresh each time).
void BM_OpenChat(benchmark::State& state) {
  const long m = state.range(0);
  ChatPhone phone(m);
  auto button = phone.bottomButton(kiv::BottomOptions::groupChat);
  size_t measured = 0;
  double rowsTextsLaidOut = 0, rowsTextsFound = 0, rowsLayout = 0;
  double touch = 0, layout = 0, rows = 0;
  double touchDraw = 0, layoutDraw = 0, rowsDraw = 0;
  const ui::TextLayout::Stats textBefore = ui::TextLayout::stats();
  for (auto _ : state) {
    state.PauseTiming();
    ui::TextLayout::clearCache();
    state.ResumeTiming();
    timed(touch, touchDraw, [&] {
      ui::testing::tapView(button);
      phone.frame();
    });
    timed(layout, layoutDraw, [&] {
      runFor(0.1);
      phone.frame();
    });
    const auto textsBefore = ui::TextLayout::stats();
    const double layoutBefore = Phone::layoutSeconds;
    timed(rows, rowsDraw, [&] {
      runFor(1.0);  // the slide ends: the stored list and its rows
      phone.frame();
    });
    state.PauseTiming();
    rowsLayout += Phone::layoutSeconds - layoutBefore;
    const auto textsAfter = ui::TextLayout::stats();
    rowsTextsLaidOut += static_cast<double>(textsAfter.misses - textsBefore.misses);
    rowsTextsFound += static_cast<double>(textsAfter.hits - textsBefore.hits);
    measured = phone.table()->heightQueryCount();
    phone.view->closeChatView();
    phone.settle();
    state.ResumeTiming();
  }
  state.counters["rows_measured"] = static_cast<double>(measured);
  // Texts the rows frame laid out (the cache was emptied before the tap) and found laid out.
  state.counters["rows_texts_laid_out"] = benchmark::Counter(rowsTextsLaidOut, benchmark::Counter::kAvgIterations);
  state.counters["rows_texts_found"] = benchmark::Counter(rowsTextsFound, benchmark::Counter::kAvgIterations);
  state.counters["touch_us"] = averageMicroseconds(touch);
  state.counters["layout_frame_us"] = averageMicroseconds(layout);
  state.counters["rows_frame_us"] = averageMicroseconds(rows);
  state.counters["touch_draw_us"] = averageMicroseconds(touchDraw);
  state.counters["layout_draw_us"] = averageMicroseconds(layoutDraw);
  state.counters["rows_draw_us"] = averageMicroseconds(rowsDraw);
  // The rows frame's layout pass; the rest of it, beside the drawing, is the opening's last step
  // (the stored list handed to the table, the badge).
  state.counters["rows_layout_us"] = averageMicroseconds(rowsLayout);
  textCounters(state, textBefore);
}
BENCHMARK(BM_OpenChat)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// One group message received into the open chat of m messages: filed, appended, scrolled to.
// The conversation keeps its size: after every kBatch messages (outside the timing) the chat is
// closed, the messages received are taken out of the store and the chat is opened again, so it
// holds m to m + kBatch messages throughout. The counters split the time by the two frames (the
// event's, and the one 0.35 s later) and give, per frame, the pixels drawn and moved and the
// views drawn.
void BM_ReceiveIntoOpenChat(benchmark::State& state) {
  constexpr long kBatch = 32;
  const long m = state.range(0);
  ChatPhone phone(m);
  phone.openGroupChat();
  long i = m, received = 0, most = 0;
  // Per frame (0: the event's, 1: the one that ends the slide): the time, the renderer's part
  // of it, and what the renderer did.
  double spent[2] = {0, 0}, drawn[2] = {0, 0}, damaged[2] = {0, 0}, moved[2] = {0, 0}, views[2] = {0, 0};
  const auto note = [&](int f) {
    const auto& last = phone.renderer.lastFrame();
    damaged[f] += static_cast<double>(last.damagedPixels);
    moved[f] += static_cast<double>(last.moved.width) * last.moved.height;
    views[f] += last.viewsDrawn;
  };
  for (auto _ : state) {
    state.PauseTiming();
    if (received == kBatch) {
      phone.view->closeChatView();
      phone.settle();
      auto& stored = KivSetting::shared().chatDatas[kiv::KivChatKey::group()];
      stored.resize(static_cast<size_t>(m));
      phone.openGroupChat();
      received = 0;
    }
    const kiv::KivPayload e = groupMessage(i++);
    state.ResumeTiming();
    timed(spent[0], drawn[0], [&] {
      phone.room().roomDidMessageReceived(phone.sdk->room(), e);
      phone.frame();
    });
    note(0);
    timed(spent[1], drawn[1], [&] {
      runFor(0.35);  // the row's slide and the scroll end
      phone.frame();
    });
    ++received;
    state.PauseTiming();
    note(1);
    most = std::max<long>(most, phone.table()->numberOfRows(0));
    state.ResumeTiming();
  }
  state.counters["rows_most"] = static_cast<double>(most);
  const char* names[2] = {"event_", "end_"};
  for (int f = 0; f < 2; ++f) {
    const std::string name = names[f];
    state.counters[name + "frame_us"] = averageMicroseconds(spent[f]);
    state.counters[name + "draw_us"] = averageMicroseconds(drawn[f]);
    state.counters[name + "damaged_px"] = benchmark::Counter(damaged[f], benchmark::Counter::kAvgIterations);
    state.counters[name + "moved_px"] = benchmark::Counter(moved[f], benchmark::Counter::kAvgIterations);
    state.counters[name + "views_drawn"] = benchmark::Counter(views[f], benchmark::Counter::kAvgIterations);
  }
}
BENCHMARK(BM_ReceiveIntoOpenChat)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// A scripted fling over the whole conversation at 120 Hz: repeated flicks at 20 000 points a
// second, each slowing down at the platform's normal deceleration (0.998 per millisecond) until
// it falls under 100 points a second, until the far end is reached. Per frame: the new offset
// and the layout pass (cells reused, rows coming into view measured). Hitch time is the time by
// which frames overran their 8.33 ms, per second of scrolling.
void BM_ChatFling(benchmark::State& state) {
  const long m = state.range(0);
  ChatPhone phone(m);
  phone.openGroupChat();
  auto table = phone.table();
  constexpr double kFrame = 1.0 / 120;
  // Per direction (the iterations alternate: up from the newest message, then down again).
  double hitchPerSecond[2] = {0, 0}, worstFrame[2] = {0, 0}, frames[2] = {0, 0}, meanFrame[2] = {0, 0};
  bool up = true;
  for (auto _ : state) {
    state.PauseTiming();
    ui::TextLayout::clearCache();
    state.ResumeTiming();
    double hitch = 0, worst = 0, total = 0;
    long count = 0;
    bool done = false;
    while (!done) {
      double v = 20000;
      while (v > 100 && !done) {
        const auto start = std::chrono::steady_clock::now();
        const ui::Point at = table->contentOffset();
        const double step = v * kFrame;
        const double top = -table->contentInset().top;
        const double bottom = std::max(top, table->contentSize().height + table->contentInset().bottom -
                                                table->bounds().height());
        double y = up ? at.y - step : at.y + step;
        if (y <= top || y >= bottom) {
          y = std::clamp(y, top, bottom);
          done = true;
        }
        table->setContentOffset({at.x, y}, false);
        phone.frame();
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        hitch += std::max(0.0, spent - kFrame);
        worst = std::max(worst, spent);
        total += spent;
        ++count;
        v *= std::pow(0.998, kFrame * 1000);
      }
    }
    const int d = up ? 0 : 1;
    frames[d] = static_cast<double>(count);
    hitchPerSecond[d] = hitch / (frames[d] * kFrame);
    worstFrame[d] = worst;
    meanFrame[d] = total / frames[d];
    up = !up;
  }
  for (int d = 0; d < 2; ++d) {
    const std::string way = d == 0 ? "up_" : "down_";
    state.counters[way + "frames"] = frames[d];
    state.counters[way + "hitch_ms_per_s"] = hitchPerSecond[d] * 1000;
    state.counters[way + "worst_frame_ms"] = worstFrame[d] * 1000;
    state.counters[way + "mean_frame_us"] = meanFrame[d] * 1e6;
  }
  state.counters["rows_measured"] = static_cast<double>(table->heightQueryCount());
}
BENCHMARK(BM_ChatFling)->Arg(1000)->Arg(10000)->Iterations(4)->Unit(benchmark::kMillisecond);

// --- The whole screen ---

// The busiest call screen: a moderator in a lecture room of n with the bars, the preview, a
// raised hand on the badge and the participant panel open.
struct BusyPhone : Phone {
  explicit BusyPhone(long n) : Phone("lecture", n) {
    room().didFloorRequestReceived(payload::floorEvent("p1", nameFor(1)));
    openParticipantPanel();
  }
};

// Portrait to landscape or back: the window's new size, the orientation notification, the
// call view's layout of the bars, the preview and the open panel. The counters split the
// rotation's frame (turn_*) from the frame 0.1 s later, after the room's adjustLayout (after_*);
// *_draw_us is the renderer's part of each.
void BM_Rotation(benchmark::State& state) {
  BusyPhone phone(state.range(0));
  ui::Device::current().beginGeneratingDeviceOrientationNotifications();
  bool landscape = false;
  double turn = 0, turnDraw = 0, after = 0, afterDraw = 0;
  for (auto _ : state) {
    landscape = !landscape;
    timed(turn, turnDraw, [&] {
      phone.window->rotate(landscape);
      phone.frame();
    });
    timed(after, afterDraw, [&] {
      runFor(0.1);
      phone.frame();
    });
  }
  ui::Device::current().endGeneratingDeviceOrientationNotifications();
  state.counters["turn_us"] = averageMicroseconds(turn);
  state.counters["turn_draw_us"] = averageMicroseconds(turnDraw);
  state.counters["after_us"] = averageMicroseconds(after);
  state.counters["after_draw_us"] = averageMicroseconds(afterDraw);
}
BENCHMARK(BM_Rotation)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Frames of that screen at scale 3 (1170 x 2532 pixels). Kinds:
//  0  the frame after a change: a remote mute update of a participant whose row shows in the
//     open panel, its layout and the drawing of what changed;
//  1  the first frame with nothing cached: a new renderer, no text layouts, no resampled images
//     (and, when it is the process's first frame, no fonts or glyphs: process_first_ms);
//  2  the whole screen redrawn with everything cached (the ratio's reference).
// The counter whole_cached_ms is a whole cached redraw timed in the same run, for the ratio.
double wholeFrameSeconds(BusyPhone& phone) {
  constexpr int kRuns = 5;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < kRuns; ++k) {
    auto surface = ui::render::renderToSurface(*phone.window, Phone::screen());
    benchmark::DoNotOptimize(surface.get());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
}

void BM_RenderBusiestScreen(benchmark::State& state) {
  const long kind = state.range(1);
  Phone::drawing = kind != 1;
  BusyPhone phone(state.range(0));
  Phone::drawing = true;
  // Participant 7 is a moderator: the second row of the panel, on screen at every room size.
  const kiv::KivPayload mute = payload::muteEvent(person(7, true)), unmute = payload::muteEvent(person(7, false));
  bool muted = false;
  double damaged = 0;
  static double firstSeconds = -1;  // the process's first frame, once this benchmark drew it
  for (auto _ : state) {
    if (kind == 0) {
      muted = !muted;
      if (muted) {
        phone.stream().streamDidRemoteStreamAudioMute(phone.sdk->stream(), mute);
      } else {
        phone.stream().streamDidRemoteStreamAudioUnMute(phone.sdk->stream(), unmute);
      }
      phone.frame();
      damaged += static_cast<double>(phone.renderer.lastFrame().damagedPixels);
      state.PauseTiming();
      phone.settle(0.5);  // the reloaded row's fade ends
      state.ResumeTiming();
    } else if (kind == 1) {
      state.PauseTiming();
      ui::TextLayout::clearCache();
      ui::ResampledImages::shared().clear();
      ui::render::FrameRenderer fresh;
      state.ResumeTiming();
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(fresh.render(*phone.window, Phone::screen()).get());
      if (Phone::framesDrawn++ == 0) firstSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.PauseTiming();  // the renderer's image is freed outside the timing
    } else {
      auto surface = ui::render::renderToSurface(*phone.window, Phone::screen());
      benchmark::DoNotOptimize(surface.get());
    }
    if (kind == 1) state.ResumeTiming();
  }
  state.counters["whole_cached_ms"] = wholeFrameSeconds(phone) * 1000;
  if (kind == 0) {
    state.counters["damaged_pixels"] = damaged / static_cast<double>(state.iterations());
  }
  // The process's very first frame (fonts and glyphs not yet loaded), when this run drew it.
  if (kind == 1 && firstSeconds >= 0) state.counters["process_first_ms"] = firstSeconds * 1000;
  if (const char* out = std::getenv("KIV_BENCH_FRAME"); out && *out && kind == 0) {
    ui::render::writePng(phone.renderer.render(*phone.window, Phone::screen()), out);
  }
}
BENCHMARK(BM_RenderBusiestScreen)
    ->ArgsProduct({{100, 10000}, {0, 1, 2}})
    ->ArgNames({"n", "kind"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
