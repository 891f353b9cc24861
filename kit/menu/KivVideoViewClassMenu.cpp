// The call view's moderator menu: the entries built on connection, the menu panel's opening and
// closing, the switches' requests to the SDK, and the SDK's answers that move the entries, the
// open panel (through "updateMenu"), the recording indicator and the participants' notices.
#include <algorithm>

#include "kit/chrome/KivToastView.h"
#include "kit/common/KivPanelTransition.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivPayloadReader.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/menu/KivMenuView.h"
#include "kit/settings/KivMenuOptionObject.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"

namespace kiv {
namespace {

using Entry = std::shared_ptr<KivMenuOptionObject>;

Entry makeEntry(const char* name, MenuOptions tag) {
  auto entry = KivMenuOptionObject::create();
  entry->name = name;
  entry->isSelected = false;
  entry->optionTag = tag;
  return entry;
}


// Every menu callback carries an array; an absent or empty one is ignored.
bool hasPayload(const KivPayload& data, const char* callback) {
  if (!payload::entered(data, callback) || data->empty()) {
    ui::log::debug("{}: absent or empty payload, ignored", callback);
    return false;
  }
  return true;
}

// Whether an answer to the local hardMute / hardUnMute reports success: its first element is a
// dictionary whose "result" is the integer 0. A text as the first element is a refusal.
bool succeeded(const KivPayload& data, const char* callback) {
  if (!hasPayload(data, callback)) return false;
  // A dictionary delivered bare, outside an array, is read as the answer itself.
  const nlohmann::json* whole = payload::entered(data, callback);
  if (!whole) return false;
  const nlohmann::json* first = whole->is_object() ? whole : payload::firstElement(data, callback);
  if (!first || first->is_string()) return false;
  if (!first->is_object()) {
    ui::log::debug("{}: first element is not a dictionary, ignored", callback);
    return false;
  }
  auto result = payload::integer(*first, "result", callback);
  if (!result) {
    ui::log::debug("{}: no integer \"result\", ignored", callback);
    return false;
  }
  return *result == 0;
}

}  // namespace

// --- Entries ---

void KivVideoViewClass::createMenuList(const std::vector<MenuOptions>& options) {
  const bool moderator = getUserRole();
  for (MenuOptions option : options) {
    switch (option) {
      case MenuOptions::muteRoom:
        if (moderator) moreOptionList.push_back(makeEntry("Mute Room", MenuOptions::muteRoom));
        break;
      case MenuOptions::recording:
        if (moderator) moreOptionList.push_back(makeEntry("Start Recording", MenuOptions::recording));
        break;
      case MenuOptions::switchAT:
        moreOptionList.push_back(makeEntry("Switch Layout", MenuOptions::switchAT));
        break;
    }
  }
}

void KivVideoViewClass::updateMenuOptions(bool state, MenuOptions eventType) {
  auto it = std::find_if(moreOptionList.begin(), moreOptionList.end(),
                         [&](const Entry& e) { return e && e->optionTag == eventType; });
  if (it == moreOptionList.end()) {
    ui::log::debug("menu: no entry tagged {}, nothing updated", rawValue(eventType));
    return;
  }
  (*it)->isSelected = state;
  ui::NotificationCenter::defaultCenter().post(updateMenuNotification, *it);
}

// --- The panel ---

void KivVideoViewClass::didTapMenu() {
  auto panel = KivMenuView::create(moreOptionList, weakSelf());
  kivMenuView = panel;
  growCentredPanel(shared_from_this(), panel);
}

void KivVideoViewClass::hideMenuView() { shrinkCentredPanel(shared_from_this(), kivMenuView); }

// --- Switches ---
// Recording and room mute change their entry only when the SDK confirms; the layout at once.

void KivVideoViewClass::toggleRecording(bool isSelected) {
  if (!room) return;
  if (isSelected) {
    room->stopRecord();
  } else {
    room->startRecord();
  }
}

void KivVideoViewClass::toggleRoomMute(bool isSelected) {
  if (!room) return;
  if (isSelected) {
    room->hardUnMute();
  } else {
    room->hardMute();
  }
}

void KivVideoViewClass::switchLayout(bool isSelected) {
  if (!room) return;
  room->switchATView(isSelected ? "leader" : "gallery");
  updateMenuOptions(isSelected, MenuOptions::switchAT);
}

// --- SDK callbacks ---

void KivVideoViewClass::roomRecordOn(const KivPayload& data) {
  if (!hasPayload(data, "roomRecordOn")) return;
  ui::asyncAfter(0.1, ui::weakly(self(), [](KivVideoViewClass& view) {
    if (!view.bottomView) return;
    if (view.getUserRole()) view.updateMenuOptions(true, MenuOptions::recording);
    view.recordingUi(true);
  }));
}

void KivVideoViewClass::roomRecordOff(const KivPayload& data) {
  if (!hasPayload(data, "roomRecordOff")) return;
  ui::asyncAfter(0.1, ui::weakly(self(), [](KivVideoViewClass& view) {
    if (!view.bottomView) return;
    if (view.getUserRole()) view.updateMenuOptions(false, MenuOptions::recording);
    view.recordingUi(false);
  }));
}

void KivVideoViewClass::didhardMute(const KivPayload& data) {
  if (succeeded(data, "didhardMute")) updateMenuOptions(true, MenuOptions::muteRoom);
}

void KivVideoViewClass::didhardUnMute(const KivPayload& data) {
  if (succeeded(data, "didhardUnMute")) updateMenuOptions(false, MenuOptions::muteRoom);
}

void KivVideoViewClass::didHardMuteReceived(const KivPayload& data) {
  if (!hasPayload(data, "didHardMuteReceived")) return;
  KivToastView::show(self(), "The host has muted all participants", 1.0);
}

void KivVideoViewClass::didHardunMuteReceived(const KivPayload& data) {
  if (!hasPayload(data, "didHardunMuteReceived")) return;
  KivToastView::show(self(), "The host has unmuted all participants", 1.0);
}

}  // namespace kiv
