/*
 * Keeps the option bars' colours and buttons, the room mode and role, and the chat records in one
 * object that outlives calls. A setter stores its value first and then, while a call is connected,
 * posts it on the default notification centre, so a listener and a later reader of the field see
 * the same value. The list getters fill an empty list with a default set; its images come through
 * loadImage, which calls back into getPath for the bundle. Chat records are filed by conversation
 * key in one map.
 */
#include "kit/settings/KivSetting.h"

#include <algorithm>

#include "kit/settings/KivResources.h"
#include "ui/controls/Bundle.h"
#include "ui/core/Log.h"
#include "ui/core/NotificationCenter.h"

namespace kiv {

namespace {

// Order is kept and the log line gives the number dropped: four entries with one null come back as
// three, reported as 1. A list of nulls alone comes back empty, which the getters read as no list
// set.
KivSetting::ButtonList withoutNulls(KivSetting::ButtonList list, const char* what) {
  const auto before = list.size();
  std::erase(list, nullptr);
  if (list.size() != before) ui::log::debug("{}: ignored {} null button(s)", what, before - list.size());
  return list;
}

// The tag is the option's raw value. An image that cannot be loaded leaves that state without one;
// the button is still returned, so a default set keeps its length.
std::shared_ptr<ui::Button> optionButton(long tag, const std::string& normal, const std::string& selected = {}) {
  auto button = ui::Button::create(ui::ButtonType::custom);
  button->setTag(tag);
  if (auto image = loadImage(normal)) button->setImage(image, ui::ControlState::normal);
  if (!selected.empty()) {
    if (auto image = loadImage(selected)) button->setImage(image, ui::ControlState::selected);
  }
  return button;
}

}  // namespace

KivSetting& KivSetting::shared() {
  static KivSetting* instance = new KivSetting();  // never destroyed
  return *instance;
}

KivSetting::KivSetting() = default;

void KivSetting::updateTopOptionView(ui::Color color) {
  topViewColor = color;
  if (isConnected)
    ui::NotificationCenter::defaultCenter().post(notificationName(customeNotification::TopViewColorUpdate), color);
}

void KivSetting::updateBottomOptionView(ui::Color color) {
  bottomViewColor = color;
  if (isConnected)
    ui::NotificationCenter::defaultCenter().post(notificationName(customeNotification::BottomViewColorUpdate), color);
}

void KivSetting::configureTopOptionList(ButtonList list) {
  topOptionList = withoutNulls(std::move(list), "configureTopOptionList");
  if (isConnected)
    ui::NotificationCenter::defaultCenter().post(notificationName(customeNotification::TopViewConfigurList),
                                                 topOptionList);
}

void KivSetting::configureBottomOptionList(ButtonList list) {
  bottomOptionList = withoutNulls(std::move(list), "configureBottomOptionList");
  if (isConnected)
    ui::NotificationCenter::defaultCenter().post(notificationName(customeNotification::BottomViewConfigurList),
                                                 bottomOptionList);
}

KivSetting::ChatStore KivSetting::allChatData() const { return chatDatas; }

// Group mode outranks the role: a moderator in a "group" room gets the group set. Any other mode
// string counts as a lecture, where the role decides.
KivSetting::TopSetKind KivSetting::currentTopSetKind() const {
  if (roomMode == "group") return TopSetKind::group;
  return isModerator ? TopSetKind::moderator : TopSetKind::participant;
}

KivSetting::ButtonList KivSetting::getTopOptionList() {
  // A default set made for another call's mode or role would show the wrong floor button (or
  // none in a lecture room), so it is rebuilt; a host's list is never touched.
  const bool holdsDefault = !topOptionList.empty() && topOptionList == defaultTopSet_;
  // The lists compare by button pointer, so a host's own buttons do not pass for the default set.
  // After a participant's set was built, updateUserRole(true) changes the kind, and the next call
  // swaps raiseHand for notification.
  if (topOptionList.empty() || (holdsDefault && defaultTopSetKind_ != currentTopSetKind())) {
    topOptionList = createTopCustomeOptionButton();
  }
  return topOptionList;
}

KivSetting::ButtonList KivSetting::getBottomOptionList() {
  if (bottomOptionList.empty()) bottomOptionList = createBottomCustomeOptionButton();
  return bottomOptionList;
}

void KivSetting::saveGroupChatData(std::shared_ptr<KivChatModel> chat) {
  if (!chat) {
    ui::log::debug("saveGroupChatData: no record");
    return;
  }
  chatDatas[KivChatKey::group()].push_back(std::move(chat));
}

void KivSetting::savePrivateChat(std::shared_ptr<KivChatModel> chat) {
  if (!chat) {
    ui::log::debug("savePrivateChat: no record");
    return;
  }
  if (!chat->senderID) {
    ui::log::debug("savePrivateChat: record without senderID kept apart, as of an unknown sender");
    chatDatas[KivChatKey::unknownSender()].push_back(std::move(chat));
    return;
  }
  KivChatKey key = KivChatKey::participant(*chat->senderID);
  chatDatas[std::move(key)].push_back(std::move(chat));
}

// Looks up with find, since operator[] would add an empty list for an unknown key and break the
// store's rule against them.
KivSetting::ChatList KivSetting::getChat(const KivChatKey& chatType) const {
  auto it = chatDatas.find(chatType);
  return it == chatDatas.end() ? ChatList{} : it->second;
}

void KivSetting::cleanChatHistory() {
  if (!chatDatas.empty()) chatDatas = {};
}

std::shared_ptr<ui::Bundle> KivSetting::getPath() const {
  // Has to come before the walk: on the first use the kit's bundle may not be in the list yet.
  ensureKitBundleRegistered();
  for (const auto& bundle : ui::Bundle::allFrameworks()) {
    const std::string& path = bundle->path();
    if (path.ends_with(kivBundleName)) return bundle;
  }
  return nullptr;
}

// These values repeat the initialisers in the header; a field added there needs its line here too,
// or its old value carries over into the next test.
void KivSetting::reset() {
  chatDatas = {};
  isConnected = false;
  topViewColor = ui::Color::darkGray().withAlpha(0.8);
  bottomViewColor = ui::Color::white().withAlpha(1.0);
  topOptionList.clear();
  bottomOptionList.clear();
  roomMode = "group";
  isModerator = false;
  defaultTopSet_.clear();
  defaultTopSetKind_ = TopSetKind::group;
  setResourceDirectory(std::nullopt);
}

KivSetting::ButtonList KivSetting::createTopCustomeOptionButton() {
  auto users = optionButton(rawValue(TopOptions::userList), "users");
  auto more = optionButton(rawValue(TopOptions::menu), "more");
  ButtonList list;
  const TopSetKind kind = currentTopSetKind();
  if (kind == TopSetKind::group) {
    list = {users, more};
  } else {
    auto floor = kind == TopSetKind::moderator ? optionButton(rawValue(TopOptions::requestList), "notification")
                                               : optionButton(rawValue(TopOptions::requestFloor), "raiseHand");
    list = {users, floor, more};
  }
  // Remembered together, since getTopOptionList needs the buttons to recognise the set and the
  // kind to see whether it still fits.
  defaultTopSet_ = list;
  defaultTopSetKind_ = kind;
  return list;
}

KivSetting::ButtonList KivSetting::createBottomCustomeOptionButton() {
  return {
      optionButton(rawValue(BottomOptions::audio), "audio-on", "audio-off"),
      optionButton(rawValue(BottomOptions::video), "video-on", "video-off"),
      optionButton(rawValue(BottomOptions::cameraSwitch), "camera-rotaion"),
      optionButton(rawValue(BottomOptions::audioSwitch), "earpiece", "speaker"),
      optionButton(rawValue(BottomOptions::groupChat), "groupChat", "groupChat"),
      optionButton(rawValue(BottomOptions::disconnect), "EndCall", "EndCall"),
  };
}

}  // namespace kiv
