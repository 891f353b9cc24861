// The call view's roster: the participant list read on connection and kept current by joins,
// departures and remote mute changes (each change announced on the default notification
// centre), the participant panel's opening and closing, and the moderator and own-row actions
// the panel reports.
#include <algorithm>
#include <any>

#include "kit/common/KivListIndex.h"
#include "kit/common/KivPanelTransition.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivPayloadReader.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/core/sdk/KivStream.h"
#include "kit/roster/KivParticipantListView.h"
#include "kit/roster/KivRosterRows.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"

namespace kiv {
namespace {

using Record = std::shared_ptr<KivParticipantModelObject>;
using nlohmann::json;

// A new record from a participant dictionary (all five fields, with the defaults for what is
// missing or of the wrong type); null for anything that is not a dictionary and for a client id
// that is not a text (which would otherwise alias the empty id).
Record recordFrom(const json& dictionary, const char* where) {
  if (!dictionary.is_object()) {
    ui::log::debug("{}: participant data that is not a dictionary, skipped", where);
    return nullptr;
  }
  auto id = payload::clientId(dictionary, "clientId", where);
  if (id.malformed) return nullptr;
  auto record = KivParticipantModelObject::create();
  record->clientId = id.value.value_or("");
  record->name = payload::text(dictionary, "name", where).value_or("");
  record->role = payload::text(dictionary, "role", where).value_or("");
  record->isAudioMuted = payload::flag(dictionary, "audioMuted", where).value_or(false);
  record->isVideoMuted = payload::flag(dictionary, "videoMuted", where).value_or(false);
  return record;
}

}  // namespace

// The roster may be changed by the host behind the kit's back, so a miss is made sure of.
struct KivRosterIndex : KivListIndex<KivParticipantModelObject, &KivParticipantModelObject::clientId> {
  KivRosterIndex() : KivListIndex(/*checkMisses=*/true) {}
};

namespace {

// The call view's roster index, made on first use.
KivRosterIndex& indexIn(std::shared_ptr<KivRosterIndex>& slot) {
  if (!slot) slot = std::make_shared<KivRosterIndex>();
  return *slot;
}

// The call view's placed copy of its roster, made on first use.
KivRosterRows& rowsIn(std::shared_ptr<KivRosterRows>& slot) {
  if (!slot) slot = std::make_shared<KivRosterRows>();
  return *slot;
}



}  // namespace

void KivVideoViewClass::parseEarlyJoinParticipant(const nlohmann::json& userList) {
  if (!userList.is_array()) {
    ui::log::debug("user list that is not an array, ignored");
    return;
  }
  const std::optional<std::string> ownId = room ? room->clientId() : std::nullopt;
  for (const auto& element : userList) {
    auto record = recordFrom(element, "user list");
    if (!record) continue;
    if (ownId && record->clientId == ownId) record->name = "M E";  // the row's initials read ME
    rowsIn(rosterRows_).push_back(record);
    participantList.push_back(std::move(record));
  }
  ++rosterChanges_;
  indexIn(rosterIndex_).appended(participantList);
}

std::shared_ptr<KivParticipantModelObject> KivVideoViewClass::participantWithClientId(const std::string& clientId) {
  // The list is in arrival order and a client id may be listed twice; the index answers with
  // the first, as a scan from the front would.
  auto at = indexIn(rosterIndex_).first(participantList, std::string_view(clientId));
  return at ? participantList[*at] : nullptr;
}

void KivVideoViewClass::roomUserDidJoined(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& data) {
  const json* user = payload::firstElement(data, "userDidJoined");
  if (!user) return;
  auto record = recordFrom(*user, "userDidJoined");
  if (!record) return;
  participantList.push_back(record);
  rowsIn(rosterRows_).push_back(record);
  ++rosterChanges_;
  indexIn(rosterIndex_).appended(participantList);
  postRosterNotification(userConnectedNotification, record);
}

void KivVideoViewClass::roomUserDidDisconnected(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& data) {
  const json* user = payload::firstDictionary(data, "userDidDisconnected");
  if (!user) return;
  auto clientId = payload::clientId(*user, "clientId", "userDidDisconnected");
  if (clientId.malformed) return;
  const std::string id = clientId.value.value_or("");
  if (auto at = indexIn(rosterIndex_).first(participantList, std::string_view(id))) {
    Record removed = participantList[*at];
    participantList.erase(participantList.begin() + static_cast<std::ptrdiff_t>(*at));
    rosterIndex_->erased(participantList, *at);
    // The placed copy follows when it held the same record there; else it no longer matches
    // the list (the host changed it) and is placed afresh when a panel is opened.
    auto& rows = rowsIn(rosterRows_);
    if (*at < rows.size() && rows[*at] == removed) {
      rows.erase(*at);
    } else {
      rows.clear();
    }
    ++rosterChanges_;
    if (kivparticipantView && kivparticipantView->isObserving()) kivparticipantView->noteDeparture(removed.get(), *at);
    postRosterNotification(userDisconnectedNotification, removed);
  }
  floorParticipantLeft(id);
}

void KivVideoViewClass::updateParticipantList(const nlohmann::json& info) {
  // A bounded line: the payload may be long or deep, and its texts need not be valid UTF-8.
  if (ui::log::enabled(ui::log::Level::info)) ui::log::info("user Data {}", payload::describe(info));
  const char* where = "remote mute";
  const json* user = payload::dictionary(info, "user", where);
  if (!user) {
    ui::log::debug("mute event without a \"user\" dictionary, ignored");
    return;
  }
  auto id = payload::clientId(*user, "clientId", where);
  if (id.malformed) return;
  auto record = participantWithClientId(id.value.value_or(""));
  if (!record) return;
  // Both flags are rewritten from the payload, whichever callback brought it.
  record->isAudioMuted = payload::flag(*user, "audioMuted", where).value_or(false);
  record->isVideoMuted = payload::flag(*user, "videoMuted", where).value_or(false);
  postRosterNotification(UserUpdateNotification, record);
}

void KivVideoViewClass::streamDidRemoteStreamVideoMute(const std::shared_ptr<KivStream>& /*stream*/,
                                                       const KivPayload& data) {
  if (const json* info = payload::firstElement(data, "didRemoteStreamVideoMute")) updateParticipantList(*info);
}
void KivVideoViewClass::streamDidRemoteStreamVideoUnMute(const std::shared_ptr<KivStream>& /*stream*/,
                                                         const KivPayload& data) {
  if (const json* info = payload::firstElement(data, "didRemoteStreamVideoUnMute")) updateParticipantList(*info);
}
void KivVideoViewClass::streamDidRemoteStreamAudioMute(const std::shared_ptr<KivStream>& /*stream*/,
                                                       const KivPayload& data) {
  if (const json* info = payload::firstElement(data, "didRemoteStreamAudioMute")) updateParticipantList(*info);
}
void KivVideoViewClass::streamDidRemoteStreamAudioUnMute(const std::shared_ptr<KivStream>& /*stream*/,
                                                         const KivPayload& data) {
  if (const json* info = payload::firstElement(data, "didRemoteStreamAudioUnMute")) updateParticipantList(*info);
}

void KivVideoViewClass::postRosterNotification(const std::string& name, const Record& record) {
  const uint64_t changesBefore = rosterChanges_;
  const size_t sizeBefore = participantList.size();
  ++rosterPosting_;
  ui::NotificationCenter::defaultCenter().post(name, std::any(record));
  --rosterPosting_;
  if (rosterPosting_ > 0) return;  // the outermost post checks, once every observer has run
  auto panel = kivparticipantView;
  if (!panel || !panel->isObserving()) return;
  // Cheap signs that an observer changed the roster: a change made through the kit while the
  // notification was out, a length that moved, or a panel that holds another number of records.
  if (rosterChanges_ == changesBefore && participantList.size() == sizeBefore &&
      panel->participantList.size() == participantList.size())
    return;
  ui::log::debug("participant panel: the roster changed inside \"{}\"; rebuilt from the roster", name);
  panel->reload(participantList);
}

void KivVideoViewClass::didTapUserList() {
  if (!room) {
    // The user-list button exists only once a room is joined; without one there is no own
    // role or id to build the panel for.
    ui::log::debug("user list asked for without a room, ignored");
    return;
  }
  const std::string role = getUserRole() ? "moderator" : "participant";
  auto& rows = rowsIn(rosterRows_);
  rows.follow(participantList);
  // The panel closed before leaves its rows to this one.
  if (kivparticipantView) spareRosterRows->keepRowsOf(kivparticipantView->listView.get());
  auto panel = KivParticipantListView::createWithRows(rows, weakSelf(), role, room->clientId());
  panel->spareRows = spareRosterRows;
  kivparticipantView = panel;
  attachSidePanel(*this, panel);
  std::weak_ptr<KivParticipantListView> weakPanel = panel;
  slideSidePanel(shared_from_this(), panel, true, [weakPanel] {
    // Counted from the start of the slide: the table fades in over its second half.
    ui::asyncAfter(0.5, [weakPanel] {
      panelSpring(0.75, [weakPanel] {
        if (auto p = weakPanel.lock()) p->showListView();
      });
    });
  });
}

void KivVideoViewClass::closeParticipantList() {
  auto panel = kivparticipantView;
  if (!panel) return;
  std::weak_ptr<KivParticipantListView> weakPanel = panel;
  slideSidePanel(shared_from_this(), panel, false, {}, [weakPanel](bool) {
    if (auto p = weakPanel.lock()) p->removeFromSuperview();
  });
}

void KivVideoViewClass::switchParticipantAudio(const std::string& clientId, bool isMuted) {
  if (!room) return;
  if (room->clientId() == clientId) {
    if (localStream) localStream->muteSelfAudio(!isMuted);
  } else if (isMuted) {
    room->hardUnmuteUserAudio(clientId);
  } else {
    room->hardMuteUserAudio(clientId);
  }
}

void KivVideoViewClass::switchParticipantVideo(const std::string& clientId, bool isMuted) {
  if (!room) return;
  if (room->clientId() == clientId) {
    if (localStream) localStream->muteSelfVideo(!isMuted);
  } else if (isMuted) {
    room->hardUnmuteUserVideo(clientId);
  } else {
    room->hardMuteUserVideo(clientId);
  }
}

void KivVideoViewClass::disconnectParticipant(const std::string& clientId) {
  if (!room) return;
  if (room->clientId() == clientId) {
    room->disconnect();
  } else {
    room->dropUser({clientId});
  }
}

}  // namespace kiv
