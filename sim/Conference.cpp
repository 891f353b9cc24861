/*
 * Simulates a conference in memory: it keeps a list of parties, raised hands and mute flags, and
 * turns each action into the callbacks a real room would make. join reads the token and its
 * scenario file and builds the parties; after a delay, connect announces the room and sets a timer
 * for each scripted event. Scripted events and the local user's actions run through the same
 * methods, which change state first and then call send. send waits out the latency, then
 * deliverNow logs the delivery per recipient and passes the local user's share to the host's
 * delegates. Once closed_ is set, actions are ignored and messages still in flight are lost.
 */
#include "sim/Conference.h"

#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "kit/core/sdk/KivRoomDelegate.h"
#include "kit/core/sdk/KivStreamDelegate.h"
#include "sim/SimRoom.h"
#include "sim/SimStream.h"
#include "sim/TalkerView.h"
#include "ui/controls/Bundle.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"

namespace kiv::sim {

using nlohmann::json;

namespace {

// The mutex guards both other fields; the functions below take it before they read or write either
// one.
struct ScenarioPlaces {
  std::mutex mutex;
  std::optional<std::string> packageDirectory;
  bool warned = false;  // the missing folder is reported once
};

// A function-local static is built on first use, so a call made during static initialisation,
// before main, already finds it ready.
ScenarioPlaces& scenarioPlaces() {
  static ScenarioPlaces* places = new ScenarioPlaces();  // never destroyed: used until exit
  return *places;
}

// The caller holds places.mutex. The list is never empty: the variable gives one entry by itself,
// and otherwise the last #if adds one on either branch. defaultScenarioDirectory relies on this
// when it takes the last entry.
std::vector<std::string> searchPathsLocked(const ScenarioPlaces& places) {
  // Read again on each call, so a change to the variable takes effect at once. An empty value
  // counts as not set; a set one is used alone, with no fallback to the built-in folders.
  if (const char* dir = std::getenv("KIV_SCENARIO_DIR"); dir && *dir) return {dir};
  std::vector<std::string> paths;
#ifdef KIV_PROGRAM_SCENARIO_DIR
  // The folder is taken relative to the program, so a moved install still works. lexically_normal
  // folds the dots in the text without touching the disk: /opt/app/bin joined with ../share gives
  // /opt/app/share.
  if (const std::string program = ui::Bundle::mainBundlePath(); !program.empty())
    paths.push_back((std::filesystem::path(program) / KIV_PROGRAM_SCENARIO_DIR).lexically_normal().string());
#endif
  if (places.packageDirectory) paths.push_back(*places.packageDirectory);
#ifdef KIV_INSTALL_SCENARIO_DIR
  paths.push_back(KIV_INSTALL_SCENARIO_DIR);
#endif
#ifdef KIV_BUILD_SCENARIO_DIR
  paths.push_back(KIV_BUILD_SCENARIO_DIR);
#else
  // A relative path, so this last resort depends on the process's working directory.
  paths.push_back("sim/scenarios");
#endif
  return paths;
}

}  // namespace

std::vector<std::string> scenarioSearchPaths() {
  auto& places = scenarioPlaces();
  std::lock_guard lock(places.mutex);
  return searchPathsLocked(places);
}

// Gives the first search path that exists as a folder. When none does, it still returns a path,
// and the problem shows up later as a refused join.
std::string defaultScenarioDirectory() {
  auto& places = scenarioPlaces();
  std::lock_guard lock(places.mutex);
  const auto paths = searchPathsLocked(places);
  std::error_code ec;
  // The error_code overload makes an unreadable or absent folder count as "not here" instead of
  // throwing.
  for (const auto& dir : paths)
    if (std::filesystem::is_directory(dir, ec)) return dir;
  if (!places.warned) {
    places.warned = true;
    std::string tried;
    for (const auto& dir : paths) tried += (tried.empty() ? "" : ", ") + dir;
    ui::log::warn("sim: no scenario folder in {} (set KIV_SCENARIO_DIR or SimOptions::scenarioDirectory)", tried);
  }
  return paths.back();
}

// The next default lookup sees the new folder, or does without one for nullopt. Clearing warned
// lets a lookup that fails with the new list be reported again.
void setPackageScenarioDirectory(std::optional<std::string> path) {
  auto& places = scenarioPlaces();
  std::lock_guard lock(places.mutex);
  places.packageDirectory = std::move(path);
  places.warned = false;
}

namespace {

Callback mediaCallback(Media media) { return media == Media::audio ? Callback("didAudioEvents") : Callback("didVideoEvents"); }

// Words the state, not the action: audio with muted true gives "Audio Off", video with muted false
// gives "Video On".
std::string ownMediaMessage(Media media, bool muted) {
  return std::string(media == Media::audio ? "Audio" : "Video") + (muted ? " Off" : " On");
}

Callback remoteMuteCallback(Media media, bool muted) {
  if (media == Media::audio) return muted ? Callback("streamDidRemoteStreamAudioMute") : Callback("streamDidRemoteStreamAudioUnMute");
  return muted ? Callback("streamDidRemoteStreamVideoMute") : Callback("streamDidRemoteStreamVideoUnMute");
}

// The reply is an array holding one object, with result 0 for success and 1 for a refusal.
// decideFloor adds a field to element 0, so the array must keep that shape.
json answer(const std::string& msg, int result = 0) { return json::array({{{"result", result}, {"msg", msg}}}); }

}  // namespace

// Construction takes two steps because the room and the stream are handed a shared_ptr to the
// conference, which does not exist yet while the constructor runs.
std::shared_ptr<Conference> Conference::create(SimOptions options) {
  auto conference = std::shared_ptr<Conference>(new Conference(std::move(options)));
  conference->room_ = std::make_shared<SimRoom>(conference);
  conference->localStream_ =
      std::make_shared<SimStream>(conference, "stream-" + conference->localId(), conference->localId(), true);
  conference->talkerView_ = TalkerView::create();
  return conference;
}

// selectedDevice_ is read from options_, since the parameter has been moved from by then. Members
// are initialised in declaration order, so options_ must be declared before selectedDevice_.
Conference::Conference(SimOptions options) : options_(std::move(options)), selectedDevice_(options_.selectedDevice) {}

Conference::~Conference() = default;

// --- Joining ---------------------------------------------------------------------------------

void Conference::join(const std::string& token, std::weak_ptr<KivRoomDelegate> delegate, const json& publishStreamInfo) {
  // Stored before anything can fail, because a refusal is reported through this same delegate. The
  // pointer is weak: the host keeps ownership, and callbacks stop when the delegate is gone.
  delegate_ = std::move(delegate);
  std::string error;
  token_ = Token::parse(token, &error);
  if (token_) {
    // With the directory "/s" and the scenario name "lecture" this is "/s/lecture.json".
    const std::string path = options_.scenarioDirectory + "/" + token_->scenario + ".json";
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure)) {
      // The name comes from the token, which is never quoted: not in the log, not to the host.
      error = "the token names an unknown scenario";
    } else {
      try {
        scenario_ = Scenario::load(path);
      } catch (const ScenarioError& e) {
        // The loader's own message becomes the reason given to the log and to the host.
        error = e.what();
      }
    }
  }
  // An empty scenario_ covers all three failures: a token that does not parse, a missing file and
  // a file that does not load.
  if (!scenario_) {
    ui::log::warn("sim: the join is refused: {}", error);
    // Must come before send, which notes closed_ at the moment of sending. Set afterwards, the
    // error would count as ordinary traffic of a closed room and be dropped.
    closed_ = true;
    send({localId()}, "roomDidError", json::array({{{"desc", error}}}), {}, options_.connectDelay);
    return;
  }

  // Participants who arrive later in the script get their Party and stream now, with present
  // false. After join no method here adds or removes a party; leaving only clears present, so
  // pointers from find stay valid.
  for (const auto& p : scenario_->participants) {
    Party party{p.clientId, p.name, p.role, p.audioMuted, p.videoMuted, p.present, false, nullptr};
    party.stream = std::make_shared<SimStream>(weak_from_this(), "stream-" + p.clientId, p.clientId, false);
    parties_.push_back(std::move(party));
  }
  // The local user is not present until connect runs, so nobody is told of an arrival before the
  // room is open.
  Party me{localId(), token_->name, token_->role, false, false, false, true, localStream_};
  // The stream info is optional. A missing key or a value that is not a boolean leaves that medium
  // unmuted.
  if (publishStreamInfo.is_object()) {
    if (auto it = publishStreamInfo.find("audioMuted"); it != publishStreamInfo.end() && it->is_boolean())
      me.audioMuted = it->get<bool>();
    if (auto it = publishStreamInfo.find("videoMuted"); it != publishStreamInfo.end() && it->is_boolean())
      me.videoMuted = it->get<bool>();
  }
  // These two lines read me, so they come before it is moved into parties_.
  localStream_->setVideoMuted(me.videoMuted);
  localStream_->setOwnerName(me.name);
  parties_.push_back(std::move(me));
  // Hands that already have the floor go in first, then the waiting ones. Each id must name a
  // party, because connect dereferences the result of find for every hand.
  for (const auto& id : scenario_->approvedHands) hands_.push_back({id, true});
  for (const auto& id : scenario_->raisedHands) hands_.push_back({id, false});
  refreshTalkerView();

  ui::log::debug("sim: joining a {} room as {}", scenario_->mode, token_->role);
  // The timer holds a weak pointer, so a pending join does not keep a dropped conference alive;
  // the callback then does nothing.
  ui::asyncAfter(options_.connectDelay, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->connect();
  });
}

// Runs connectDelay after join, unless the conference was closed meanwhile. The room and the
// arrival are delivered at once, while the streams and the talker view go through send and follow
// one latency later, so the host knows the room before it gets a stream.
void Conference::connect() {
  if (closed_) return;
  connected_ = true;
  // join added the local party before it started this timer, so find cannot return null here.
  Party& me = *find(localId());
  me.present = true;

  // Built after present was set, so the local user is in userList too, in last place because join
  // appended that party last.
  json userList = json::array(), approved = json::array(), raised = json::array();
  for (const auto& p : parties_)
    if (p.present) userList.push_back(dict(p));
  for (const auto& hand : hands_) (hand.approved ? approved : raised).push_back(handDict(*find(hand.clientId)));
  json metadata = {{"room", {{"name", scenario_->roomName}, {"settings", {{"mode", scenario_->mode}}}}},
                   {"userList", userList},
                   {"approvedHands", approved},
                   {"raisedHands", raised}};
  // Delivered directly because connectDelay has already been waited out. The delegate runs inside
  // this call, before the lines below.
  deliverNow({localId()}, "roomDidConnect", metadata, {});
  deliverNow(presentIds(localId()), "roomUserDidJoined", json::array({dict(me)}), {});
  send(presentIds(localId()), "roomDidAddedStream", {{"streamId", me.stream->streamId()}}, me.stream->streamId());

  // Tells the local user about the streams of those who were in the room first; participants who
  // arrive later announce theirs in joinRoom.
  for (const auto& p : parties_)
    if (p.present && !p.local) send({localId()}, "roomDidAddedStream", {{"streamId", p.stream->streamId()}}, p.stream->streamId());
  // The payload only marks the event in the delivery log; callLocal hands the delegate the real
  // talkerView_.
  send({localId()}, "roomDidActiveTalkerView", {{"view", "TalkerView"}});

  // Event times count from the connection, not from join: with a connectDelay of 0.5, an event at
  // 2 runs 2.5 seconds after join. Each timer keeps its own copy of the event.
  for (const auto& event : scenario_->events) {
    ui::asyncAfter(event.at, [weak = weak_from_this(), event] {
      if (auto self = weak.lock()) self->runEvent(event);
    });
  }
}

// Sends nothing to anyone. Messages already queued are dropped when they fall due, and the
// remaining script events return at once.
void Conference::close() { closed_ = true; }

// --- Script ----------------------------------------------------------------------------------

void Conference::runEvent(const ScenarioEvent& e) {
  if (closed_) return;
  // A script may write "local" as a target without knowing the local user's id. Only the target is
  // translated; who is used as written.
  const std::string target = e.target == "local" ? localId() : e.target;
  switch (e.action) {
    case Action::join: joinRoom(e.who); break;
    case Action::leave: leaveRoom(e.who); break;
    case Action::chat:
      // A scripted private message goes to the local user alone. For a broadcast the recipient
      // list stays empty, as sendMessage does not read it then.
      sendMessage(e.who, e.text, !e.isPrivate, e.isPrivate ? std::vector<std::string>{localId()} : std::vector<std::string>{});
      break;
    case Action::mute: muteSelf(e.who, e.media, true); break;
    case Action::unmute: muteSelf(e.who, e.media, false); break;
    case Action::raiseHand: requestFloor(e.who); break;
    case Action::cancelHand: cancelFloor(e.who); break;
    case Action::finishFloor: finishFloor(e.who); break;
    case Action::grantFloor: decideFloor(e.who, target, FloorDecision::grant); break;
    case Action::denyFloor: decideFloor(e.who, target, FloorDecision::deny); break;
    case Action::releaseFloor: decideFloor(e.who, target, FloorDecision::release); break;
    case Action::startRecording: record(e.who, true); break;
    case Action::stopRecording: record(e.who, false); break;
    case Action::muteRoom: hardMuteRoom(e.who, true); break;
    case Action::unmuteRoom: hardMuteRoom(e.who, false); break;
    case Action::muteUser: hardMuteUser(e.who, target, e.media, true); break;
    case Action::unmuteUser: hardMuteUser(e.who, target, e.media, false); break;
  }
}

// --- Streams, devices, layout ----------------------------------------------------------------

void Conference::publish(const std::string& actor, const std::shared_ptr<SimStream>& stream) {
  // Compared by pointer: only the stream object this conference created for the local user can be
  // published.
  if (!connected_ || closed_ || !stream || stream != localStream_) {
    ui::log::debug("sim: publish ignored (not connected, or not the local stream)");
    return;
  }
  // The others were given this stream when the user arrived.
  send({actor}, "roomDidPublishStream", {{"streamId", stream->streamId()}}, stream->streamId());
}

// The request must name the very stream object held by a present, remote party. Comparing the
// pointer as well as the owner id turns away a stream of another conference whose owner has the
// same id.
void Conference::subscribe(const std::string& actor, const std::shared_ptr<SimStream>& stream) {
  const Party* owner = stream ? find(stream->ownerId()) : nullptr;
  if (!connected_ || closed_ || !owner || !owner->present || owner->local || owner->stream != stream) {
    ui::log::debug("sim: subscribe ignored (not connected, or not a stream in this room)");
    return;
  }
  send({actor}, "roomDidSubscribeStream", {{"streamId", stream->streamId()}}, stream->streamId());
}

void Conference::switchMediaDevice(const std::string& actor, const std::string& name) {
  if (closed_) return;
  if (std::find(options_.devices.begin(), options_.devices.end(), name) == options_.devices.end()) {
    ui::log::debug("sim: switchMediaDevice ignored: no device named \"{}\"", name);
    return;
  }
  // The selection changes at once, while the callback follows after the latency. Its payload is a
  // bare string, which callLocal reads with get<std::string>.
  selectedDevice_ = name;
  send({actor}, "didNotifyDeviceUpdate", name);
}

// The layout concerns this phone's view only, so the actor is not used and no callback is sent.
void Conference::switchLayout(const std::string&, const std::string& layout) {
  if (layout != "leader" && layout != "gallery") {
    ui::log::debug("sim: switchATView ignored: unknown layout \"{}\"", layout);
    return;
  }
  talkerView_->setLayout(layout == "leader" ? TalkerView::Layout::leader : TalkerView::Layout::gallery);
  talkerView_->setNeedsLayout();
}

void Conference::adjustLayout() { talkerView_->setNeedsLayout(); }

// --- Own media -------------------------------------------------------------------------------

void Conference::muteSelf(const std::string& actor, Media media, bool mute) {
  Party* p = find(actor);
  if (closed_ || !p || !p->present) return;
  // Applies to audio only: video can still be turned on in a muted room, and moderators are
  // exempt. The participant gets "Audio Off" followed by an error text, and the stored state is
  // left alone.
  if (!mute && media == Media::audio && roomMuted_ && p->role != "moderator") {
    // While the moderator keeps the room muted a participant cannot take the microphone back.
    send({actor}, mediaCallback(media), {{"msg", ownMediaMessage(media, true)}});
    send({actor}, "roomDidEventError", json::array({{{"desc", "The moderator has muted the room"}}}));
    return;
  }
  bool& state = media == Media::audio ? p->audioMuted : p->videoMuted;
  // Compared before the flag is overwritten. A repeated mute is still confirmed to the one who
  // asked, but the others hear nothing new.
  const bool changed = state != mute;
  state = mute;
  if (p->local && media == Media::video) localStream_->setVideoMuted(mute);
  // A scripted participant who turns the microphone on is treated as talking and takes the lead
  // tile. The local user has no tile, so is left out.
  if (!mute && media == Media::audio && !p->local) setActiveTalker(actor);
  // announceMute reads the new state from the party, so the flag must be written before this call.
  announceMute(*p, media, false, changed);
  refreshTalkerView();
}

// The party's own phone hears of its new state; everyone else sees the remote-stream event when
// the state changed (they learn it from the party's published state, which a repeat leaves as is).
void Conference::announceMute(const Party& p, Media media, bool fromModerator, bool changed) {
  bool muted = media == Media::audio ? p.audioMuted : p.videoMuted;
  send({p.clientId}, mediaCallback(media), {{"msg", ownMediaMessage(media, muted)}});
  // The extra stream event exists for video only. A moderator's audio mute reaches its target as
  // the plain audio event above.
  if (fromModerator && media == Media::video)
    send({p.clientId}, muted ? Callback("streamDidHardVideoMute") : Callback("streamDidHardVideoUnMute"),
         json::array({{{"user", dict(p)}}}), p.stream->streamId());
  if (changed)
    send(presentIds(p.clientId), remoteMuteCallback(media, muted), json::array({{{"user", dict(p)}}}),
         p.stream->streamId());
}

// --- Arrivals and departures -----------------------------------------------------------------

void Conference::joinRoom(const std::string& who) {
  Party* p = find(who);
  // The local user arrives through connect instead. A scripted join of someone already present is
  // ignored, so the others see no second arrival.
  if (closed_ || !p || p->local || p->present) return;
  p->present = true;
  send(presentIds(who), "roomUserDidJoined", json::array({dict(*p)}));
  send(presentIds(who), "roomDidAddedStream", {{"streamId", p->stream->streamId()}}, p->stream->streamId());
  refreshTalkerView();
}

void Conference::leaveRoom(const std::string& who) {
  Party* p = find(who);
  if (closed_ || !p || p->local || !p->present) return;
  // Cleared before the sends, so that the presentIds() call below already leaves this party out.
  p->present = false;
  // Leaving gives up a raised hand or the floor itself. Moderators get no separate floor callback,
  // and after a return the participant has to ask again.
  std::erase_if(hands_, [&](const Hand& h) { return h.clientId == who; });
  send({who}, "didRoomDisconnect", json::array({{{"msg", "You left the room"}, {"cause", "disconnect"}}}));
  send(presentIds(), "roomUserDidDisconnected", json::array({dict(*p)}));
  refreshTalkerView();
}

void Conference::disconnect(const std::string& actor) { endLocal(actor, "disconnect", "You left the room"); }

// The shared ending for the local user's own hang-up and for removal by a moderator; cause,
// "disconnect" or "drop", tells the host which it was.
void Conference::endLocal(const std::string& actor, const std::string& cause, const std::string& message) {
  Party* p = find(actor);
  if (closed_ || !p || !p->local) return;
  p->present = false;
  // Kept because connected_ is cleared next. If the user hangs up before connect ran, the others
  // never saw an arrival, so they are told of no departure.
  const bool wasConnected = connected_;
  connected_ = false;
  closed_ = true;  // before sending: these are the farewell
  if (wasConnected) send(presentIds(), "roomUserDidDisconnected", json::array({dict(*p)}));
  send({actor}, "didRoomDisconnect", json::array({{{"msg", message}, {"cause", cause}}}));
}

void Conference::dropUsers(const std::string& actor, const std::vector<std::string>& clientIds) {
  if (closed_ || !isModerator(actor)) {
    ui::log::debug("sim: dropUser ignored (not a moderator)");
    return;
  }
  for (const auto& id : clientIds) {
    Party* p = find(id);
    if (!p || !p->present) {
      ui::log::debug("sim: dropUser: no such participant in the room");
      continue;
    }
    // Removing the local user ends the whole simulation, so ids later in the list are not handled:
    // for {a, local, b}, a is removed, the room closes and b stays as it was.
    if (p->local) {
      endLocal(id, "drop", "A moderator removed you from the room");
      return;  // the room is gone for this phone
    }
    p->present = false;
    std::erase_if(hands_, [&](const Hand& h) { return h.clientId == id; });
    send({id}, "didRoomDisconnect", json::array({{{"msg", "A moderator removed you from the room"}, {"cause", "drop"}}}));
    send(presentIds(), "roomUserDidDisconnected", json::array({dict(*p)}));
  }
  refreshTalkerView();
}

// --- Moderation ------------------------------------------------------------------------------

void Conference::hardMuteRoom(const std::string& actor, bool mute) {
  if (closed_ || !find(actor) || !find(actor)->present) return;
  const Callback answerName = mute ? Callback("didhardMute") : Callback("didhardUnMute");
  if (!isModerator(actor)) {
    // The refusal uses the same callback as a success; only result 1 in the payload tells them
    // apart.
    send({actor}, answerName, answer("Only a moderator can do this", 1));
    return;
  }
  // Remembered beyond this call: muteSelf checks it whenever a participant tries to unmute.
  roomMuted_ = mute;
  send({actor}, answerName, answer("Success"));
  send(presentIds(actor), mute ? Callback("didHardMuteReceived") : Callback("didHardunMuteReceived"),
       json::array({{{"msg", mute ? "The moderator muted the room" : "The moderator unmuted the room"}}}));
  if (!mute) return;  // unmuting the room lets participants unmute themselves; nobody is unmuted
  for (auto& p : parties_) {
    // Moderators keep their microphones, and parties already muted are skipped so they get no
    // repeated event. Whoever gets past this line really changes, hence the fixed true for changed
    // below.
    if (!p.present || p.role == "moderator" || p.audioMuted) continue;
    p.audioMuted = true;
    announceMute(p, Media::audio, true, true);
  }
  refreshTalkerView();
}

// Works in both directions and does not look at roomMuted_, so a moderator can give one
// participant the microphone back while the rest of the room stays muted.
void Conference::hardMuteUser(const std::string& actor, const std::string& target, Media media, bool mute) {
  Party* p = find(target);
  if (closed_ || !isModerator(actor) || !p || !p->present) {
    ui::log::debug("sim: hard mute of one user ignored (not a moderator, or no such participant)");
    return;
  }
  bool& state = media == Media::audio ? p->audioMuted : p->videoMuted;
  const bool changed = state != mute;
  state = mute;
  if (p->local && media == Media::video) localStream_->setVideoMuted(mute);
  announceMute(*p, media, true, changed);
  refreshTalkerView();
}

void Conference::record(const std::string& actor, bool on) {
  // The order of the tests matters: isModerator is false for an unknown id, so find(actor) is
  // dereferenced only when it has found a party.
  if (closed_ || !isModerator(actor) || !find(actor)->present) {
    ui::log::debug("sim: recording change ignored (not a moderator)");
    return;
  }
  const Callback name = on ? Callback("roomRecordOn") : Callback("roomRecordOff");
  json payload = json::array({{{"msg", on ? "Recording started" : "Recording stopped"}}});
  if (recording_ == on) {
    send({actor}, name, payload);  // already so: only the asker hears it again
    return;
  }
  recording_ = on;
  send(presentIds(), name, payload);
}

// --- Floor control ---------------------------------------------------------------------------

void Conference::requestFloor(const std::string& actor) {
  Party* p = find(actor);
  if (closed_ || !p || !p->present) return;
  // Replies to the asker alone; each early return below uses it to explain why nothing changed.
  auto answerWith = [&](const std::string& msg) { send({actor}, "didFloorRequested", json::array({{{"msg", msg}}})); };
  if (scenario_->mode == "group") return answerWith("Floor control is off in this room");
  if (p->role == "moderator") return answerWith("A moderator has the floor already");
  auto hand = std::find_if(hands_.begin(), hands_.end(), [&](const Hand& h) { return h.clientId == actor; });
  // One hand per participant. Asking again while waiting is answered "Success", but the moderators
  // are not notified a second time.
  if (hand != hands_.end()) return answerWith(hand->approved ? "You have the floor already" : "Success");

  hands_.push_back({actor, false});
  answerWith("Success");
  send(moderatorIds(actor), "didFloorRequestReceived", json::array({handDict(*p)}));

  // Stands in for a moderator's decision when the scenario sets a delay: the first present
  // moderator in party order grants the local user's request. With no moderator present, the hand
  // simply stays up.
  if (p->local && scenario_->autoGrantFloor) {
    auto moderators = moderatorIds(actor);
    auto scripted = std::find_if(moderators.begin(), moderators.end(), [&](const std::string& id) { return id != localId(); });
    if (scripted != moderators.end()) {
      ui::asyncAfter(*scenario_->autoGrantFloor, [weak = weak_from_this(), moderator = *scripted, actor] {
        auto self = weak.lock();
        if (!self || self->closed_) return;
        // The hand is looked up afresh, since it may have been withdrawn, granted or denied during
        // the delay and an old iterator could be invalid. Without this test decideFloor would
        // answer the moderator with a failed request.
        auto it = std::find_if(self->hands_.begin(), self->hands_.end(), [&](const Hand& h) { return h.clientId == actor; });
        if (it != self->hands_.end() && !it->approved) self->decideFloor(moderator, actor, FloorDecision::grant);
      });
    }
  }
}

void Conference::cancelFloor(const std::string& actor) {
  Party* p = find(actor);
  if (closed_ || !p || !p->present) return;
  // Matches a waiting hand only; a floor already granted is given back through finishFloor.
  auto hand = std::find_if(hands_.begin(), hands_.end(), [&](const Hand& h) { return h.clientId == actor && !h.approved; });
  if (hand == hands_.end()) {
    send({actor}, "didFloorCancelled", json::array({{{"msg", "No request to cancel"}}}));
    return;
  }
  hands_.erase(hand);
  send({actor}, "didFloorCancelled", json::array({{{"msg", "Success"}}}));
  send(moderatorIds(actor), "didCancelledFloorRequest", json::array({handDict(*p)}));
}

void Conference::finishFloor(const std::string& actor) {
  Party* p = find(actor);
  if (closed_ || !p || !p->present) return;
  // The counterpart of cancelFloor: only an approved hand counts, so finishing while still waiting
  // is refused.
  auto hand = std::find_if(hands_.begin(), hands_.end(), [&](const Hand& h) { return h.clientId == actor && h.approved; });
  if (hand == hands_.end()) {
    send({actor}, "didFloorFinished", json::array({{{"msg", "You do not have the floor"}}}));
    return;
  }
  hands_.erase(hand);
  send({actor}, "didFloorFinished", json::array({{{"msg", "Success"}}}));
  send(moderatorIds(actor), "didFinishedFloorRequest", json::array({handDict(*p)}));
}

void Conference::decideFloor(const std::string& actor, const std::string& target, FloorDecision decision) {
  if (closed_ || !isModerator(actor)) {
    ui::log::debug("sim: floor decision ignored (not a moderator)");
    return;
  }
  // Grant and deny act on a waiting hand, release on an approved one. Releasing someone who is
  // still waiting therefore finds no hand and is answered with result 1.
  const bool wantApproved = decision == FloorDecision::release;
  auto hand = std::find_if(hands_.begin(), hands_.end(),
                           [&](const Hand& h) { return h.clientId == target && h.approved == wantApproved; });
  Party* p = find(target);
  if (hand == hands_.end() || !p) {
    send({actor}, "didProcessFloorRequested", answer("No such floor request", 1));
    return;
  }
  const char* action = decision == FloorDecision::grant ? "grantFloor" : decision == FloorDecision::deny ? "denyFloor" : "releaseFloor";
  const Callback callback = decision == FloorDecision::grant  ? Callback("didGrantedFloorRequest")
                            : decision == FloorDecision::deny ? Callback("didDeniedFloorRequest")
                                                              : Callback("didReleasedFloorRequest");
  if (decision == FloorDecision::grant) {
    // A granted hand stays in hands_ marked approved, which is how the floor is held. Denied and
    // released hands are erased, so that person can ask again.
    hand->approved = true;
    setActiveTalker(target);
  } else {
    hands_.erase(hand);
  }
  json processed = answer("Success");
  // Lets the moderator's side see which request was handled: granting "p1" adds request.params
  // with action "grantFloor" and clientId "p1" beside result and msg.
  processed[0]["request"] = {{"params", {{"action", action}, {"clientId", target}}}};
  send({actor}, "didProcessFloorRequested", processed);
  // The target and the other moderators are told; the deciding moderator gets only the answer
  // above. Skipping the target in the loop keeps a target who is a moderator from hearing it
  // twice.
  std::vector<std::string> told{target};
  for (const auto& id : moderatorIds(actor))
    if (id != target) told.push_back(id);
  send(told, callback, json::array({handDict(*p)}));
  refreshTalkerView();
}

// --- Chat ------------------------------------------------------------------------------------

void Conference::sendMessage(const std::string& actor, const std::string& text, bool broadcast,
                             const std::vector<std::string>& recipients) {
  Party* p = find(actor);
  if (closed_ || !p || !p->present) return;
  // The limit counts bytes, not characters: an "é" in UTF-8 takes two. A message of exactly the
  // maximum length is still sent.
  if (text.size() > options_.maxMessageBytes) {
    send({actor}, "roomDidEventError",
         json::array({{{"desc", "The message is too long to send (at most " + std::to_string(options_.maxMessageBytes) + " bytes)"}}}));
    return;
  }
  std::vector<std::string> to;
  if (broadcast) {
    to = presentIds(actor);
  } else {
    for (const auto& id : recipients) {
      const Party* r = find(id);
      // Unknown or absent ids, the sender and duplicates are skipped: sending to {b, b, sender}
      // reaches b once.
      if (r && r->present && id != actor && std::find(to.begin(), to.end(), id) == to.end()) to.push_back(id);
    }
    // The sender gets no callback for this, only a debug line is written. A broadcast in an
    // otherwise empty room gets past here and ends in send, which ignores an empty list.
    if (to.empty()) {
      ui::log::debug("sim: private message with no recipient in the room dropped");
      return;
    }
  }
  send(to, "roomDidMessageReceived",
       json::array({{{"sender", p->name}, {"message", text}, {"senderId", actor}, {"broadcast", broadcast}}}));
  if (!p->local) setActiveTalker(actor);

  // Scripted participants answer the local user only, so two scripts never talk to each other forever.
  if (!p->local) return;
  // Each recipient gives at most one reply, the first in scenario order whose match occurs in the
  // text, case included. An empty match fits every text, so it belongs after the specific ones for
  // the same participant.
  for (const auto& id : to) {
    for (const auto& reply : scenario_->replies) {
      if (reply.who != id || (!reply.match.empty() && text.find(reply.match) == std::string::npos)) continue;
      // The wait covers the message's own trip plus the thinking time, and the reply then travels
      // as well: with a latency of 0.1 and a replyDelay of 0.5 it arrives 0.7 seconds after the
      // question. A participant who has left by then says nothing.
      ui::asyncAfter(options_.latency + options_.replyDelay, [weak = weak_from_this(), reply, broadcast, actor] {
        if (auto self = weak.lock())
          self->sendMessage(reply.who, reply.text, broadcast, broadcast ? std::vector<std::string>{} : std::vector<std::string>{actor});
      });
      break;
    }
  }
}

// --- Delivery --------------------------------------------------------------------------------

void Conference::send(const std::vector<std::string>& to, Callback callback, json payload, std::string streamId,
                      std::optional<double> delay) {
  if (to.empty()) return;
  // The recipients and the payload are fixed now, so later changes to a party do not alter a
  // message on its way. farewell records whether the room was already closed at this moment, which
  // is why closing code sets closed_ before it sends.
  ui::asyncAfter(delay.value_or(options_.latency), [weak = weak_from_this(), to, callback, payload = std::move(payload),
                                                    streamId = std::move(streamId), farewell = closed_] {
    auto self = weak.lock();
    // Sent while the room was open but due after it closed: the server is gone, it is lost.
    // What the close itself sends (the farewell) still arrives.
    if (!self || (self->closed_ && !farewell)) return;
    self->deliverNow(to, callback, payload, streamId);
  });
}

void Conference::deliverNow(const std::vector<std::string>& to, Callback callback, const json& payload,
                            const std::string& streamId) {
  // Every recipient is logged, scripted ones included, so receivedBy can show what each party was
  // told. The entry is made even if the host's delegate is gone.
  for (const auto& id : to) deliveries_.push_back({ui::now(), id, std::string(callback.name()), payload});
  if (std::find(to.begin(), to.end(), localId()) != to.end()) callLocal(callback, payload, streamId);
}

void Conference::callLocal(Callback callback, const json& payload, const std::string& streamId) {
  using RoomCall = void (*)(Conference&, KivRoomDelegate&, const json&, const std::shared_ptr<SimStream>&);
  using StreamCall = void (*)(KivStreamDelegate&, const std::shared_ptr<KivStream>&, const json&);
  // One entry per callback, in the order of kCallbackNames: a room delegate call, or a call on
  // the delegate of the phone's own stream.
  struct Dispatch {
    // Exactly one of the two function pointers is set in each row, and callLocal uses that to
    // choose between the room delegate and the stream delegate.
    Callback callback;
    RoomCall room = nullptr;
    StreamCall stream = nullptr;
  };
  // Lambdas without captures convert to plain function pointers, which lets the table be constexpr
  // and be checked while compiling. roomDidError passes a null room, since the join it reports was
  // refused.
  static constexpr Dispatch table[] = {
      {"roomDidConnect", [](Conference& c, KivRoomDelegate& d, const json& p, const auto&) { d.roomDidConnect(c.room_, p); }},
      {"roomDidError", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.roomDidError(nullptr, p); }},
      {"roomDidEventError", [](Conference& c, KivRoomDelegate& d, const json& p, const auto&) { d.roomDidEventError(c.room_, p); }},
      {"roomDidAddedStream", [](Conference& c, KivRoomDelegate& d, const json&, const auto& s) { d.roomDidAddedStream(c.room_, s); }},
      {"roomDidPublishStream", [](Conference& c, KivRoomDelegate& d, const json&, const auto& s) { d.roomDidPublishStream(c.room_, s); }},
      {"roomDidSubscribeStream", [](Conference& c, KivRoomDelegate& d, const json&, const auto& s) { d.roomDidSubscribeStream(c.room_, s); }},
      {"roomDidActiveTalkerView",
       [](Conference& c, KivRoomDelegate& d, const json&, const auto&) { d.roomDidActiveTalkerView(c.room_, c.talkerView_); }},
      {"didRoomDisconnect", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didRoomDisconnect(p); }},
      {"didAudioEvents", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didAudioEvents(p); }},
      {"didVideoEvents", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didVideoEvents(p); }},
      {"didNotifyDeviceUpdate",
       [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didNotifyDeviceUpdate(p.get<std::string>()); }},
      {"roomUserDidJoined", [](Conference& c, KivRoomDelegate& d, const json& p, const auto&) { d.roomUserDidJoined(c.room_, p); }},
      {"roomUserDidDisconnected",
       [](Conference& c, KivRoomDelegate& d, const json& p, const auto&) { d.roomUserDidDisconnected(c.room_, p); }},
      {"didFloorRequested", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didFloorRequested(p); }},
      {"didFloorCancelled", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didFloorCancelled(p); }},
      {"didFloorFinished", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didFloorFinished(p); }},
      {"didFloorRequestReceived", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didFloorRequestReceived(p); }},
      {"didCancelledFloorRequest", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didCancelledFloorRequest(p); }},
      {"didFinishedFloorRequest", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didFinishedFloorRequest(p); }},
      {"didProcessFloorRequested", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didProcessFloorRequested(p); }},
      {"didGrantedFloorRequest", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didGrantedFloorRequest(p); }},
      {"didDeniedFloorRequest", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didDeniedFloorRequest(p); }},
      {"didReleasedFloorRequest", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didReleasedFloorRequest(p); }},
      {"roomRecordOn", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.roomRecordOn(p); }},
      {"roomRecordOff", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.roomRecordOff(p); }},
      {"didhardMute", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didhardMute(p); }},
      {"didhardUnMute", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didhardUnMute(p); }},
      {"didHardMuteReceived", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didHardMuteReceived(p); }},
      {"didHardunMuteReceived", [](Conference&, KivRoomDelegate& d, const json& p, const auto&) { d.didHardunMuteReceived(p); }},
      {"roomDidMessageReceived",
       [](Conference& c, KivRoomDelegate& d, const json& p, const auto&) { d.roomDidMessageReceived(c.room_, p); }},
      {"streamDidHardVideoMute", nullptr,
       [](KivStreamDelegate& d, const std::shared_ptr<KivStream>& s, const json& p) { d.streamDidHardVideoMute(s, p); }},
      {"streamDidHardVideoUnMute", nullptr,
       [](KivStreamDelegate& d, const std::shared_ptr<KivStream>& s, const json& p) { d.streamDidHardVideoUnMute(s, p); }},
      {"streamDidRemoteStreamAudioMute", nullptr,
       [](KivStreamDelegate& d, const std::shared_ptr<KivStream>& s, const json& p) { d.streamDidRemoteStreamAudioMute(s, p); }},
      {"streamDidRemoteStreamAudioUnMute", nullptr,
       [](KivStreamDelegate& d, const std::shared_ptr<KivStream>& s, const json& p) { d.streamDidRemoteStreamAudioUnMute(s, p); }},
      {"streamDidRemoteStreamVideoMute", nullptr,
       [](KivStreamDelegate& d, const std::shared_ptr<KivStream>& s, const json& p) { d.streamDidRemoteStreamVideoMute(s, p); }},
      {"streamDidRemoteStreamVideoUnMute", nullptr,
       [](KivStreamDelegate& d, const std::shared_ptr<KivStream>& s, const json& p) { d.streamDidRemoteStreamVideoUnMute(s, p); }},
  };
  static_assert(std::size(table) == kCallbackNames.size(), "one dispatch entry per callback");
  // Rows are found by index, so two swapped rows would call the wrong delegate method although the
  // count is right. This check turns such a slip into a compile error.
  static_assert(
      [] {
        for (size_t i = 0; i < std::size(table); ++i)
          if (table[i].callback.index() != i) return false;
        return true;
      }(),
      "dispatch entries in the order of kCallbackNames");

  const Dispatch& entry = table[callback.index()];
  if (entry.room) {
    // The locked pointer keeps the delegate alive during the call, even if the host lets go of it
    // inside the callback. An expired delegate drops the event.
    if (auto delegate = delegate_.lock()) entry.room(*this, *delegate, payload, streamById(streamId));
    return;
  }
  // Stream events reach the phone through the delegate of its own (local) stream.
  if (auto delegate = localStream_->delegate(); delegate && entry.stream) entry.stream(*delegate, streamById(streamId), payload);
}

// --- Helpers ---------------------------------------------------------------------------------

std::vector<Delivery> Conference::receivedBy(const std::string& clientId) const {
  std::vector<Delivery> out;
  std::copy_if(deliveries_.begin(), deliveries_.end(), std::back_inserter(out),
               [&](const Delivery& d) { return d.party == clientId; });
  return out;
}

// Finds absent parties as well, so callers that need someone in the room also test present. Null
// means the id is unknown.
const Conference::Party* Conference::party(const std::string& clientId) const {
  auto it = std::find_if(parties_.begin(), parties_.end(), [&](const Party& p) { return p.clientId == clientId; });
  return it == parties_.end() ? nullptr : &*it;
}

// The const_cast is sound because this overload runs on a non-const Conference, whose parties are
// not const themselves.
Conference::Party* Conference::find(const std::string& clientId) { return const_cast<Party*>(party(clientId)); }

bool Conference::isModerator(const std::string& clientId) const {
  const Party* p = party(clientId);
  return p && p->role == "moderator";
}

// The ids come in party order: the scenario's participants first, the local user last.
std::vector<std::string> Conference::presentIds(const std::string& except) const {
  std::vector<std::string> out;
  for (const auto& p : parties_)
    if (p.present && p.clientId != except) out.push_back(p.clientId);
  return out;
}

std::vector<std::string> Conference::moderatorIds(const std::string& except) const {
  std::vector<std::string> out;
  for (const auto& p : parties_)
    if (p.present && p.role == "moderator" && p.clientId != except) out.push_back(p.clientId);
  return out;
}

json Conference::dict(const Party& p) const {
  return {{"clientId", p.clientId}, {"name", p.name}, {"role", p.role}, {"audioMuted", p.audioMuted}, {"videoMuted", p.videoMuted}};
}

json Conference::handDict(const Party& p) const { return {{"clientId", p.clientId}, {"name", p.name}}; }

// An empty id means the event concerns no stream and gives null. The last line still finds the
// local stream before join has put its party in the list.
std::shared_ptr<SimStream> Conference::streamById(const std::string& streamId) const {
  if (streamId.empty()) return nullptr;
  for (const auto& p : parties_)
    if (p.stream && p.stream->streamId() == streamId) return p.stream;
  return localStream_->streamId() == streamId ? localStream_ : nullptr;
}

void Conference::setActiveTalker(const std::string& clientId) {
  talkerView_->setLeader(clientId);
}

// Rebuilds the whole tile list from the current state, so it has to run after a change to a remote
// party's presence or mute flags. The local user never gets a tile.
void Conference::refreshTalkerView() {
  std::vector<Tile> tiles;
  for (const auto& p : parties_)
    if (p.present && !p.local) tiles.push_back({p.clientId, p.name, p.audioMuted, p.videoMuted});
  talkerView_->setTiles(std::move(tiles));
}

}  // namespace kiv::sim
