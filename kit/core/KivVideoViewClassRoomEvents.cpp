// Room and stream events: the connection that builds the call screen, errors, streams, the
// active-talker view, the local user's own mute events and the disconnection.
#include <algorithm>

#include "kit/chrome/KivBottomOptionView.h"
#include "kit/chrome/KivLoaderView.h"
#include "kit/chrome/KivToastView.h"
#include "kit/core/KivVideoStateDelegate.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivPayloadReader.h"
#include "kit/core/sdk/KivPlayerView.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/core/sdk/KivStream.h"
#include "kit/floor/KivrequestPopOverView.h"
#include "kit/menu/KivMenuView.h"
#include "kit/roster/KivParticipantListView.h"
#include "kit/settings/KivMenuOptionObject.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "kit/settings/KivRequestModel.h"
#include "kit/settings/KivSetting.h"
#include "ui/core/Device.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"

namespace kiv {

using nlohmann::json;

namespace {

// metadata["room"]["settings"]["mode"] when every step is there and the mode is a text.
std::optional<std::string> roomModeOf(const json* metadata) {
  const char* where = "roomDidConnect";
  const json* room = metadata ? payload::dictionary(*metadata, "room", where) : nullptr;
  const json* settings = room ? payload::dictionary(*room, "settings", where) : nullptr;
  return settings ? payload::text(*settings, "mode", where) : std::nullopt;
}

// The "msg" text of an own-media payload (a dictionary).
std::optional<std::string> messageOf(const KivPayload& data, const char* where) {
  const json* event = payload::entered(data, where);
  return event ? payload::text(*event, "msg", where) : std::nullopt;
}

// What the host is handed of an error or disconnection payload: the payload, or none when it is
// nested beyond what the kit accepts (a host that prints it would overflow its stack).
const KivPayload& forHost(const KivPayload& data, const char* where) {
  static const KivPayload none;
  return !data || payload::entered(data, where) ? data : none;
}

}  // namespace

void KivVideoViewClass::roomDidConnect(const std::shared_ptr<KivRoom>& connectedRoom, const KivPayload& data) {
  if (!connectedRoom) {
    ui::log::debug("KivVideoViewClass: a connection without a room object, ignored");
    return;
  }
  // A backend that reconnects connects again: the call is then built anew from this metadata.
  std::map<std::string, int64_t> unread;
  // The floor button shows the own hand; it is the same button again when the bar is rebuilt.
  const bool handWasUp = connectedBefore_ && currentFloorStatus != "noRequest";
  if (connectedBefore_) unread = forgetEarlierConnection();
  connectedBefore_ = true;
  room = connectedRoom;

  if (localStream) {
    room->publish(localStream);
    // The preview is normally there by now (0.1 s after creation); if it is not, it is attached
    // when it is made (createlocalPlayerView).
    if (localPlayer) localStream->attachRenderer(localPlayer);
  }

  if (loader && loader->messageLabel) loader->messageLabel->setText("Preaparing.....");

  const json* metadata = payload::entered(data, "roomDidConnect");
  if (auto mode = roomModeOf(metadata)) {
    roomMode = *mode;
  } else {
    // Outside what the SDK sends: the room keeps the mode it had (a "group" room by default).
    ui::log::debug("KivVideoViewClass: connect metadata has no room mode; keeping \"{}\"", roomMode.value_or(""));
  }
  ui::log::debug("room Meta Data {}", roomMode.value_or(""));

  // The default top buttons read both, so they are recorded before the bars are made.
  auto& settings = KivSetting::shared();
  settings.updateRoomMode(roomMode.value_or("group"));
  settings.updateUserRole(getUserRole());

  addBottomOption();
  addTopOption();
  if (handWasUp) {
    // The new top bar holds its floor button once it has laid its buttons out (0.1 s from now,
    // scheduled before this).
    ui::asyncAfter(0.1, ui::weakly(self(), [](KivVideoViewClass& view) {
                     view.changeStatusForRequestFloor(view.currentFloorStatus.value_or("noRequest"));
                   }));
  }
  createMenuList({MenuOptions::recording, MenuOptions::muteRoom, MenuOptions::switchAT});

  const json* userList = metadata ? payload::array(*metadata, "userList", "roomDidConnect") : nullptr;
  if (!userList) {
    ui::log::debug("KivVideoViewClass: connect metadata has no usable \"userList\"; roster left empty");
    return;
  }
  parseEarlyJoinParticipant(*userList);
  if (!unread.empty()) {
    // Unread private messages stay unread: the new record of each sender takes the count over.
    for (const auto& record : participantList) {
      if (!record || !record->clientId) continue;
      if (auto it = unread.find(*record->clientId); it != unread.end()) {
        record->chatCount = it->second;
        unread.erase(it);
      }
    }
  }
  for (auto [key, approved] : {std::pair{"approvedHands", true}, std::pair{"raisedHands", false}}) {
    if (const json* hands = payload::array(*metadata, key, "roomDidConnect")) {
      parseTheRequestList(*hands, approved);
    } else {
      ui::log::debug("KivVideoViewClass: connect metadata has no \"{}\" array; no such requests read", key);
    }
  }
  settings.connectionEstablishSuccess(true);
}

std::map<std::string, int64_t> KivVideoViewClass::forgetEarlierConnection() {
  // The panels show the lists about to be replaced; a first connection finds none open. The chat
  // panel and the audio device picker show what stays (the chat store, the device's outputs).
  for (const std::shared_ptr<ui::View>& panel :
       {std::static_pointer_cast<ui::View>(kivparticipantView), std::static_pointer_cast<ui::View>(kivMenuView),
        std::static_pointer_cast<ui::View>(kivReqPopOver)}) {
    if (panel && panel->superview().get() == this) panel->removeFromSuperview();
  }
  kivparticipantView.reset();
  kivMenuView.reset();
  kivReqPopOver.reset();

  std::map<std::string, int64_t> unread;
  for (const auto& record : participantList) {
    if (record && record->clientId && record->chatCount > 0) unread.try_emplace(*record->clientId, record->chatCount);
  }
  participantList.clear();
  rosterIndex_.reset();
  rosterRows_.reset();
  floorRequestList.clear();
  floorIndex_.reset();
  floorRows_.reset();
  moreOptionList.clear();

  // The floor and the recording belong to the room: the new connection starts without them.
  currentFloorStatus = "noRequest";
  recordingUi(false);
  recordingImage.reset();

  // The new bars are shown, as after a first connection.
  isOptionShow = true;
  // The earlier room's talker views stay until the new room shows its own.
  earlierTalkerViews_.insert(earlierTalkerViews_.end(), talkerViews_.begin(), talkerViews_.end());
  talkerViews_.clear();
  return unread;
}

void KivVideoViewClass::roomDidError(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& data) {
  if (auto host = delegate.lock()) host->connectErrorWithReason(forHost(data, "roomDidError"));
  KivSetting::shared().connectionEstablishSuccess(false);
}

void KivVideoViewClass::roomDidEventError(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& data) {
  const json* error = payload::firstDictionary(data, "roomDidEventError");
  auto desc = error ? payload::text(*error, "desc", "roomDidEventError") : std::nullopt;
  if (!desc) {
    ui::log::debug("KivVideoViewClass: event error without a description, nothing shown");
    return;
  }
  KivToastView::show(self(), *desc, 1.0);
}

void KivVideoViewClass::roomDidAddedStream(const std::shared_ptr<KivRoom>& /*room*/,
                                           const std::shared_ptr<KivStream>& stream) {
  if (room && stream) room->subscribe(stream);
}

void KivVideoViewClass::roomDidPublishStream(const std::shared_ptr<KivRoom>&, const std::shared_ptr<KivStream>&) {}

void KivVideoViewClass::roomDidSubscribeStream(const std::shared_ptr<KivRoom>& /*room*/,
                                               const std::shared_ptr<KivStream>& stream) {
  if (stream) ui::log::debug("subscribed stream {}", stream->streamId());
}

void KivVideoViewClass::roomDidActiveTalkerList(const std::shared_ptr<KivRoom>&, const KivPayload&) {}

void KivVideoViewClass::roomDidActiveTalkerView(const std::shared_ptr<KivRoom>& /*room*/,
                                                const std::shared_ptr<ui::View>& view) {
  if (loader) loader->removeFromSuperview();

  if (!isSpeaker.value_or(false)) {
    if (!room) return;
    room->switchMediaDevice("Speaker");
    isSpeaker = true;
  }

  if (!view) return;
  if (isDescendant(view.get())) {
    ui::log::debug("KivVideoViewClass: an active-talker view that contains the call view, ignored");
    return;
  }
  // The first talker view of a new connection replaces those of the earlier one.
  for (const auto& weakEarlier : earlierTalkerViews_) {
    auto earlier = weakEarlier.lock();
    if (earlier && earlier != view && earlier->superview().get() == this) earlier->removeFromSuperview();
  }
  earlierTalkerViews_.clear();
  std::erase_if(talkerViews_,
                [&](const std::weak_ptr<ui::View>& known) { return known.expired() || known.lock() == view; });
  talkerViews_.push_back(view);
  addSubview(view);
  view->setFrame(bounds());
  view->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
  sendSubviewToBack(view.get());
}

void KivVideoViewClass::roomDidScreenShareStarted(const std::shared_ptr<KivRoom>&, const KivPayload&) {}
void KivVideoViewClass::roomDidScreenShareStopped(const std::shared_ptr<KivRoom>&, const KivPayload&) {}
void KivVideoViewClass::roomDidSetTalkerCount(const std::shared_ptr<KivRoom>&, const KivPayload&) {}
void KivVideoViewClass::roomDidCanvasStarted(const std::shared_ptr<KivRoom>&, const KivPayload&) {}
void KivVideoViewClass::roomDidCanvasStopped(const std::shared_ptr<KivRoom>&, const KivPayload&) {}

void KivVideoViewClass::didRoomDisconnect(const KivPayload& data) {
  stopObservingOrientation();
  if (auto host = delegate.lock()) host->disconnectWithResponse(forHost(data, "didRoomDisconnect"));
  auto& settings = KivSetting::shared();
  settings.connectionEstablishSuccess(false);
  settings.cleanChatHistory();
}

void KivVideoViewClass::didAudioEvents(const KivPayload& data) {
  auto msg = messageOf(data, "didAudioEvents");
  if (!msg) {
    ui::log::debug("KivVideoViewClass: own audio event without \"msg\", ignored");
    return;
  }
  const bool off = *msg == "Audio Off";
  ui::asyncAfter(0.1, ui::weakly(self(), [off](KivVideoViewClass& view) { view.applyOwnMediaEvent(true, off); }));
}

void KivVideoViewClass::didVideoEvents(const KivPayload& data) {
  auto msg = messageOf(data, "didVideoEvents");
  if (!msg) {
    ui::log::debug("KivVideoViewClass: own video event without \"msg\", ignored");
    return;
  }
  const bool off = *msg == "Video Off";
  ui::asyncAfter(0.1, ui::weakly(self(), [off](KivVideoViewClass& view) { view.applyOwnMediaEvent(false, off); }));
}

void KivVideoViewClass::streamDidHardVideoMute(const std::shared_ptr<KivStream>&, const KivPayload&) {}
void KivVideoViewClass::streamDidHardVideoUnMute(const std::shared_ptr<KivStream>&, const KivPayload&) {}

void KivVideoViewClass::applyOwnMediaEvent(bool isAudio, bool off) {
  // The stream's state, for the bars made from now on, even when there is no bar to show it yet.
  (isAudio ? ownAudioMuted_ : ownVideoMuted_) = off;
  if (!bottomView) return;
  // Set from code: the button shows the state, it does not fire its action.
  if (const auto& button = isAudio ? bottomView->muteAudioBtn : bottomView->muteVideoBtn) button->setSelected(off);

  const auto ownId = room ? room->clientId() : std::nullopt;
  if (!ownId) return;
  std::shared_ptr<KivParticipantModelObject> record = participantWithClientId(*ownId);
  if (!record) return;
  (isAudio ? record->isAudioMuted : record->isVideoMuted) = off;
  // The record stays at its index (the list holds the very object the panel shows).
  postRosterNotification(UserUpdateNotification, record);
}

}  // namespace kiv
