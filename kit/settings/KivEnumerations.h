#pragma once
// The small enumerations the kit shares: the bar option tags (their raw values are the `tag` of
// the bar buttons), the moderator menu entries (raw values are a menu entry's `optionTag`), the
// names of the settings store's four configuration notifications, and the direction of a chat
// message. Building a value from an unknown raw value yields no value.
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// Bottom bar buttons; the raw value is the button's tag.
enum class BottomOptions : int { audio = 1, video = 2, cameraSwitch = 3, audioSwitch = 4, disconnect = 5, groupChat = 6 };

// Top bar buttons; the raw value is the button's tag.
enum class TopOptions : int { userList = 1, menu = 2, requestFloor = 3, requestList = 4 };

// Moderator menu entries; the raw value is the entry's optionTag.
enum class MenuOptions : int { muteRoom = 1, recording = 2, switchAT = 3 };

constexpr int rawValue(BottomOptions o) { return static_cast<int>(o); }
constexpr int rawValue(TopOptions o) { return static_cast<int>(o); }
constexpr int rawValue(MenuOptions o) { return static_cast<int>(o); }

constexpr std::optional<BottomOptions> BottomOptionsFromRaw(int raw) {
  if (raw < 1 || raw > 6) return std::nullopt;
  return static_cast<BottomOptions>(raw);
}
constexpr std::optional<TopOptions> TopOptionsFromRaw(int raw) {
  if (raw < 1 || raw > 4) return std::nullopt;
  return static_cast<TopOptions>(raw);
}
constexpr std::optional<MenuOptions> MenuOptionsFromRaw(int raw) {
  if (raw < 1 || raw > 3) return std::nullopt;
  return static_cast<MenuOptions>(raw);
}

// The configuration notifications posted by KivSetting while a call is connected. The raw value
// (the notification's name) is the case name, spelling included.
enum class customeNotification { TopViewColorUpdate, BottomViewColorUpdate, TopViewConfigurList, BottomViewConfigurList };

constexpr std::string_view rawValue(customeNotification n) {
  switch (n) {
    case customeNotification::TopViewColorUpdate: return "TopViewColorUpdate";
    case customeNotification::BottomViewColorUpdate: return "BottomViewColorUpdate";
    case customeNotification::TopViewConfigurList: return "TopViewConfigurList";
    case customeNotification::BottomViewConfigurList: return "BottomViewConfigurList";
  }
  return {};
}

// The notification name as a std::string, for ui::NotificationCenter.
inline std::string notificationName(customeNotification n) { return std::string(rawValue(n)); }

constexpr std::optional<customeNotification> customeNotificationFromRaw(std::string_view raw) {
  for (auto n : {customeNotification::TopViewColorUpdate, customeNotification::BottomViewColorUpdate,
                 customeNotification::TopViewConfigurList, customeNotification::BottomViewConfigurList}) {
    if (rawValue(n) == raw) return n;
  }
  return std::nullopt;
}

// The other notifications the kit posts on the default centre (object: the changed record).
inline const std::string UserUpdateNotification = "UserUpdate";              // KivParticipantModelObject
inline const std::string userConnectedNotification = "userConnected";        // KivParticipantModelObject
inline const std::string userDisconnectedNotification = "userDisconnected";  // KivParticipantModelObject
inline const std::string updateMenuNotification = "updateMenu";              // KivMenuOptionObject

// Direction of a chat message. No raw values.
enum class MessageType { send, receive };

}  // namespace kiv
