// Chat costs on a 390 x 844 phone: storing a conversation of 10 000 messages, opening the group
// chat over it (the panel, its layout step, the stored list and the first screen of rows), and
// receiving one more message into it while it is open (store, append, scroll, layout, and the
// drawing of what changed at scale 3, the pixels kept from frame to frame). The call
// view runs without an SDK backend, so nothing but the kit's own work is measured; the main
// queue's clock is virtual, so the 1 s opening slide costs no wall time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/chat/KivChatViewListView.h"
#include "kit/chat/KivSenderMessageTableViewCell.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/settings/KivChatModel.h"
#include "kit/settings/KivSetting.h"
#include "tests/support/SharedState.h"
#include "ui/controls/TextLayout.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/Window.h"
#include "ui/layout/LayoutEngine.h"
#include "ui/render/FrameRenderer.h"
#include "ui/render/Renderer.h"

namespace {

using namespace kiv;

constexpr int kConversation = 10000;

std::string textFor(int i) {
  static const std::string words = "the quick brown fox jumps over the lazy dog while the call goes on and on ";
  const size_t length = 5 + static_cast<size_t>(i * 37 % 160);
  std::string text;
  while (text.size() < length) text += words;
  text.resize(length);
  return text + " #" + std::to_string(i);  // every text differs: no help from the layout cache
}

std::shared_ptr<KivChatModel> recordFor(int i) {
  auto record = KivChatModel::create();
  record->message = textFor(i);
  record->senderName = i % 2 ? "M E" : "Ada Lovelace";
  record->senderID = i % 2 ? std::nullopt : std::optional<std::string>("a");
  record->messageType = i % 2 ? MessageType::send : MessageType::receive;
  record->date = std::chrono::system_clock::now();
  return record;
}

void storeConversation() {
  for (int i = 0; i < kConversation; ++i) KivSetting::shared().saveGroupChatData(recordFor(i));
}

struct CallScreen {
  std::shared_ptr<ui::Window> window = ui::Window::create({390, 844}, {47, 0, 34, 0});
  std::shared_ptr<KivVideoViewClass> view;
  ui::render::FrameRenderer renderer;

  CallScreen() {
    view = KivVideoViewClass::create("bench-token", nullptr);
    window->addSubview(view);
    view->setFrame(window->bounds());
    ui::MainQueue::main().runFor(0.1);
    frame();
  }
  void openGroupChat() {
    view->openGroupChat();
    ui::MainQueue::main().runFor(1.0);
    frame();
  }
  // A frame: the layout pass and the drawing of what changed.
  void frame() {
    window->layoutIfNeeded();
    benchmark::DoNotOptimize(renderer.render(*window, {.scale = 3, .background = ui::Color::black()}).get());
    damagedPixels += renderer.lastFrame().damagedPixels;
    viewsDrawn += renderer.lastFrame().viewsDrawn;
  }
  long damagedPixels = 0, viewsDrawn = 0;
};

void BM_StoreConversation10000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    kiv::testing::resetSharedState();
    state.ResumeTiming();
    storeConversation();
    benchmark::DoNotOptimize(KivSetting::shared().getChat(kiv::KivChatKey::group()).size());
  }
  state.SetItemsProcessed(state.iterations() * kConversation);
  kiv::testing::resetSharedState();
}
BENCHMARK(BM_StoreConversation10000)->Unit(benchmark::kMillisecond);

void BM_OpenConversation10000(benchmark::State& state) {
  kiv::testing::resetSharedState();
  storeConversation();
  size_t heights = 0, cells = 0;
  std::optional<CallScreen> screen;
  for (auto _ : state) {
    state.PauseTiming();
    screen.reset();  // the last opening's screen goes outside the timing
    ui::TextLayout::clearCache();  // every opening measures its rows afresh
    screen.emplace();
    state.ResumeTiming();
    screen->openGroupChat();
    const auto& table = screen->view->kivChatView->listView;
    benchmark::DoNotOptimize(table->visibleCells().size());
    heights = table->heightQueryCount();
    cells = table->createdCellCount();
  }
  screen.reset();
  state.counters["rowHeightsMeasured"] = static_cast<double>(heights);
  state.counters["cellsCreated"] = static_cast<double>(cells);
  kiv::testing::resetSharedState();
}
BENCHMARK(BM_OpenConversation10000)->Unit(benchmark::kMillisecond);

// The conversation keeps its size: after every kBatch messages (outside the timing) the chat is
// closed, the messages received are taken out of the store and the chat is opened again, so it
// holds kConversation to kConversation + kBatch messages throughout.
void BM_ReceiveIntoOpenConversation10000(benchmark::State& state) {
  constexpr int kBatch = 32;
  kiv::testing::resetSharedState();
  storeConversation();
  CallScreen screen;
  screen.openGroupChat();
  auto table = screen.view->kivChatView->listView;
  size_t heightsBefore = table->heightQueryCount(), heights = 0;
  int i = kConversation, received = 0, most = 0;
  long damaged = 0, drawn = 0;  // by the timed frames
  for (auto _ : state) {
    if (received == kBatch) {
      state.PauseTiming();
      heights += table->heightQueryCount() - heightsBefore;
      screen.view->closeChatView();
      ui::MainQueue::main().runFor(1.0);
      KivSetting::shared().chatDatas[kiv::KivChatKey::group()].resize(kConversation);
      screen.openGroupChat();
      table = screen.view->kivChatView->listView;
      heightsBefore = table->heightQueryCount();
      received = 0;
      state.ResumeTiming();
    }
    const nlohmann::json payload = nlohmann::json::array(
        {{{"sender", "Ada Lovelace"}, {"message", textFor(i++)}, {"senderId", "a"}, {"broadcast", true}}});
    screen.view->roomDidMessageReceived(nullptr, payload);
    ui::MainQueue::main().runFor(0.35);  // the row's slide and the scroll finish
    const long damagedBefore = screen.damagedPixels, drawnBefore = screen.viewsDrawn;
    screen.frame();
    damaged += screen.damagedPixels - damagedBefore;
    drawn += screen.viewsDrawn - drawnBefore;
    benchmark::DoNotOptimize(table->visibleCells().size());
    ++received;
    most = std::max(most, table->numberOfRows(0));
  }
  heights += table->heightQueryCount() - heightsBefore;
  state.counters["rowHeightsMeasuredPerMessage"] =
      benchmark::Counter(static_cast<double>(heights), benchmark::Counter::kAvgIterations);
  state.counters["rows_most"] = static_cast<double>(most);
  state.counters["damaged_pixels"] = benchmark::Counter(static_cast<double>(damaged), benchmark::Counter::kAvgIterations);
  state.counters["views_drawn"] = benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kAvgIterations);
  screen.view.reset();
  kiv::testing::resetSharedState();
}
BENCHMARK(BM_ReceiveIntoOpenConversation10000)->Unit(benchmark::kMicrosecond);

// One message in its row, from nothing: the panel's height rule, the row's configuration and
// layout, and drawing the screen it is on (a 390 x 844 screen that the row fills from
// its top, at scale 2; the layout cache is emptied first, so nothing is reused).
// Kinds: 0 one unbroken run ("WWW..."), 1 words, 2 accented letters (two code points each), 3 a
// base letter with nothing but combining marks after it. The last argument: 0 lays the row out
// only, 1 also draws it. The budget is 4 ms per row laid out and drawn, whatever the message
// holds, up to 1 MB.
std::string hostileText(int kind, size_t bytes) {
  std::string text;
  text.reserve(bytes + 8);
  switch (kind) {
    case 0: text.assign(bytes, 'W'); break;
    case 1: while (text.size() < bytes) text += "lorem ipsum dolor "; break;
    case 2: while (text.size() < bytes) text += "e\xCC\x81"; break;
    default: text = "a"; while (text.size() < bytes) text += "\xCC\x81"; break;
  }
  return text;
}

void BM_OneMessageRow(benchmark::State& state) {
  kiv::testing::resetSharedState();
  auto record = KivChatModel::create();
  record->message = hostileText(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
  record->senderName = "Ada Lovelace";
  record->messageType = MessageType::receive;
  record->date = std::chrono::system_clock::now();
  constexpr double kRowWidth = 390;
  auto screen = ui::View::create();
  screen->setFrame({0, 0, kRowWidth, 844});
  screen->setClipsToBounds(true);
  const size_t missesBefore = ui::TextLayout::stats().misses;
  for (auto _ : state) {
    ui::TextLayout::clearCache();
    auto cell = KivSenderMessageTableViewCell::create(ui::CellStyle::default_, "cellId");
    cell->setFrame({0, 0, kRowWidth, KivChatViewListView::rowHeight(*record, kRowWidth)});
    cell->setChatSendData(record);
    screen->addSubview(cell);
    cell->layoutIfNeeded();
    if (state.range(2)) {
      auto surface = ui::render::renderToSurface(*screen, {.scale = 2});
      benchmark::DoNotOptimize(surface.pixel(0, 0));
    }
    cell->removeFromSuperview();
  }
  state.counters["layoutsPerRow"] = benchmark::Counter(
      static_cast<double>(ui::TextLayout::stats().misses - missesBefore), benchmark::Counter::kAvgIterations);
  state.SetLabel(std::to_string(record->message->size()) + " bytes");
  kiv::testing::resetSharedState();
}
BENCHMARK(BM_OneMessageRow)
    ->ArgsProduct({{0, 1, 2, 3}, {20, 2000, 8000, 32000, 1 << 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
