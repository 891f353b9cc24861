// The local user's operations on the call: publish and subscribe, own mutes and devices, layout,
// leaving, and the moderator's acts, the floor and chat.
#include <algorithm>

#include "janus/CallDelivery.h"
#include "janus/JanusRoom.h"
#include "janus/MediaLink.h"
#include "janus/RemoteView.h"
#include "janus/Replies.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"

namespace kiv::janus {

using nlohmann::json;

// --- Operations ------------------------------------------------------------------------------

void Call::publish(const std::shared_ptr<JanusStream>& stream) {
  // Reports the stream as published but sends no media itself; that is startPublishing()'s work.
  // The callback is queued, so the kit hears it after this method has returned, and the phase is
  // checked again because the call may end in between.
  if (phase_ != Phase::connected || stream != localStream_) {
    ui::log::debug("janus: publish ignored (not connected, or not the local stream)");
    return;
  }
  published_ = true;
  ui::async([weak = weak_from_this(), stream] {
    auto self = weak.lock();
    if (self && self->phase_ == Phase::connected)
      self->toRoomDelegate([&](KivRoomDelegate& d) { d.roomDidPublishStream(self->room_, stream); });
  });
}

void Call::subscribe(const std::shared_ptr<JanusStream>& stream) {
  const Party* owner = stream ? party(stream->ownerId()) : nullptr;
  // Comparing the stream itself, not just its owner's id, turns away a stream kept from an earlier
  // stay of the same participant.
  if (phase_ != Phase::connected || !owner || owner->stream != stream) {
    ui::log::debug("janus: subscribe ignored (not connected, or not a stream in this room)");
    return;
  }
  // Receiving is driven by onPublishers(), not from here; this just queues the kit's confirmation.
  ui::async([weak = weak_from_this(), stream] {
    auto self = weak.lock();
    if (self && self->phase_ == Phase::connected)
      self->toRoomDelegate([&](KivRoomDelegate& d) { d.roomDidSubscribeStream(self->room_, stream); });
  });
}

void Call::muteSelf(Media media, bool mute) {
  if (phase_ != Phase::connected) return;
  // Under a room mute a participant may still mute itself and change its video; unmuting the audio
  // is what is refused. The kit first hears that the audio is off, then the reason.
  if (media == Media::audio && !mute && roomMuted_ && role_ != "moderator") {
    toRoomDelegate([&](KivRoomDelegate& d) { d.didAudioEvents(json{{"msg", "Audio Off"}}); });
    // The delegate may have ended the call during the callback just above.
    if (phase_ == Phase::connected) eventError("The moderator has muted the room");
    return;
  }
  setOwnMedia(media, mute, false);
}

// Works while still joining as well: the name is kept, and feeds received later use it if the
// devices are real outputs. A name that is not in the device list changes nothing.
void Call::switchMediaDevice(const std::string& name) {
  if (phase_ == Phase::ended) return;
  if (std::find(options_.devices.begin(), options_.devices.end(), name) == options_.devices.end()) {
    ui::log::debug("janus: switchMediaDevice ignored: no device named \"{}\"", name);
    return;
  }
  // Set before replayAudio(), whose new subscriptions read selectedDevice_ for their output.
  selectedDevice_ = name;
  replayAudio();
  ui::async([weak = weak_from_this(), name] {
    auto self = weak.lock();
    if (self && self->phase_ != Phase::ended) self->toRoomDelegate([&](KivRoomDelegate& d) { d.didNotifyDeviceUpdate(name); });
  });
}

// Has no phase check because it touches the local view alone. An unknown name leaves the current
// layout as it is.
void Call::switchLayout(const std::string& layout) {
  if (layout != "leader" && layout != "gallery") {
    ui::log::debug("janus: switchATView ignored: unknown layout \"{}\"", layout);
    return;
  }
  talkerView_->setLayout(layout == "leader" ? RemoteView::Layout::leader : RemoteView::Layout::gallery);
  talkerView_->setNeedsLayout();
}

void Call::adjustLayout() { talkerView_->setNeedsLayout(); }

void Call::switchCamera() {
  if (phase_ != Phase::connected) return;
  connection_->withLink(publisher_, [](MediaLink& link) { link.switchCamera(); });
}

void Call::disconnect() {
  if (phase_ != Phase::connected) return;
  end("disconnect", "You left the room");
}

// Asks the server to remove each participant; the roster is not changed here. Ids that are not in
// the room are skipped, and the rest of the list still goes through.
void Call::dropUsers(const std::vector<std::string>& clientIds) {
  if (phase_ != Phase::connected || role_ != "moderator") return;
  for (const auto& id : clientIds) {
    if (!find(id)) continue;
    // The VideoRoom and the TextRoom keep separate memberships, so each needs its own kick. A
    // refusal by the VideoRoom is reported to the kit; the TextRoom's answer is ignored, so that
    // one failed removal does not give two errors.
    connection_->message(videoRoom_, {{"request", "kick"}, {"room", token_->room}, {"secret", token_->roomSecret}, {"id", id}},
                         [weak = weak_from_this()](const json& answer, const std::string& transportError) {
                           auto self = weak.lock();
                           std::string error = errorOf(answer, transportError);
                           if (self && !error.empty() && self->phase_ == Phase::connected)
                             self->eventError("The participant could not be removed: " + error);
                         });
    connection_->dataRequest({{"textroom", "kick"}, {"room", token_->room}, {"secret", token_->roomSecret}, {"username", id}},
                             [](const json&, const std::string&) {});
  }
}

void Call::hardMuteRoom(bool mute) {
  if (phase_ != Phase::connected) return;
  // Used just for the immediate refusal below, while this method is still running, so it may hold
  // a plain this. The later answer comes through a weak pointer instead. A result of 0 means
  // success, 1 failure.
  auto answer = [this, mute](int result, const std::string& msg) {
    json payload = json::array({{{"result", result}, {"msg", msg}}});
    toRoomDelegate([&](KivRoomDelegate& d) { mute ? d.didhardMute(payload) : d.didhardUnMute(payload); });
  };
  if (role_ != "moderator") return answer(1, "Only a moderator can do this");
  // The announcement goes first, and the state follows its answer: if the server refuses it,
  // roomMuted_ and the tracks stay as they were and the kit gets result 1 with the error text.
  announce({{"kiv", "roomMute"}, {"mute", mute}}, [weak = weak_from_this(), mute](const std::string& error) {
    auto self = weak.lock();
    if (!self || self->phase_ != Phase::connected) return;
    if (error.empty()) {
      self->roomMuted_ = mute;
      // Just the audio of those who are not moderators is changed at the server. moderate() passes
      // over a party without a known audio track.
      for (const auto& p : self->parties_)
        if (!self->isModerator(p.clientId)) self->moderate(p.clientId, Media::audio, mute);
    }
    json payload = json::array({{{"result", error.empty() ? 0 : 1}, {"msg", error.empty() ? "Success" : error}}});
    self->toRoomDelegate([&](KivRoomDelegate& d) { mute ? d.didhardMute(payload) : d.didhardUnMute(payload); });
  });
}

// Anyone but a moderator, or a target not in the room, is ignored without a callback. The target's
// muted flags are not set here.
void Call::hardMuteUser(const std::string& target, Media media, bool mute) {
  if (phase_ != Phase::connected || role_ != "moderator" || !find(target)) return;
  // The server silences the track whatever the target's client does; the announcement tells it.
  moderate(target, media, mute);
  announce({{"kiv", "mute"}, {"clientId", target}, {"media", media == Media::audio ? "audio" : "video"}, {"mute", mute}},
           [weak = weak_from_this()](const std::string& error) {
             auto self = weak.lock();
             if (self && !error.empty() && self->phase_ == Phase::connected) self->eventError("The mute failed: " + error);
           });
}

void Call::record(bool on) {
  if (phase_ != Phase::connected || role_ != "moderator") return;
  // Shared by both ways to succeed below. It checks the phase itself because it may run later from
  // the main queue.
  auto tellMe = [weak = weak_from_this(), on] {
    auto self = weak.lock();
    if (!self || self->phase_ != Phase::connected) return;
    self->toRoomDelegate([&](KivRoomDelegate& d) {
      on ? d.roomRecordOn(json::array({{{"msg", "Recording started"}}}))
         : d.roomRecordOff(json::array({{{"msg", "Recording stopped"}}}));
    });
  };
  // Nothing to ask of the server, but the kit still gets its callback, queued so that it does not
  // arrive inside this call.
  if (recording_ == on) return ui::async(tellMe);
  connection_->message(
      videoRoom_, {{"request", "enable_recording"}, {"room", token_->room}, {"secret", token_->roomSecret}, {"record", on}},
      [weak = weak_from_this(), on, tellMe](const json& answer, const std::string& transportError) {
        auto self = weak.lock();
        if (!self || self->phase_ != Phase::connected) return;
        std::string error = errorOf(answer, transportError);
        if (!error.empty()) return self->eventError("Recording could not be changed: " + error);
        // Set once the server has agreed, so a refused request leaves isRecording() as it was. The
        // others are told by announcement before the local kit is.
        self->recording_ = on;
        self->announce({{"kiv", "record"}, {"on", on}});
        tellMe();
      });
}

void Call::requestFloor() {
  if (phase_ != Phase::connected) return;
  // Called just before returning, while the call is certainly alive, hence the plain this.
  auto answer = [this](const std::string& msg) {
    toRoomDelegate([&](KivRoomDelegate& d) { d.didFloorRequested(json::array({{{"msg", msg}}})); });
  };
  if (mode_ == "group") return answer("Floor control is off in this room");
  if (role_ == "moderator") return answer("A moderator has the floor already");
  auto hand = handOf(me_.clientId);
  // A repeated request adds no second entry and sends nothing: a waiting hand is answered
  // "Success", an approved one is told it has the floor.
  if (hand != hands_.end()) return answer(hand->approved ? "You have the floor already" : "Success");
  // Entered before the whisper is answered, so that a second request made meanwhile finds it.
  hands_.push_back({me_.clientId, false});
  whisper(moderatorIds(), {{"kiv", "floor"}, {"op", "request"}}, [weak = weak_from_this()](const std::string& error) {
    auto self = weak.lock();
    if (!self || self->phase_ != Phase::connected) return;
    self->toRoomDelegate([&](KivRoomDelegate& d) { d.didFloorRequested(json::array({{{"msg", error.empty() ? "Success" : error}}})); });
  });
}

void Call::cancelFloor() {
  if (phase_ != Phase::connected) return;
  auto hand = handOf(me_.clientId);
  // Cancelling is for a request still waiting. Once approved, the hand has to be given back with
  // finishFloor().
  if (hand == hands_.end() || hand->approved) {
    toRoomDelegate([&](KivRoomDelegate& d) { d.didFloorCancelled(json::array({{{"msg", "No request to cancel"}}})); });
    return;
  }
  hands_.erase(hand);
  whisper(moderatorIds(), {{"kiv", "floor"}, {"op", "cancel"}}, [weak = weak_from_this()](const std::string& error) {
    auto self = weak.lock();
    if (!self || self->phase_ != Phase::connected) return;
    self->toRoomDelegate([&](KivRoomDelegate& d) { d.didFloorCancelled(json::array({{{"msg", error.empty() ? "Success" : error}}})); });
  });
}

void Call::finishFloor() {
  if (phase_ != Phase::connected) return;
  auto hand = handOf(me_.clientId);
  // The counterpart of cancelFloor(): it takes an approved hand and refuses a waiting one.
  if (hand == hands_.end() || !hand->approved) {
    toRoomDelegate([&](KivRoomDelegate& d) { d.didFloorFinished(json::array({{{"msg", "You do not have the floor"}}})); });
    return;
  }
  hands_.erase(hand);
  whisper(moderatorIds(), {{"kiv", "floor"}, {"op", "finish"}}, [weak = weak_from_this()](const std::string& error) {
    auto self = weak.lock();
    if (!self || self->phase_ != Phase::connected) return;
    self->toRoomDelegate([&](KivRoomDelegate& d) { d.didFloorFinished(json::array({{{"msg", error.empty() ? "Success" : error}}})); });
  });
}

void Call::decideFloor(const std::string& target, FloorDecision decision) {
  if (phase_ != Phase::connected || role_ != "moderator") {
    ui::log::debug("janus: floor decision ignored (not a moderator)");
    return;
  }
  // Grant and deny apply to a waiting hand, release to an approved one. So releasing somebody who
  // is still waiting, or granting the same hand twice, ends in "No such floor request" with result
  // 1.
  const bool wantApproved = decision == FloorDecision::release;
  auto hand = handOf(target);
  if (hand == hands_.end() || hand->approved != wantApproved || !find(target)) {
    toRoomDelegate([&](KivRoomDelegate& d) {
      d.didProcessFloorRequested(json::array({{{"result", 1}, {"msg", "No such floor request"}}}));
    });
    return;
  }
  // Each decision has two names: the kit is given the long one and the room the short one, such as
  // "grantFloor" and "grant".
  const char* action = decision == FloorDecision::grant ? "grantFloor" : decision == FloorDecision::deny ? "denyFloor" : "releaseFloor";
  const char* wire = decision == FloorDecision::grant ? "grant" : decision == FloorDecision::deny ? "deny" : "release";
  if (decision == FloorDecision::grant) {
    // A granted hand stays in the list as approved, because a later release looks for it there.
    // Denied and released hands are removed, after which the iterator must not be used; the
    // announcement below works from target.
    hand->approved = true;
    talkerView_->setLeader(target);
  } else {
    hands_.erase(hand);
  }
  announce({{"kiv", "floor"}, {"action", wire}, {"clientId", target}},
           [weak = weak_from_this(), action, target](const std::string& error) {
             auto self = weak.lock();
             if (!self || self->phase_ != Phase::connected) return;
             json processed = json::array({{{"result", error.empty() ? 0 : 1}, {"msg", error.empty() ? "Success" : error}}});
             // The request is echoed on success alone, so the kit can tell which decision for
             // which participant was carried out. A failure carries just the result and the text.
             if (error.empty()) processed[0]["request"] = {{"params", {{"action", action}, {"clientId", target}}}};
             self->toRoomDelegate([&](KivRoomDelegate& d) { d.didProcessFloorRequested(processed); });
           });
}

void Call::sendMessage(const std::string& text, bool broadcast, const std::vector<std::string>& recipients) {
  if (phase_ != Phase::connected) return;
  // The limit is in bytes of the text itself, before it is wrapped in JSON. With a limit of 10,
  // ten letters "é" in UTF-8 take 20 bytes and are refused.
  if (text.size() > options_.maxMessageBytes) {
    eventError("The message is too long to send (at most " + std::to_string(options_.maxMessageBytes) + " bytes)");
    return;
  }
  json body = {{"kiv", "chat"}, {"text", text}};
  // The body travels as a JSON string inside the request's text field, so the receiver has to
  // parse it a second time to find the "kiv" kind.
  json request = {{"textroom", "message"}, {"room", token_->room}, {"text", body.dump()}, {"ack", true}};
  // The "tos" list is what makes the message private. Recipients a, a and x, with x not in the
  // room, become just a.
  if (!broadcast) {
    std::vector<std::string> to;
    for (const auto& id : recipients)
      if (find(id) && std::find(to.begin(), to.end(), id) == to.end()) to.push_back(id);
    // Must stop here rather than go on without "tos", which would send a private text to the whole
    // room.
    if (to.empty()) {
      ui::log::debug("janus: private message with no recipient in the room dropped");
      return;
    }
    request["tos"] = to;
  }
  // Just a failure is reported to the kit; a message the server accepts causes no callback from
  // here.
  connection_->dataRequest(request, [weak = weak_from_this()](const json& answer, const std::string& transportError) {
    auto self = weak.lock();
    std::string error = errorOf(answer, transportError);
    if (self && !error.empty() && self->phase_ == Phase::connected) self->eventError("The message was not sent: " + error);
  });
}

}  // namespace kiv::janus
