// Fuzz target: what the host application does through the settings store, at any moment of a
// call: recolouring both bars, replacing their button lists (any tags, duplicate tags, the same
// button twice, empty lists), reading the chat history, writing the store's fields, all while
// connected or not, interleaved with a call's own life (create, connect, messages, taps on
// whatever buttons the bars show, disconnect, release).
//
// The input is a sequence of operations: one byte picks the operation, the bytes after it are
// its arguments. Checked after every operation: no stored chat record disappears except when the
// call ends (a disconnection, the end-call button, or the host clearing the history itself).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzCall.h"
#include "kit/chat/KivChatViewListView.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/chrome/KivTopOptionView.h"
#include "kit/settings/KivSetting.h"
#include "ui/controls/Button.h"
#include "ui/render/Renderer.h"
#include "ui/testing/Touch.h"

namespace kiv::fuzzing {
namespace {

using nlohmann::json;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "host operations: %s\n", what);
  std::abort();
}

ui::Color colorFrom(ByteReader& in) {
  auto channel = [&in] { return in.byte() / 255.0; };
  const double r = channel(), g = channel(), b = channel(), a = channel();
  return ui::Color::rgba(r, g, b, a);
}

// A host's button list: any tags (the kit's, 0, negative, huge), the same button more than once,
// a null entry now and then.
KivSetting::ButtonList buttonsFrom(ByteReader& in, KivSetting::ButtonList& made) {
  KivSetting::ButtonList list;
  const size_t n = in.pick(9);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t kind = in.byte();
    if (kind % 11 == 10) {
      list.push_back(nullptr);
    } else if (kind % 11 == 9 && !made.empty()) {
      list.push_back(made[in.pick(made.size())]);
    } else {
      auto button = ui::Button::create(ui::ButtonType::custom);
      const int8_t raw = static_cast<int8_t>(in.byte());
      long tag = raw;
      if (kind % 11 == 8) tag = raw * 1000003L;
      button->setTag(tag);
      if (kind & 0x80) button->setTitle("Host");
      made.push_back(button);
      list.push_back(button);
    }
  }
  return list;
}

std::vector<const KivChatModel*> storedRecords() {
  std::vector<const KivChatModel*> out;
  for (const auto& [key, records] : KivSetting::shared().allChatData()) {
    if (records.empty()) fail("the chat store holds an empty conversation");
    for (const auto& record : records) {
      if (!record) fail("the chat store holds a null record");
      out.push_back(record.get());
    }
  }
  return out;
}

std::shared_ptr<ui::Button> barButton(FuzzCall& call, ByteReader& in) {
  if (!call.view) return nullptr;
  const bool top = in.flag();
  const size_t index = in.byte();
  if (top) {
    if (!call.view->topOption || call.view->topOption->optionList.empty()) return nullptr;
    const auto& list = call.view->topOption->optionList;
    return list[index % list.size()];
  }
  if (!call.view->bottomView || call.view->bottomView->optionList.empty()) return nullptr;
  const auto& list = call.view->bottomView->optionList;
  return list[index % list.size()];
}

void step(FuzzCall& call, ByteReader& in, KivSetting::ButtonList& made) {
  auto& settings = KivSetting::shared();
  // The kit's own conversation markers are ids a participant may have too.
  const char* ids[] = {"a", "b", "me", "stranger", "", "groupchat", "non"};
  constexpr size_t kIds = std::size(ids);
  switch (in.pick(20)) {
    case 0: call.createView(); break;
    case 1: call.releaseView(); break;
    case 2: {
      const uint8_t how = in.byte();
      call.sdk.userRole = (how & 1) ? "moderator" : "participant";
      call.connect(FuzzCall::metadata(how & 2, !(how & 4), how & 8));
      break;
    }
    case 3:
      if (call.view) call.view->didRoomDisconnect(json::array());
      break;
    case 4:
      if (call.view) call.view->roomDidError(call.sdk.room(), json::array({"error"}));
      break;
    case 5: settings.updateTopOptionView(colorFrom(in)); break;
    case 6: settings.updateBottomOptionView(colorFrom(in)); break;
    case 7: settings.configureTopOptionList(buttonsFrom(in, made)); break;
    case 8: settings.configureBottomOptionList(buttonsFrom(in, made)); break;
    case 9: {
      // The host reads its history: every conversation it can name.
      for (const auto& [key, records] : settings.allChatData()) {
        if (settings.getChat(key).size() != records.size()) fail("getChat disagrees with allChatData");
      }
      (void)settings.getChat(KivChatKey::participant(ids[in.pick(kIds)]));
      break;
    }
    case 10: {
      if (!call.view) break;
      const bool broadcast = in.flag();
      // Mostly short; sometimes as long as the rest of the input (a message with no spaces).
      const size_t length = in.flag() ? in.pick(40) : in.pick(256) * 256;
      const std::string text(in.take(length));
      json message = {{"sender", "Anna Lee"}, {"message", text}, {"senderId", ids[in.pick(kIds)]}, {"broadcast", broadcast}};
      call.view->roomDidMessageReceived(call.sdk.room(), json::array({message}));
      break;
    }
    case 11:
      if (call.view) call.view->openGroupChat();
      break;
    case 12:
      if (call.view) call.view->openPrivateChat(ids[in.pick(kIds)]);
      break;
    case 13:
      if (call.view && call.view->kivChatView && call.view->kivChatView->textView) {
        const std::string text(in.take(in.pick(30)));
        call.view->kivChatView->textView->insertText(text.empty() ? "hi" : text);
        call.view->kivChatView->sendMessage();
      }
      break;
    case 14:
      if (call.view && call.view->kivChatView) call.view->kivChatView->tapToNatigateBack();
      break;
    case 15:
      if (auto button = barButton(call, in)) ui::testing::tapView(button);
      break;
    case 16: {
      // A tap anywhere on the screen, as a finger would land.
      const double x = in.byte() * 390.0 / 255.0;
      const double y = in.byte() * 844.0 / 255.0;
      ui::testing::tap(call.window, {x, y});
      break;
    }
    case 17: FuzzCall::run(in.byte() / 50.0); break;
    case 18: {
      // The host writes the store's fields directly, as it may.
      const uint8_t what = in.byte();
      if (what & 1) settings.isConnected = !settings.isConnected;
      if (what & 2) settings.roomMode = (what & 4) ? "group" : "lecture";
      if (what & 8) settings.isModerator = !settings.isModerator;
      if (what & 16) settings.topOptionList.clear();
      if (what & 32) settings.bottomOptionList.clear();
      break;
    }
    default: {
      // The screen and the user's fingers: rotation, a drag (a pan of the preview, a scroll of a
      // table), long typing in the chat, a frame drawn.
      const uint8_t what = in.byte();
      if (!call.view) break;
      switch (what % 4) {
        case 0: call.window->rotate(!call.window->isLandscape()); break;
        case 1: {
          auto point = [&in] { return ui::Point{in.byte() * 390.0 / 255.0, in.byte() * 844.0 / 255.0}; };
          const ui::Point from = point();
          const ui::Point to = point();
          call.window->layoutIfNeeded();
          ui::testing::drag(call.window, from, to, 2 + what % 12);
          break;
        }
        case 2:
          if (call.view->kivChatView && call.view->kivChatView->textView) {
            // Up to the rest of the input, one text: long unbroken runs included.
            const std::string text(in.take(in.pick(256) * 64));
            ui::testing::type(call.view->kivChatView->textView, text.empty() ? "hi" : text);
            call.view->kivChatView->sendMessage();
          }
          break;
        default: {
          call.window->layoutIfNeeded();
          auto surface = ui::render::renderToSurface(*call.window, {.scale = 1});
          (void)surface.pixel(0, 0);
          break;
        }
      }
      break;
    }
  }
}

}  // namespace
}  // namespace kiv::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv::fuzzing;
  ByteReader input(data, size);
  FuzzCall call;
  kiv::KivSetting::ButtonList made;
  call.createView();

  std::set<const kiv::KivChatModel*> kept;
  for (int steps = 0; steps < 64 && !input.empty(); ++steps) {
    const size_t disconnectsBefore = call.sdk.count("disconnect") + call.host->disconnects;
    const uint8_t peek = data[size - input.remaining()];
    step(call, input, made);
    FuzzCall::run(0.05);

    const auto now = storedRecords();
    const bool callEnded = call.sdk.count("disconnect") + call.host->disconnects != disconnectsBefore;
    // The bar's end-call button empties the history before it leaves; a host write of the store
    // (operation 18 clears nothing, but the host may call cleanChatHistory) is not made here.
    if (callEnded || now.empty()) {
      if (!callEnded && !kept.empty()) {
        // Emptied without the call ending: only a tap may have reached the end-call button
        // (which empties the history even without a room to leave).
        const size_t op = peek % 20;
        if (op != 15 && op != 16) {
          std::fprintf(stderr, "host operations: %zu chat record(s) lost by operation %zu\n", kept.size(), op);
          std::abort();
        }
      }
      kept.clear();
    }
    for (const auto* record : kept) {
      if (std::find(now.begin(), now.end(), record) == now.end()) {
        std::fprintf(stderr, "host operations: a stored chat record was lost by operation %u\n", peek % 20u);
        std::abort();
      }
    }
    kept.insert(now.begin(), now.end());
  }
  FuzzCall::run(3.0);
  if (call.view) {
    call.window->layoutIfNeeded();
    auto surface = ui::render::renderToSurface(*call.window, {.scale = 1});
    (void)surface.pixel(0, 0);
  }
  return 0;
}
