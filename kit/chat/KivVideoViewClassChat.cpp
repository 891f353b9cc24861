// The call view's chat: opening and closing the chat panel, handing sent messages to the SDK,
// filing received ones in the chat store and keeping the unread counts (the group badge on the
// bottom bar, and each participant's chatCount shown on their row).
#include <algorithm>
#include <any>
#include <chrono>

#include "kit/chat/KivChatViewListView.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/common/KivPanelTransition.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivPayloadReader.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/settings/KivChatModel.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "kit/settings/KivSetting.h"
#include "ui/core/Log.h"
#include "ui/core/NotificationCenter.h"

namespace kiv {
namespace {



// Creates the panel for `key`, slides it open over the whole call view and, once it is open,
// fills it from the chat store and runs `opened` (the per-conversation bookkeeping).
void openChatPanel(KivVideoViewClass& view, const KivChatKey& key,
                   std::function<void(KivVideoViewClass&, KivChatViewListView&)> opened) {
  // The panel closed before leaves its rows to this one.
  if (view.kivChatView) view.spareChatRows->keepRowsOf(view.kivChatView->listView.get());
  auto panel = KivChatViewListView::create(key, std::weak_ptr<KivChatViewDelegate>(view.weakSelf()));
  panel->spareRows = view.spareChatRows;
  view.kivChatView = panel;
  attachSidePanel(view, panel);
  std::weak_ptr<KivVideoViewClass> weakView = view.weakSelf();
  std::weak_ptr<KivChatViewListView> weakPanel = panel;
  slideSidePanel(
      view.shared_from_this(), panel, true, {},
      [weakView, weakPanel, key, opened = std::move(opened)](bool) {
        auto v = weakView.lock();
        auto p = weakPanel.lock();
        if (!v || !p) return;
        p->reveal();
        v->whichCharRoom = key;
        p->chatList = KivSetting::shared().getChat(p->clientID);
        if (p->listView) p->listView->reloadData();
        opened(*v, *p);
      });
}

}  // namespace

void KivVideoViewClass::openGroupChat() {
  openChatPanel(*this, KivChatKey::group(), [](KivVideoViewClass& view, KivChatViewListView&) {
    view.messageCount = 0;
    if (view.bottomView) view.bottomView->updateMessageCount(0);
  });
}

void KivVideoViewClass::openPrivateChat(const std::string& clientId) {
  openChatPanel(*this, KivChatKey::participant(clientId), [clientId](KivVideoViewClass& view, KivChatViewListView&) {
    view.updateUserListforChatdata(clientId, true);
  });
}

void KivVideoViewClass::closeChatView() {
  auto panel = kivChatView;
  if (!panel) return;
  std::weak_ptr<KivVideoViewClass> weakView = weakSelf();
  std::weak_ptr<KivChatViewListView> weakPanel = panel;
  slideSidePanel(
      shared_from_this(), panel, false, {},
      [weakView, weakPanel](bool) {
        if (auto p = weakPanel.lock()) p->removeFromSuperview();
        if (auto v = weakView.lock()) v->whichCharRoom = KivChatKey::none();
      });
}

void KivVideoViewClass::sendPrivateMessage(const std::shared_ptr<KivChatModel>& chat) {
  if (!room) return;  // stored and shown by the panel, not sent
  if (!chat || !chat->senderID) {
    ui::log::debug("chat: a private message without a recipient is not sent");
    return;
  }
  room->sendMessage(chat->message.value_or(std::string()), false, std::vector<std::string>{*chat->senderID});
}

void KivVideoViewClass::sendGroupMessage(const std::shared_ptr<KivChatModel>& chat) {
  if (!room) return;
  if (!chat) {
    ui::log::debug("chat: sendGroupMessage without a record");
    return;
  }
  room->sendMessage(chat->message.value_or(std::string()), true, std::nullopt);
}

// A message the SDK delivers. What a malformed one keeps: without a data array, a dictionary
// first, or a text under "message" there is nothing to show, and nothing is filed; a "senderId"
// that is there but not a text is no id at all, and the message is dropped likewise. "sender" is
// taken when it is a text and left absent otherwise (the row then shows no initials). A "broadcast" that is missing or not a boolean counts as a group message: the
// room's shared conversation is where a message of unknown address can be seen. A private
// message without a sender id is kept apart from every participant's conversation and counted
// nowhere.
void KivVideoViewClass::roomDidMessageReceived(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& data) {
  const char* where = "didMessageReceived";
  const nlohmann::json* dict = payload::firstDictionary(data, where);
  if (!dict) return;
  // A bounded line: a message may be megabytes long, and its texts need not be valid UTF-8.
  if (ui::log::enabled(ui::log::Level::debug)) ui::log::debug("chat data {}", payload::describe(*dict));

  auto record = KivChatModel::create();
  record->senderName = payload::text(*dict, "sender", where);
  record->message = payload::text(*dict, "message", where);
  if (!record->message) {
    ui::log::debug("chat: a message without a text under \"message\", ignored");
    return;
  }
  auto senderId = payload::clientId(*dict, "senderId", where);
  if (senderId.malformed) return;
  record->senderID = std::move(senderId.value);
  record->messageType = MessageType::receive;
  record->date = std::chrono::system_clock::now();

  bool broadcast = true;
  if (auto flag = payload::flag(*dict, "broadcast", where)) {
    broadcast = *flag;
    record->isBroadCase = broadcast;
  } else {
    ui::log::debug("chat: message without a boolean \"broadcast\", filed as a group message");
  }

  if (!broadcast) {
    KivSetting::shared().savePrivateChat(record);
    // A message of unknown sender is kept apart and counted nowhere.
    if (!record->senderID) return;
    if (whichCharRoom != KivChatKey::participant(*record->senderID)) {
      updateUserListforChatdata(*record->senderID, false);
      return;
    }
  } else {
    KivSetting::shared().saveGroupChatData(record);
    if (!whichCharRoom.isGroup()) {
      messageCount += 1;
      if (bottomView) bottomView->updateMessageCount(messageCount);
      return;
    }
  }
  if (kivChatView) kivChatView->appendMessage(record);
}

void KivVideoViewClass::updateUserListforChatdata(const std::string& clientId, bool isView) {
  auto record = participantWithClientId(clientId);
  if (!record) return;
  record->chatCount = isView ? 0 : record->chatCount + 1;
  // The record stays where it is in the list; only the row showing it changes.
  postRosterNotification(UserUpdateNotification, record);
}

}  // namespace kiv
