/*
 * Turns input bytes into text chunks and JSON, and sets up one call that an input can drive. The
 * constructor resets the shared state, installs the SDK and makes the window; createView then puts
 * a call view on it, and connect plays the server through the room delegate the SDK holds. Both
 * end by running the main queue briefly, so queued work is done before the next step.
 */
#include "fuzz/FuzzCall.h"

#include <utility>
#include <vector>

#include "kit/chat/KivChatViewListView.h"
#include "kit/roster/KivParticipantListView.h"
#include "kit/settings/KivSetting.h"
#include "tests/support/Payloads.h"
#include "tests/support/SharedState.h"
#include "ui/core/Device.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/layout/LayoutEngine.h"

namespace kiv::fuzzing {

using nlohmann::json;

// The chunk leaves the separator out: "ab|cd" read with '|' gives "ab", then "cd", then empty
// chunks. An empty chunk can therefore mean two separators in a row or the end of the input. The
// view points into the input and is valid only as long as that buffer.
std::string_view ByteReader::until(uint8_t separator) {
  const size_t start = pos_;
  while (pos_ < size_ && data_[pos_] != separator) ++pos_;
  std::string_view chunk(reinterpret_cast<const char*>(data_) + start, pos_ - start);
  if (pos_ < size_) ++pos_;
  return chunk;
}

std::string_view ByteReader::take(size_t n) {
  const size_t start = pos_;
  // Stops at the end: with 10 bytes and the position at 8, asking for 5 moves to 10 and returns 2
  // bytes.
  pos_ = std::min(size_, pos_ + n);
  return {reinterpret_cast<const char*>(data_) + start, pos_ - start};
}

json jsonFrom(std::string_view bytes) {
  // The last argument turns exceptions off, so a syntax error comes back as a discarded value. The
  // unfinished text {"a" thus ends up as a four-character string.
  json parsed = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!parsed.is_discarded()) return parsed;
  return json(std::string(bytes));
}

FuzzCall::FuzzCall() {
  testing::resetSharedState();
  sdk.install();
  window = ui::Window::create({390, 844}, {47, 0, 34, 0});
}

// The views and the window go before the reset, so whatever their teardown leaves in the shared
// state is cleared as well. The SDK is a member, destroyed after this body, so it still answers
// while the views are taken down.
FuzzCall::~FuzzCall() {
  releaseView();
  if (second) second->removeFromSuperview();
  second.reset();
  window.reset();
  testing::resetSharedState();
}

// With keepOthers the old view stays on the window, but the view pointer moves on to the new one.
void FuzzCall::createView(bool keepOthers) {
  if (!keepOthers) releaseView();
  view = KivVideoViewClass::create("room-token", host);
  window->addSubview(view);
  view->setFrame(window->bounds());
  view->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
  run(0.1);
}

void FuzzCall::releaseView() {
  if (!view) return;
  view->removeFromSuperview();
  view.reset();
}

json FuzzCall::metadata(bool lecture, bool withOwnRecord, bool withHands) {
  std::vector<json> users;
  if (withOwnRecord) users.push_back(testing::participant("me", "Me"));
  users.push_back(testing::participant("a", "Anna Lee"));
  users.push_back(testing::participant("b", "Bob", "moderator"));
  std::vector<json> approved;
  std::vector<json> raised;
  if (withHands) {
    approved.push_back(testing::hand("a", "Anna Lee"));
    raised.push_back(testing::hand("b", "Bob"));
  }
  return testing::connectMetadata(lecture ? "lecture" : "group", std::move(users), std::move(approved),
                                  std::move(raised));
}

void FuzzCall::connect(const json& metadata) {
  // The delegate is null before a join or once its owner is gone; the metadata is then dropped and
  // only the queue runs. The local shared_ptr keeps the delegate alive during the callback.
  if (auto delegate = sdk.roomDelegate()) delegate->roomDidConnect(sdk.room(), metadata);
  run(0.1);
}

void FuzzCall::open(Panel panel) {
  if (!view) return;
  switch (panel) {
    case Panel::participants: view->didTapUserList(); break;
    case Panel::groupChat: view->openGroupChat(); break;
    // "a" is Anna Lee in the records that metadata() builds.
    case Panel::privateChat: view->openPrivateChat("a"); break;
    case Panel::menu: view->didTapMenu(); break;
    case Panel::requests: view->didTapRequestList(nullptr); break;
    case Panel::audioDevices: view->didTapSwitchAudio(); break;
    case Panel::none:
    case Panel::count: break;
  }
}

void FuzzCall::close(Panel panel) {
  if (!view) return;
  switch (panel) {
    case Panel::participants:
      if (view->kivparticipantView) view->kivparticipantView->hideView();
      break;
    case Panel::groupChat:
    // Both chats are shown by the same view, so they close the same way.
    case Panel::privateChat:
      if (view->kivChatView) view->kivChatView->tapToNatigateBack();
      break;
    case Panel::menu: view->hideMenuView(); break;
    case Panel::requests: view->closeRequestPopOver(); break;
    case Panel::audioDevices: view->didCloseAudioMediaList(); break;
    case Panel::none:
    case Panel::count: break;
  }
}

void FuzzCall::run(double seconds) { ui::MainQueue::main().runFor(seconds); }

}  // namespace kiv::fuzzing
