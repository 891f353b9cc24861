#pragma once
// Room-level callbacks of the conferencing SDK. The SDK holds its room delegate weakly and
// delivers every callback on the main thread; a callback on a delegate that is gone is skipped.
//
// Every callback has an empty default body, so an implementer overrides what it handles. The
// room argument may be null; payloads may be absent (see KivPayload.h). Unless a callback says
// otherwise its payload is an array whose first element is the dictionary that matters.
#include <memory>
#include <string>

#include "kit/core/sdk/KivPayload.h"

namespace ui {
class View;
}

namespace kiv {

class KivRoom;
class KivStream;

class KivRoomDelegate {
 public:
  virtual ~KivRoomDelegate() = default;

  // --- Connection and streams ---
  // Connected; `data` is the room metadata dictionary ("room" -> "settings" -> "mode",
  // "userList", "approvedHands", "raisedHands").
  virtual void roomDidConnect(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
  // The join or the room failed; `data` is the reason array.
  virtual void roomDidError(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
  // An operation failed; `data` is an array whose first dictionary has a "desc" text.
  virtual void roomDidEventError(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
  virtual void roomDidAddedStream(const std::shared_ptr<KivRoom>& /*room*/, const std::shared_ptr<KivStream>& /*stream*/) {}
  virtual void roomDidPublishStream(const std::shared_ptr<KivRoom>& /*room*/, const std::shared_ptr<KivStream>& /*stream*/) {}
  virtual void roomDidSubscribeStream(const std::shared_ptr<KivRoom>& /*room*/, const std::shared_ptr<KivStream>& /*stream*/) {}
  virtual void roomDidActiveTalkerList(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
  // The view that shows the room's remote video; the receiver puts it on screen.
  virtual void roomDidActiveTalkerView(const std::shared_ptr<KivRoom>& /*room*/, const std::shared_ptr<ui::View>& /*view*/) {}
  virtual void roomDidScreenShareStarted(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
  virtual void roomDidScreenShareStopped(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
  virtual void roomDidSetTalkerCount(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
  virtual void roomDidCanvasStarted(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
  virtual void roomDidCanvasStopped(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
  // The room is gone (own disconnect, drop by a moderator, or lost connection).
  virtual void didRoomDisconnect(const KivPayload& /*data*/) {}

  // --- Own media: a dictionary whose "msg" is "Audio Off"/"Audio On" or "Video Off"/"Video On" ---
  virtual void didAudioEvents(const KivPayload& /*data*/) {}
  virtual void didVideoEvents(const KivPayload& /*data*/) {}

  // --- Audio devices: the name of the device now in use ---
  virtual void didNotifyDeviceUpdate(const std::string& /*name*/) {}

  // --- Roster: first element is a participant dictionary ("clientId", "name", "role",
  // "audioMuted", "videoMuted") ---
  virtual void roomUserDidJoined(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
  virtual void roomUserDidDisconnected(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}

  // --- Floor control ---
  // To the requester: answers to requestFloor / cancelFloor / finishFloor ({"msg": "Success"}).
  virtual void didFloorRequested(const KivPayload& /*data*/) {}
  virtual void didFloorCancelled(const KivPayload& /*data*/) {}
  virtual void didFloorFinished(const KivPayload& /*data*/) {}
  // To moderators: a participant raised, withdrew or ended ({"clientId", "name"}).
  virtual void didFloorRequestReceived(const KivPayload& /*data*/) {}
  virtual void didCancelledFloorRequest(const KivPayload& /*data*/) {}
  virtual void didFinishedFloorRequest(const KivPayload& /*data*/) {}
  // To the moderator who acted: {"request": {"params": {"action", "clientId"}}}.
  virtual void didProcessFloorRequested(const KivPayload& /*data*/) {}
  // To the participant concerned and to moderators ({"clientId"}).
  virtual void didGrantedFloorRequest(const KivPayload& /*data*/) {}
  virtual void didDeniedFloorRequest(const KivPayload& /*data*/) {}
  virtual void didReleasedFloorRequest(const KivPayload& /*data*/) {}

  // --- Moderation ---
  virtual void roomRecordOn(const KivPayload& /*data*/) {}
  virtual void roomRecordOff(const KivPayload& /*data*/) {}
  // To the moderator: answers to hardMute / hardUnMute ({"result": 0} on success).
  virtual void didhardMute(const KivPayload& /*data*/) {}
  virtual void didhardUnMute(const KivPayload& /*data*/) {}
  // To participants: the moderator muted or unmuted the room.
  virtual void didHardMuteReceived(const KivPayload& /*data*/) {}
  virtual void didHardunMuteReceived(const KivPayload& /*data*/) {}

  // --- Chat: first element {"sender", "message", "senderId", "broadcast"} ---
  virtual void roomDidMessageReceived(const std::shared_ptr<KivRoom>& /*room*/, const KivPayload& /*data*/) {}
};

}  // namespace kiv
