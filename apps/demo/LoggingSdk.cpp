/*
 * Wraps the conference SDK's entry object, rooms, streams and delegates in decorators that write
 * each call and callback to one log and then pass it on. Calls travel from the kit through a
 * decorator to the real object, with decorated streams unwrapped on the way. Callbacks travel back
 * through the delegate decorators, which wrap rooms and streams before the kit sees them. A
 * registry shared by all of them holds the log and keeps one live decorator per real object. The
 * chain starts in joinRoom, whose delegate and returned stream are both decorated.
 */
#include "apps/demo/LoggingSdk.h"

#include "kit/core/sdk/KivPlayerView.h"
#include "ui/core/View.h"

namespace kiv::demo {
namespace {

using json = nlohmann::json;

// Writes "(none)" for a missing payload, which keeps it apart from an empty one.
std::string describe(const KivPayload& payload) { return payload ? payload->dump() : "(none)"; }
// Dumping the text as JSON adds the quotes and escapes quotes and line breaks inside it, so a
// value cannot be mistaken for the text around it.
std::string quoted(const std::string& text) { return json(text).dump(); }
std::string describe(const std::shared_ptr<KivStream>& stream) {
  return stream ? "stream " + quoted(stream->streamId()) : "(no stream)";
}

// Stands between a real stream and the kit's stream delegate. The target is held weakly, so the
// decorator does not prolong its life.
class LoggingStreamDelegate final : public KivStreamDelegate {
 public:
  LoggingStreamDelegate(std::weak_ptr<KivStreamDelegate> target, std::shared_ptr<LoggingRegistry> registry)
      : target_(std::move(target)), registry_(std::move(registry)) {}

// Defines one callback whose name serves as method, log entry and forwarded call. The entry is
// written even when the target is gone; only the forwarding is skipped then.
#define KIV_DEMO_STREAM_CALLBACK(name)                                                   \
  void name(const std::shared_ptr<KivStream>& stream, const KivPayload& data) override { \
    registry_->log()->add(SdkLog::Kind::callback, #name, describe(data));                \
    if (auto target = target_.lock()) target->name(registry_->wrap(stream), data);       \
  }
  KIV_DEMO_STREAM_CALLBACK(streamDidHardVideoMute)
  KIV_DEMO_STREAM_CALLBACK(streamDidHardVideoUnMute)
  KIV_DEMO_STREAM_CALLBACK(streamDidRemoteStreamVideoMute)
  KIV_DEMO_STREAM_CALLBACK(streamDidRemoteStreamVideoUnMute)
  KIV_DEMO_STREAM_CALLBACK(streamDidRemoteStreamAudioMute)
  KIV_DEMO_STREAM_CALLBACK(streamDidRemoteStreamAudioUnMute)
#undef KIV_DEMO_STREAM_CALLBACK

 private:
  std::weak_ptr<KivStreamDelegate> target_;
  std::shared_ptr<LoggingRegistry> registry_;
};

}  // namespace

// Forwards every room callback to the kit's delegate with decorated rooms and streams.
class LoggingRoomDelegate final : public KivRoomDelegate {
 public:
  LoggingRoomDelegate(std::weak_ptr<KivRoomDelegate> target, std::shared_ptr<LoggingRegistry> registry)
      : target_(std::move(target)), registry_(std::move(registry)) {}

  void log(const char* name, const std::string& detail) {
    registry_->log()->add(SdkLog::Kind::callback, name, detail);
  }

// For callbacks with a room and a payload. The room is wrapped so that calls the kit makes on it
// from inside the callback are logged too.
#define KIV_DEMO_ROOM_PAYLOAD(name)                                                  \
  void name(const std::shared_ptr<KivRoom>& room, const KivPayload& data) override { \
    log(#name, describe(data));                                                      \
    if (auto target = target_.lock()) target->name(registry_->wrap(room), data);     \
  }
// For callbacks with a room and a stream; both are wrapped, and the log shows the stream's id.
#define KIV_DEMO_ROOM_STREAM(name)                                                                   \
  void name(const std::shared_ptr<KivRoom>& room, const std::shared_ptr<KivStream>& stream) override { \
    log(#name, describe(stream));                                                                    \
    if (auto target = target_.lock()) target->name(registry_->wrap(room), registry_->wrap(stream));  \
  }
// For callbacks without a room or stream, where nothing needs wrapping.
#define KIV_DEMO_PAYLOAD(name)                               \
  void name(const KivPayload& data) override {               \
    log(#name, describe(data));                              \
    if (auto target = target_.lock()) target->name(data);    \
  }

  KIV_DEMO_ROOM_PAYLOAD(roomDidConnect)
  KIV_DEMO_ROOM_PAYLOAD(roomDidError)
  KIV_DEMO_ROOM_PAYLOAD(roomDidEventError)
  KIV_DEMO_ROOM_STREAM(roomDidAddedStream)
  KIV_DEMO_ROOM_STREAM(roomDidPublishStream)
  KIV_DEMO_ROOM_STREAM(roomDidSubscribeStream)
  KIV_DEMO_ROOM_PAYLOAD(roomDidActiveTalkerList)
  void roomDidActiveTalkerView(const std::shared_ptr<KivRoom>& room, const std::shared_ptr<ui::View>& view) override {
    // The view is passed on as it is, since views have no decorator.
    log("roomDidActiveTalkerView", view ? "view " + view->className() : "(no view)");
    if (auto target = target_.lock()) target->roomDidActiveTalkerView(registry_->wrap(room), view);
  }
  KIV_DEMO_ROOM_PAYLOAD(roomDidScreenShareStarted)
  KIV_DEMO_ROOM_PAYLOAD(roomDidScreenShareStopped)
  KIV_DEMO_ROOM_PAYLOAD(roomDidSetTalkerCount)
  KIV_DEMO_ROOM_PAYLOAD(roomDidCanvasStarted)
  KIV_DEMO_ROOM_PAYLOAD(roomDidCanvasStopped)
  KIV_DEMO_PAYLOAD(didRoomDisconnect)
  KIV_DEMO_PAYLOAD(didAudioEvents)
  KIV_DEMO_PAYLOAD(didVideoEvents)
  void didNotifyDeviceUpdate(const std::string& name) override {
    log("didNotifyDeviceUpdate", quoted(name));
    if (auto target = target_.lock()) target->didNotifyDeviceUpdate(name);
  }
  KIV_DEMO_ROOM_PAYLOAD(roomUserDidJoined)
  KIV_DEMO_ROOM_PAYLOAD(roomUserDidDisconnected)
  KIV_DEMO_PAYLOAD(didFloorRequested)
  KIV_DEMO_PAYLOAD(didFloorCancelled)
  KIV_DEMO_PAYLOAD(didFloorFinished)
  KIV_DEMO_PAYLOAD(didFloorRequestReceived)
  KIV_DEMO_PAYLOAD(didCancelledFloorRequest)
  KIV_DEMO_PAYLOAD(didFinishedFloorRequest)
  KIV_DEMO_PAYLOAD(didProcessFloorRequested)
  KIV_DEMO_PAYLOAD(didGrantedFloorRequest)
  KIV_DEMO_PAYLOAD(didDeniedFloorRequest)
  KIV_DEMO_PAYLOAD(didReleasedFloorRequest)
  KIV_DEMO_PAYLOAD(roomRecordOn)
  KIV_DEMO_PAYLOAD(roomRecordOff)
  KIV_DEMO_PAYLOAD(didhardMute)
  KIV_DEMO_PAYLOAD(didhardUnMute)
  KIV_DEMO_PAYLOAD(didHardMuteReceived)
  KIV_DEMO_PAYLOAD(didHardunMuteReceived)
  KIV_DEMO_ROOM_PAYLOAD(roomDidMessageReceived)
#undef KIV_DEMO_ROOM_PAYLOAD
#undef KIV_DEMO_ROOM_STREAM
#undef KIV_DEMO_PAYLOAD

 private:
  // Weak, as in the stream delegate: a callback that comes after the kit's delegate has gone is
  // logged and dropped.
  std::weak_ptr<KivRoomDelegate> target_;
  std::shared_ptr<LoggingRegistry> registry_;
};

// --- LoggingRegistry ---

std::shared_ptr<KivRoom> LoggingRegistry::wrap(const std::shared_ptr<KivRoom>& inner) {
  if (!inner) return nullptr;
  // An object that is already decorated comes back unchanged, otherwise its calls would be logged
  // twice.
  if (dynamic_cast<const LoggingRoom*>(inner.get())) return inner;
  // Keyed by the real object's address. The slot holds a weak reference, so while a decorator
  // lives, repeated callbacks give the kit the same pointer, and once it has gone the slot is
  // filled anew.
  auto& slot = rooms_[inner.get()];
  if (auto known = slot.lock()) return known;
  // shared_from_this needs the registry to be owned by a shared_ptr, which LoggingRtc's
  // constructor sees to.
  auto made = std::make_shared<LoggingRoom>(inner, shared_from_this());
  slot = made;
  return made;
}

std::shared_ptr<KivStream> LoggingRegistry::wrap(const std::shared_ptr<KivStream>& inner) {
  if (!inner) return nullptr;
  if (dynamic_cast<const LoggingStream*>(inner.get())) return inner;
  // Streams follow the same rules as rooms but have a map of their own. One decorator per stream
  // also keeps the delegate set on it in one place.
  auto& slot = streams_[inner.get()];
  if (auto known = slot.lock()) return known;
  auto made = std::make_shared<LoggingStream>(inner, shared_from_this());
  slot = made;
  return made;
}

std::shared_ptr<KivStream> LoggingRegistry::unwrap(const std::shared_ptr<KivStream>& stream) {
  // The reverse of wrap, for streams handed back to the real SDK, which should get its own object.
  // A stream that was never decorated, or a null one, passes through unchanged.
  if (auto decorated = std::dynamic_pointer_cast<LoggingStream>(stream)) return decorated->inner();
  return stream;
}

// --- LoggingRtc ---

std::shared_ptr<LoggingRtc> LoggingRtc::wrap(std::shared_ptr<KivRtc> inner, std::shared_ptr<SdkLog> log) {
  // A null SDK stays null, so callers can still test for its absence.
  return inner ? std::make_shared<LoggingRtc>(std::move(inner), std::move(log)) : nullptr;
}

// Creates the one registry that every delegate, room and stream decorator below this object
// shares.
LoggingRtc::LoggingRtc(std::shared_ptr<KivRtc> inner, std::shared_ptr<SdkLog> log)
    : inner_(std::move(inner)), registry_(std::make_shared<LoggingRegistry>(std::move(log))) {}

std::shared_ptr<KivStream> LoggingRtc::joinRoom(const std::string& token, std::weak_ptr<KivRoomDelegate> delegate,
                                                const nlohmann::json& publishStreamInfo, const nlohmann::json& roomInfo,
                                                const KivPayload& advanceOptions) {
  // Logged before the call, so callbacks fired while joining appear after it. The token's value is
  // replaced by a fixed note and never reaches the log.
  registry_->log()->add(SdkLog::Kind::call, "rtc.joinRoom",
                        "token: <not logged>, publishStreamInfo: " + publishStreamInfo.dump() +
                            ", roomInfo: " + roomInfo.dump() + ", advanceOptions: " + describe(advanceOptions));
  // The SDK is given the delegate as a weak pointer, so this member is what keeps the decorator
  // alive after joinRoom returns. Joining again replaces it, and the earlier decorator is then
  // released unless something else holds it.
  roomDelegate_ = std::make_shared<LoggingRoomDelegate>(std::move(delegate), registry_);
  auto stream = inner_->joinRoom(token, roomDelegate_, publishStreamInfo, roomInfo, advanceOptions);
  return registry_->wrap(stream);
}

// --- LoggingRoom ---

void LoggingRoom::logCall(const std::string& name, const std::string& detail) {
  // The "room." prefix tells these entries from those of streams, which use "stream.". As in
  // joinRoom, each method below logs first and forwards second.
  registry_->log()->add(SdkLog::Kind::call, "room." + name, detail);
}

void LoggingRoom::publish(const std::shared_ptr<KivStream>& stream) {
  logCall("publish", describe(stream));
  // The kit holds the decorated stream, so it is unwrapped before the real room gets it.
  inner_->publish(LoggingRegistry::unwrap(stream));
}
void LoggingRoom::subscribe(const std::shared_ptr<KivStream>& stream) {
  logCall("subscribe", describe(stream));
  inner_->subscribe(LoggingRegistry::unwrap(stream));
}
void LoggingRoom::switchMediaDevice(const std::string& name) {
  logCall("switchMediaDevice", quoted(name));
  inner_->switchMediaDevice(name);
}
void LoggingRoom::adjustLayout() {
  logCall("adjustLayout");
  inner_->adjustLayout();
}
void LoggingRoom::disconnect() {
  logCall("disconnect");
  inner_->disconnect();
}
void LoggingRoom::switchATView(const std::string& layout) {
  logCall("switchATView", quoted(layout));
  inner_->switchATView(layout);
}
void LoggingRoom::dropUser(const std::vector<std::string>& clientIds) {
  // Written as a JSON array, so an empty list shows as [] and each id is quoted.
  logCall("dropUser", json(clientIds).dump());
  inner_->dropUser(clientIds);
}
void LoggingRoom::hardMute() {
  logCall("hardMute");
  inner_->hardMute();
}
void LoggingRoom::hardUnMute() {
  logCall("hardUnMute");
  inner_->hardUnMute();
}
void LoggingRoom::hardMuteUserAudio(const std::string& clientId) {
  logCall("hardMuteUserAudio", quoted(clientId));
  inner_->hardMuteUserAudio(clientId);
}
void LoggingRoom::hardUnmuteUserAudio(const std::string& clientId) {
  logCall("hardUnmuteUserAudio", quoted(clientId));
  inner_->hardUnmuteUserAudio(clientId);
}
void LoggingRoom::hardMuteUserVideo(const std::string& clientId) {
  logCall("hardMuteUserVideo", quoted(clientId));
  inner_->hardMuteUserVideo(clientId);
}
void LoggingRoom::hardUnmuteUserVideo(const std::string& clientId) {
  logCall("hardUnmuteUserVideo", quoted(clientId));
  inner_->hardUnmuteUserVideo(clientId);
}
void LoggingRoom::startRecord() {
  logCall("startRecord");
  inner_->startRecord();
}
void LoggingRoom::stopRecord() {
  logCall("stopRecord");
  inner_->stopRecord();
}
void LoggingRoom::requestFloor() {
  logCall("requestFloor");
  inner_->requestFloor();
}
void LoggingRoom::cancelFloor() {
  logCall("cancelFloor");
  inner_->cancelFloor();
}
void LoggingRoom::finishFloor() {
  logCall("finishFloor");
  inner_->finishFloor();
}
void LoggingRoom::grantFloor(const std::string& clientId) {
  logCall("grantFloor", quoted(clientId));
  inner_->grantFloor(clientId);
}
void LoggingRoom::denyFloor(const std::string& clientId) {
  logCall("denyFloor", quoted(clientId));
  inner_->denyFloor(clientId);
}
void LoggingRoom::releaseFloor(const std::string& clientId) {
  logCall("releaseFloor", quoted(clientId));
  inner_->releaseFloor(clientId);
}
void LoggingRoom::sendMessage(const std::string& text, bool isBroadCast,
                              const std::optional<std::vector<std::string>>& recipientIDs) {
  // An absent recipient list is logged as "(none)" and an empty one as [], because the two are
  // different arguments.
  logCall("sendMessage", quoted(text) + ", isBroadCast: " + (isBroadCast ? "true" : "false") +
                             ", recipientIDs: " + (recipientIDs ? json(*recipientIDs).dump() : "(none)"));
  inner_->sendMessage(text, isBroadCast, recipientIDs);
}

// --- LoggingStream ---

void LoggingStream::logCall(const std::string& name, const std::string& detail) {
  registry_->log()->add(SdkLog::Kind::call, "stream." + name, detail);
}

void LoggingStream::setDelegate(std::weak_ptr<KivStreamDelegate> delegate) {
  // The detail names the stream by its id; the delegate itself is not described.
  logCall("setDelegate", describe(inner_));
  // True for an empty pointer as well as for a delegate already destroyed. Both clear the
  // delegate, so the real stream is not left calling a decorator with no target.
  if (delegate.expired()) {
    delegate_.reset();
    inner_->setDelegate({});
    return;
  }
  // The real stream receives only a weak pointer, so delegate_ has to own the decorator for as
  // long as callbacks are wanted. Setting another delegate replaces it.
  delegate_ = std::make_shared<LoggingStreamDelegate>(std::move(delegate), registry_);
  inner_->setDelegate(delegate_);
}
void LoggingStream::attachRenderer(const std::shared_ptr<KivPlayerView>& view) {
  logCall("attachRenderer", view ? "view " + view->className() : "(no view)");
  // The real stream gets the kit's own view, so the video is drawn without passing through this
  // class.
  inner_->attachRenderer(view);
}
void LoggingStream::muteSelfAudio(bool mute) {
  logCall("muteSelfAudio", mute ? "true" : "false");
  inner_->muteSelfAudio(mute);
}
void LoggingStream::muteSelfVideo(bool mute) {
  logCall("muteSelfVideo", mute ? "true" : "false");
  inner_->muteSelfVideo(mute);
}
void LoggingStream::switchCamera() {
  logCall("switchCamera");
  inner_->switchCamera();
}

}  // namespace kiv::demo
