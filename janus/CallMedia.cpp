// The call's media: the local publisher on the VideoRoom handle, one subscriber handle per remote
// publisher, the pictures painted into the talker view's tiles (and any renderer a stream was
// given), mutes that stop the tracks, the moderator's mute at the server, and the active talkers
// measured on the received audio.
#include <algorithm>

#include "janus/AudioMeter.h"
#include "janus/AudioOutputs.h"
#include "janus/CallDelivery.h"
#include "janus/FrameSlot.h"
#include "janus/FrameView.h"
#include "janus/JanusRoom.h"
#include "janus/JanusStream.h"
#include "janus/MediaLink.h"
#include "janus/RemoteView.h"
#include "janus/Replies.h"
#include "kit/core/sdk/KivRoomDelegate.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"

namespace kiv::janus {

using nlohmann::json;

namespace {

// Received audio louder than this (RMS, full scale 1) counts as talking.
constexpr double kTalkingLevel = 0.01;
// Seconds between two talker checks. A check counts a feed as silent when no new buffer came since
// the last one, so a talker whose audio stops just after a check still passes the next, 0.5 s
// later, and drops out at the one after, about 1 s in.
constexpr double kTalkerInterval = 0.5;

}  // namespace

// Counts from the current subscription: unsubscribe() drops the Feed, so after replayAudio() has
// moved a publisher to another output the number starts at 0 again.
std::uint64_t Call::framesFrom(const std::string& clientId) const {
  auto it = feeds_.find(clientId);
  return it == feeds_.end() ? 0 : it->second.frames;
}

// The slot is null from subscribeTo() until the server has given a handle; that time reads as 0
// too.
std::uint64_t Call::framesDroppedFrom(const std::string& clientId) const {
  auto it = feeds_.find(clientId);
  return it == feeds_.end() || !it->second.slot ? 0 : it->second.slot->framesDropped();
}

// Null for a publisher not received, and also while its handle is still being attached.
std::shared_ptr<AudioMeter> Call::audioFrom(const std::string& clientId) const {
  auto it = feeds_.find(clientId);
  return it == feeds_.end() ? nullptr : it->second.audio;
}

// Replaces the configured device list with the machine's outputs and selects the first. If media
// or the option is off, or no output is found, the configured list stays and realOutputs_ remains
// false: subscribeTo() then passes an empty device name, and replayAudio() does nothing.
void Call::useAudioOutputs() {
  if (!options_.media.enabled || !options_.audioOutputs) return;
  const auto& names = audioOutputNames();
  if (names.empty()) return;
  options_.devices = names;
  selectedDevice_ = names.front();
  realOutputs_ = true;
}

// The received audio moves to the newly selected output: each feed is received again.
void Call::replayAudio() {
  if (!realOutputs_ || phase_ != Phase::connected) return;
  // The ids are copied first because unsubscribe() and subscribeTo() both change feeds_, which
  // would break a loop running over it.
  std::vector<std::string> ids;
  for (const auto& [id, feed] : feeds_) ids.push_back(id);
  for (const auto& id : ids) {
    unsubscribe(id);
    subscribeTo(id);
  }
}

void Call::startPublishing() {
  // A publisher that already exists ends this here, so a second call while connected does not
  // publish twice.
  if (!options_.media.enabled || !options_.media.publish || publisher_ || phase_ != Phase::connected) return;
  MediaSource source = options_.media;
  if (source.name.empty()) source.name = me_.name;
  // The slot, like the callbacks below, holds the call weakly: the call owns preview_, and a
  // strong reference back would keep both alive for good.
  preview_ = FrameSlot::create([weak = weak_from_this()](std::shared_ptr<VideoFrame> frame) {
    auto self = weak.lock();
    if (!self || self->phase_ != Phase::connected) return;
    // Counted before the mute check, so the number rises even while the preview is blanked.
    ++self->previewFrames_;
    if (auto view = std::dynamic_pointer_cast<FrameView>(self->localStream_->renderer())) {
      // While the camera is muted the view is cleared on each picture, so that the last one shown
      // before the mute does not stay on screen.
      if (self->me_.videoMuted) view->clear();
      else view->show(std::move(frame));
    }
  });
  publisher_ = connection_->publishMedia(
      videoRoom_, options_.iceAddress, source, preview_, {{"request", "publish"}},
      [weak = weak_from_this()](const json& answer, const std::string& error) {
        auto self = weak.lock();
        if (!self || self->phase_ != Phase::connected) return;
        std::string failure = errorOf(answer, error);
        if (!failure.empty()) ui::log::warn("janus: the camera and microphone could not be published: {}", failure);
        else ui::log::debug("janus: publishing");
      },
      [weak = weak_from_this()](const std::string& reason) {
        if (auto self = weak.lock(); self && self->phase_ == Phase::connected)
          ui::log::warn("janus: the published media stopped: {}", reason);
      });
  // A mute set before there was a publisher has to be applied to the new tracks. This comes after
  // publisher_ is assigned, since setSending() works on that link.
  if (me_.audioMuted) setSending(Media::audio, false);
  if (me_.videoMuted) setSending(Media::video, false);
  watchTalkers();
}

void Call::setSending(Media media, bool on) {
  connection_->withLink(publisher_, [audio = media == Media::audio, on](MediaLink& link) { link.setSending(audio, on); });
}

// Notes which tracks each publisher offers, then receives them. An id that is not in the roster is
// skipped, so a party must be added before its list is handled. With streams {mid "0", audio} and
// {mid "1", video} the party gets audioMid "0" and videoMid "1", which moderate() later names to
// the server.
void Call::onPublishers(const json& list) {
  if (!list.is_array()) return;
  for (const auto& p : list) {
    if (!p.is_object() || !p["id"].is_string() || !p["streams"].is_array()) continue;
    Party* party = find(p["id"].get<std::string>());
    if (!party) continue;
    for (const auto& s : p["streams"]) {
      if (!s.is_object() || !s["mid"].is_string() || s.value("disabled", false)) continue;
      const std::string type = s.value("type", "");
      if (type == "audio") party->audioMid = s["mid"].get<std::string>();
      if (type == "video") party->videoMid = s["mid"].get<std::string>();
    }
    // Before the call is connected just the mids are kept. A publisher already being received is
    // no problem here: subscribeTo() returns at once for it.
    if (phase_ == Phase::connected && (!party->audioMid.empty() || !party->videoMid.empty()))
      subscribeTo(party->clientId);
  }
}

void Call::subscribeTo(const std::string& clientId) {
  if (!options_.media.enabled || feeds_.count(clientId) || phase_ != Phase::connected) return;
  // Entered before the handle is asked for, so that another publisher list arriving meanwhile
  // finds the id and does not attach a second time. Until the answer comes the entry has handle 0
  // and no slot, meter or link.
  feeds_[clientId] = Feed{};
  connection_->attach("janus.plugin.videoroom", [weak = weak_from_this(), clientId](Connection::Handle handle,
                                                                                    const std::string& error) {
    auto self = weak.lock();
    if (!self || self->phase_ != Phase::connected) return;
    auto it = self->feeds_.find(clientId);
    if (it == self->feeds_.end()) return self->connection_->detach(handle);  // it left meanwhile
    if (!error.empty()) {
      ui::log::warn("janus: no handle to receive a participant's media: {}", error);
      self->feeds_.erase(it);
      return;
    }
    // The meter and the slot must exist before subscribeMedia(), which is given both to deliver
    // into.
    Feed& feed = it->second;
    feed.handle = handle;
    feed.audio = std::make_shared<AudioMeter>();
    feed.slot = FrameSlot::create([weak, clientId](std::shared_ptr<VideoFrame> frame) {
      if (auto self = weak.lock(); self && self->phase_ == Phase::connected) self->onFrame(clientId, std::move(frame));
    });
    // The feed is named by clientId because a party's id in the roster is its publisher id in the
    // VideoRoom.
    json join = {{"request", "join"},  {"ptype", "subscriber"},  {"room", self->token_->room},
                 {"pin", self->token_->pin}, {"streams", json::array({{{"feed", clientId}}})}};
    // The output device is fixed here, at subscription. That is why a later change of device has
    // to go through replayAudio(), and why an empty name is passed unless the list holds the
    // machine's real outputs.
    feed.link = self->connection_->subscribeMedia(
        handle, self->options_.iceAddress, feed.slot, feed.audio, self->realOutputs_ ? self->selectedDevice_ : "", join,
        [weak, clientId](const json& answer, const std::string& error) {
          auto self = weak.lock();
          if (!self || self->phase_ != Phase::connected) return;
          std::string failure = errorOf(answer, error);
          if (!failure.empty()) ui::log::warn("janus: a participant's media could not be received: {}", failure);
        },
        [weak, clientId](const std::string& reason) {
          if (auto self = weak.lock(); self && self->phase_ == Phase::connected)
            ui::log::warn("janus: a participant's media stopped: {}", reason);
        });
  });
}

void Call::onFrame(const std::string& clientId, std::shared_ptr<VideoFrame> frame) {
  auto it = feeds_.find(clientId);
  if (it == feeds_.end()) return;
  // Counted before the mute check: framesFrom() tells what arrived, not what was painted.
  ++it->second.frames;
  const Party* p = party(clientId);
  // Pictures can still arrive after the party's video is marked muted; they must not be painted
  // into its tile again.
  if (p && p->videoMuted) return;
  // The tile gets a copy of the pointer, because the stream's own renderer below takes it by move.
  if (auto view = talkerView_->viewOf(clientId)) view->show(frame);
  if (p && p->stream)
    if (auto view = std::dynamic_pointer_cast<FrameView>(p->stream->renderer())) view->show(std::move(frame));
}

void Call::unsubscribe(const std::string& clientId) {
  auto it = feeds_.find(clientId);
  if (it == feeds_.end()) return;
  // The entry leaves the map before anything is torn down. An attach still under way then finds no
  // entry when its answer comes and gives its handle back.
  Feed feed = std::move(it->second);
  feeds_.erase(it);
  if (feed.slot) feed.slot->stop();
  connection_->closeLink(std::move(feed.link));
  // Handle 0 means the attach has not been answered yet, so there is nothing to detach.
  if (feed.handle) connection_->detach(feed.handle);
  if (auto view = talkerView_->viewOf(clientId)) view->clear();
}

// Ends all receiving first, then the preview and the publisher. The ids are copied because
// unsubscribe() erases from feeds_.
void Call::stopMedia() {
  std::vector<std::string> ids;
  for (const auto& [id, feed] : feeds_) ids.push_back(id);
  for (const auto& id : ids) unsubscribe(id);
  if (preview_) preview_->stop();
  if (connection_) connection_->closeLink(std::move(publisher_));
  // Leaves publisher_ null whether or not there was a connection to close it on; startPublishing()
  // takes a null publisher_ to mean nothing is being published.
  publisher_.reset();
}

void Call::moderate(const std::string& target, Media media, bool mute) {
  const Party* p = party(target);
  if (!p) return;
  const std::string& mid = media == Media::audio ? p->audioMid : p->videoMid;
  // No mid means no such track is known for the party, so there is nothing to name in the request.
  if (mid.empty()) return;
  connection_->message(videoRoom_,
                       {{"request", "moderate"}, {"room", token_->room}, {"secret", token_->roomSecret}, {"id", target},
                        {"mid", mid}, {"mute", mute}},
                       [](const json& answer, const std::string& error) {
                         std::string failure = errorOf(answer, error);
                         if (!failure.empty()) ui::log::warn("janus: the server did not mute the track: {}", failure);
                       });
}

// Every half second: who is audible in what this phone receives, loudest first.
void Call::watchTalkers() {
  if (watchingTalkers_) return;
  // Marks a check as pending so that a second caller does not start a second chain of timers. The
  // check clears it when it runs, which lets the call at its end schedule the next one.
  watchingTalkers_ = true;
  ui::asyncAfter(kTalkerInterval, [weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self || self->phase_ != Phase::connected) return;
    self->watchingTalkers_ = false;
    std::vector<std::pair<double, std::string>> loud;
    for (auto& [id, feed] : self->feeds_) {
      if (!feed.audio) continue;
      // Audio that stopped arriving is silence, whatever its last level was.
      const std::uint64_t buffers = feed.audio->buffers();
      // With audioSeen at 120, a count of 125 means audio is flowing, while 120 again means it has
      // stopped.
      const bool flowing = buffers != feed.audioSeen;
      feed.audioSeen = buffers;
      const Party* p = self->party(id);
      if (flowing && p && !p->audioMuted && feed.audio->level() > kTalkingLevel) loud.push_back({feed.audio->level(), id});
    }
    std::sort(loud.begin(), loud.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> talkers;
    for (const auto& [level, id] : loud) talkers.push_back(id);
    // The order counts too: if two talkers swap places by loudness, the kit is told again. An
    // unchanged list causes no callback, and when the last talker falls silent the kit gets an
    // empty array.
    if (talkers != self->talkers_) {
      self->talkers_ = talkers;
      for (const auto& p : self->parties_)
        if (auto view = self->talkerView_->viewOf(p.clientId))
          view->setSpeaking(std::find(talkers.begin(), talkers.end(), p.clientId) != talkers.end());
      json list = json::array();
      for (const auto& id : talkers)
        if (const Party* p = self->party(id)) list.push_back(self->dict(*p));
      // On silence the last leader keeps the large place, as there is no talkers[0] to take over.
      if (!talkers.empty() && self->talkerView_->layout() == RemoteView::Layout::leader) self->talkerView_->setLeader(talkers[0]);
      self->toRoomDelegate([&](KivRoomDelegate& d) { d.roomDidActiveTalkerList(self->room_, list); });
    }
    // The phase is checked again because the delegate may have left the room inside the callback
    // above.
    if (self->phase_ == Phase::connected) self->watchTalkers();
  });
}

}  // namespace kiv::janus
