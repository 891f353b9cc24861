#pragma once
// The kit's one process-wide settings and chat store (KivSetting::shared()).
//
// The host recolours the two option bars and replaces their buttons through it; the call view
// records the connection state, the room mode and the local role; the call view and the chat
// panel keep the chat history in it. Colours, button lists, room mode and role outlive a call;
// the chat history is emptied when a call ends.
//
// All operations are made on the main thread; only the first creation of shared() is guarded.
// Colour and list changes store the new value, then post their customeNotification on the
// default centre (object: the new ui::Color or ButtonList) only while isConnected is true.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/settings/KivChatKey.h"
#include "kit/settings/KivChatModel.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivSharedList.h"
#include "ui/controls/Button.h"
#include "ui/core/Color.h"

namespace ui {
class Bundle;
}

namespace kiv {

namespace testing {
class StateReset;  // kit/testing/KivStateReset.h
}

class KivSetting {
 public:
  using ButtonList = std::vector<std::shared_ptr<ui::Button>>;
  // A conversation's records; a copy shares them (KivSharedList), so handing one out is cheap.
  // Each record's row summary is kept beside it, taken when the record is stored.
  using ChatList = KivSharedList<std::shared_ptr<KivChatModel>, KivChatRowSummary>;
  // Conversation -> records. The group conversation and the messages of unknown sender are kinds
  // of key of their own, so no client id can alias them (KivChatKey).
  using ChatStore = std::map<KivChatKey, ChatList>;

  // The instance, created on first use (safe against two threads asking at once), never
  // destroyed.
  static KivSetting& shared();

  // A fresh store with the initial values. Nothing in the kit makes one besides shared().
  KivSetting();
  KivSetting(const KivSetting&) = delete;
  KivSetting& operator=(const KivSetting&) = delete;

  // Fields, readable and writable by the host.
  ChatStore chatDatas;  // conversation key -> records in the order stored; never an empty list
  bool isConnected = false;
  ui::Color topViewColor = ui::Color::darkGray().withAlpha(0.8);
  ui::Color bottomViewColor = ui::Color::white().withAlpha(1.0);
  ButtonList topOptionList;
  ButtonList bottomOptionList;
  std::string roomMode = "group";
  bool isModerator = false;

  // Host configuration.
  void updateTopOptionView(ui::Color color);
  void updateBottomOptionView(ui::Color color);
  // The list replaces the stored one whole (null entries are dropped with a debug line).
  void configureTopOptionList(ButtonList list);
  void configureBottomOptionList(ButtonList list);
  // A copy of the whole chat store at this moment.
  ChatStore allChatData() const;

  ui::Color getTopOptionColor() const { return topViewColor; }
  ui::Color getBottomOptionColor() const { return bottomViewColor; }
  // The stored lists; an empty list is first filled with the default set. A default set, once
  // built, is handed out again (the same button objects) until the host replaces it. The default
  // top set is rebuilt only when the room mode or role it was made for would give other buttons.
  ButtonList getTopOptionList();
  ButtonList getBottomOptionList();

  // Chat store. Null records are ignored with a debug line.
  void saveGroupChatData(std::shared_ptr<KivChatModel> chat);  // under KivChatKey::group()
  // Under the record's senderID; a record without one cannot be keyed by its conversation and
  // goes under KivChatKey::unknownSender() (kept, since the host may read it back, but shown in
  // no participant's conversation).
  void savePrivateChat(std::shared_ptr<KivChatModel> chat);
  ChatList getChat(const KivChatKey& chatType) const;  // empty when there is no such key
  void cleanChatHistory();

  void connectionEstablishSuccess(bool connected) { isConnected = connected; }
  void updateRoomMode(std::string mode) { roomMode = std::move(mode); }
  void updateUserRole(bool moderator) { isModerator = moderator; }

  // The first loaded framework bundle whose path ends with "Kiv_UIKit_iOS.framework", or null.
  // Walks ui::Bundle::allFrameworks() on every call (the kit's own bundle is registered the first
  // time it is needed, see KivResources.h).
  std::shared_ptr<ui::Bundle> getPath() const;

 private:
  friend class testing::StateReset;
  // Restores every field's initial value, forgets the default sets and the bundle setting
  // (setResourceDirectory(std::nullopt)).
  void reset();

  // Which default top set the current roomMode and isModerator call for.
  enum class TopSetKind { group, moderator, participant };
  TopSetKind currentTopSetKind() const;

  ButtonList createTopCustomeOptionButton();
  ButtonList createBottomCustomeOptionButton();

  ButtonList defaultTopSet_;  // the last default top set built, to recognise it in topOptionList
  TopSetKind defaultTopSetKind_ = TopSetKind::group;
};

}  // namespace kiv
