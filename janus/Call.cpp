/*
 * Runs one client's side of a Janus room call, from token to teardown. Joining is a chain of
 * asynchronous steps: parse the token, open the session, attach the video room, let a moderator
 * open both rooms, open the text room's data channel, join the text room, then the video room, and
 * wait for claimed moderators to be vouched for. Each step goes on only while the phase is still
 * joining. Once connected, video room events drive the roster and mute states, while the data
 * channel carries chat, floor requests and moderators' announcements. Delegate calls may end the
 * call, so several steps check the phase again afterwards.
 */
#include "janus/Call.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "janus/JanusRoom.h"
#include "janus/CallDelivery.h"
#include "janus/JanusStream.h"
#include "janus/NetLoop.h"
#include "janus/Replies.h"
#include "janus/RemoteView.h"
#include "kit/core/sdk/KivRoomDelegate.h"
#include "kit/core/sdk/KivStreamDelegate.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"

namespace kiv::janus {

using nlohmann::json;

namespace {

const char* kVideoRoom = "janus.plugin.videoroom";
const char* kTextRoom = "janus.plugin.textroom";

// Audio with muted true gives "Audio Off"; video with muted false gives "Video On".
std::string mediaMessage(Call::Media media, bool muted) {
  return std::string(media == Call::Media::audio ? "Audio" : "Video") + (muted ? " Off" : " On");
}

// Whole seconds of wall-clock time, handed to Token::parse() as the current time when the options
// bring no clock of their own.
std::int64_t wallNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Does not throw on bad text: a non-string gives null and malformed text gives a discarded value.
// Neither is an object, so an is_object() test is all a caller needs.
json parseJson(const json& text) {
  return text.is_string() ? json::parse(text.get<std::string>(), nullptr, false) : json();
}

}  // namespace

// getenv() returns null for an unset variable, which std::string must not be built from, so that
// case becomes an empty address.
std::string JanusOptions::defaultIceAddress() {
  const char* ip = std::getenv("KIV_JANUS_ICE_IP");
  return ip ? ip : "";
}

// The room needs a shared pointer to the call, which does not exist until the constructor has
// returned, so this wiring is done here and not in the constructor.
std::shared_ptr<Call> Call::create(std::shared_ptr<NetLoop> loop, JanusOptions options) {
  auto call = std::shared_ptr<Call>(new Call(std::move(loop), std::move(options)));
  call->room_ = std::make_shared<JanusRoom>(call);
  call->talkerView_ = RemoteView::create();
  call->useAudioOutputs();
  return call;
}

// The random id serves as the username in the text room and as the id in the video room, which
// lets events from both be matched to one person. The stream made here has an empty back pointer,
// because weak_from_this() yields nothing during construction; join() replaces it.
Call::Call(std::shared_ptr<NetLoop> loop, JanusOptions options)
    : loop_(std::move(loop)), options_(std::move(options)), selectedDevice_(options_.selectedDevice) {
  if (!options_.now) options_.now = wallNow;
  gchar* uuid = g_uuid_string_random();
  me_.clientId = uuid;
  g_free(uuid);
  localStream_ = std::make_shared<JanusStream>(std::weak_ptr<Call>(), "stream-" + me_.clientId, me_.clientId, true);
}

// close() does nothing on a call that has already ended, so destroying one after fail() or end()
// is harmless.
Call::~Call() { close(); }

// Ends the call without telling the delegate. The phase changes first, so a callback that runs
// during the teardown already sees an ended call and stops.
void Call::close() {
  if (phase_ == Phase::ended) return;
  phase_ = Phase::ended;
  stopMedia();
  if (connection_) connection_->close();
}

// Leaves the phase as it is, unlike close(); the call ends only if a loss is then reported through
// onLost().
void Call::dropConnection() {
  if (connection_) connection_->dropConnection();
}

// --- Joining ---------------------------------------------------------------------------------

void Call::join(const std::string& token, std::weak_ptr<KivRoomDelegate> delegate, const json& publishStreamInfo) {
  delegate_ = std::move(delegate);
  // Same id as the constructor's stream, but now with a working pointer back to the call, since
  // create() has put it in a shared_ptr by this time.
  localStream_ = std::make_shared<JanusStream>(weak_from_this(), "stream-" + me_.clientId, me_.clientId, true);
  // Anything but an object leaves the mute flags alone; inside an object a missing key means not
  // muted. The flags travel in displayText(), so the room learns them with the join itself.
  if (publishStreamInfo.is_object()) {
    me_.audioMuted = publishStreamInfo.value("audioMuted", false);
    me_.videoMuted = publishStreamInfo.value("videoMuted", false);
  }
  std::string error;
  token_ = Token::parse(token, options_.now(), &error);
  if (!token_) {
    // Answered on the main queue, like every other outcome of a join.
    ui::async([weak = weak_from_this(), error] {
      if (auto self = weak.lock()) self->fail(error);
    });
    return;
  }
  me_.name = token_->name;
  role_ = token_->role;
  // A participant gets the mode and the room name later, from the description in the answer to the
  // video room join.
  if (token_->isModerator()) {
    mode_ = token_->mode;
    roomName_ = token_->roomName;
  }
  localStream_->setOwnerName(me_.name);

  SignallingOptions so;
  so.url = token_->server;
  so.iceAddress = options_.iceAddress;
  so.requestTimeout = options_.requestTimeout;
  so.keepaliveInterval = options_.keepaliveInterval;
  // The call holds the connection and the connection holds these callbacks, so capturing a
  // shared_ptr would form a cycle and neither would be freed.
  auto weak = weak_from_this();
  Connection::Listener listener{
      [weak](const json& m) { if (auto self = weak.lock()) self->onEvent(m); },
      [weak](const json& m) { if (auto self = weak.lock()) self->onData(m); },
      [weak](const std::string& r) { if (auto self = weak.lock()) self->onLost(r); }};
  connection_ = Connection::create(loop_, so, std::move(listener));
  ui::log::debug("janus: joining room {} as {}", token_->room, token_->role);
  connection_->open(token, [weak](const std::string& error) {
    auto self = weak.lock();
    // The call may have been closed, or have failed, while the request was under way; a late
    // answer must not revive it.
    if (!self || self->phase_ != Phase::joining) return;
    if (!error.empty()) {
      // The error comes as plain text, so the refusal is recognised by searching for it. Other
      // errors reach the delegate unchanged.
      if (error.find("server error 403") != std::string::npos)
        return self->fail("the server refused the token (its signature does not match, or it has expired)");
      return self->fail(error);
    }
    self->connection_->attach(kVideoRoom, [weak](Connection::Handle handle, const std::string& error) {
      auto self = weak.lock();
      if (!self || self->phase_ != Phase::joining) return;
      if (!error.empty()) return self->fail(error);
      // Kept because onEvent() compares an event's sender with it to tell the video room's events
      // from the rest.
      self->videoRoom_ = handle;
      self->openRoom();
    });
  });
}

// A moderator opens the room on the server (both plugins) if it is not open yet.
void Call::openRoom() {
  // The step both roles share: a participant runs it at once, a moderator after both create
  // requests are answered. It attaches the text room anew, so a moderator uses one handle for the
  // create and another, stored in textRoom_, for the data channel.
  auto weak = weak_from_this();
  auto next = [weak] {
    auto self = weak.lock();
    if (!self || self->phase_ != Phase::joining) return;
    self->connection_->attach(kTextRoom, [weak](Connection::Handle handle, const std::string& error) {
      auto self = weak.lock();
      if (!self || self->phase_ != Phase::joining) return;
      if (!error.empty()) return self->fail(error);
      self->textRoom_ = handle;
      self->connection_->openData(handle, [weak](const std::string& error) {
        auto self = weak.lock();
        if (!self || self->phase_ != Phase::joining) return;
        if (!error.empty()) return self->fail("the data channel did not open: " + error);
        self->joinTextRoom();
      });
    });
  };
  if (!token_->isModerator()) return next();
  const Token& t = *token_;
  // Sent as a JSON string inside the request; joinVideoRoom() parses it back, which is how
  // participants learn the room's name and mode.
  json description = {{"name", t.roomName}, {"mode", t.mode}};
  json create = {{"request", "create"},     {"room", t.room},          {"admin_key", t.adminKey},
                 {"secret", t.roomSecret},  {"pin", t.pin},            {"is_private", true},
                 {"description", description.dump()}, {"notify_joining", true}, {"publishers", 100},
                 {"audiolevel_event", true}};
  if (!t.recordings.empty()) create["rec_dir"] = t.recordings;
  connection_->message(videoRoom_, create, [weak, next](const json& answer, const std::string& transportError) {
    auto self = weak.lock();
    if (!self || self->phase_ != Phase::joining) return;
    int code = 0;
    std::string error = errorOf(answer, transportError, &code);
    // Code 427 is let through, so a moderator who finds the room already open carries on to the
    // chat instead of failing.
    if (!error.empty() && code != 427) return self->fail("the room could not be opened: " + error);
    // The text room has its own handle; its create and kick work over the plain API.
    self->connection_->attach(kTextRoom, [weak, next](Connection::Handle handle, const std::string& error) {
      auto self = weak.lock();
      if (!self || self->phase_ != Phase::joining) return;
      if (!error.empty()) return self->fail(error);
      const Token& t = *self->token_;
      json create = {{"request", "create"}, {"room", t.room},  {"admin_key", t.adminKey},
                     {"secret", t.roomSecret}, {"pin", t.pin}, {"is_private", true}};
      self->connection_->message(handle, create, [weak, next, handle](const json& answer, const std::string& transportError) {
        auto self = weak.lock();
        if (!self || self->phase_ != Phase::joining) return;
        int code = 0;
        std::string error = errorOf(answer, transportError, &code);
        // Code 418 plays the same part for the text room; any other error ends the join.
        if (!error.empty() && code != 418) return self->fail("the room's chat could not be opened: " + error);
        next();
      });
    });
  });
}

// The text room is joined before the video room, so moderators' hellos can arrive before the
// roster does. vouched_ keeps them until the roster is there to be checked against.
void Call::joinTextRoom() {
  json join = {{"textroom", "join"}, {"room", token_->room}, {"username", me_.clientId},
               {"display", me_.name}, {"pin", token_->pin}};
  connection_->dataRequest(join, [weak = weak_from_this()](const json& answer, const std::string& transportError) {
    auto self = weak.lock();
    if (!self || self->phase_ != Phase::joining) return;
    int code = 0;
    std::string error = errorOf(answer, transportError, &code);
    // The known codes are tested before the general error, which would otherwise give the user the
    // server's wording instead of the likely cause.
    if (code == 417) return self->fail("the room is not open yet (no moderator has opened it)");
    if (code == 419) return self->fail("the server refused the room's pin (the token is for another room)");
    if (!error.empty()) return self->fail("the room's chat refused the join: " + error);
    // A moderator says so to the room at once, with the secret, so that the others can show it.
    if (self->token_->isModerator()) self->announceHello("*");
    self->joinVideoRoom();
  });
}

void Call::joinVideoRoom() {
  // Remembered so that publishDisplay() can tell whether the room already has the current state
  // and skip a needless request.
  displaySent_ = displayText();
  json join = {{"request", "join"}, {"ptype", "publisher"}, {"room", token_->room}, {"id", me_.clientId},
               {"display", displaySent_}, {"pin", token_->pin}};
  connection_->message(videoRoom_, join, [weak = weak_from_this()](const json& answer, const std::string& transportError) {
    auto self = weak.lock();
    if (!self || self->phase_ != Phase::joining) return;
    int code = 0;
    std::string error = errorOf(answer, transportError, &code);
    if (code == 426) return self->fail("the room is not open yet (no moderator has opened it)");
    if (code == 433) return self->fail("the server refused the room's pin (the token is for another room)");
    if (!error.empty()) return self->fail("the room refused the join: " + error);
    const json* data = pluginData(answer);
    if (!data || data->value("videoroom", "") != "joined") return self->fail("the room's answer to the join is not a join");
    // From here on the roster can be relied on to be filled in, so a hello may complete the join
    // in onAnnouncement().
    self->joinedVideoRoom_ = true;
    json description = parseJson(data->value("description", json()));
    // A missing or unreadable description is no error: the name and mode then keep the values they
    // had.
    if (description.is_object()) {
      self->roomName_ = description.value("name", self->roomName_);
      self->mode_ = description.value("mode", self->mode_);
    }
    // Someone may stand in both lists; addParty() ignores an id it already has. Nobody is
    // announced yet, as connect() presents the whole roster at once.
    for (const char* list : {"attendees", "publishers"}) {
      auto it = data->find(list);
      if (it == data->end() || !it->is_array()) continue;
      for (const auto& p : *it)
        if (p.is_object() && p.contains("id") && p["id"].is_string())
          self->addParty(p["id"].get<std::string>(), p.value("display", std::string()), false);
    }
    // Comes after the loop so that the publishers have their roster entries before their media is
    // looked at.
    if (auto it = data->find("publishers"); it != data->end()) self->onPublishers(*it);
    self->waitForModerators();
  });
}

// Connects at once when nobody's claim to moderate is still open. Otherwise the last missing hello
// and the timer race: whichever comes first connects, and the phase check stops the other. When
// the timer wins, dict() lists the unvouched ones as participants.
void Call::waitForModerators() {
  auto unvouched = [this] {
    return std::any_of(parties_.begin(), parties_.end(),
                       [&](const Party& p) { return p.claimsModerator && !isModerator(p.clientId); });
  };
  if (!unvouched()) return connect();
  ui::asyncAfter(options_.moderatorWait, [weak = weak_from_this()] {
    if (auto self = weak.lock(); self && self->phase_ == Phase::joining) self->connect();
  });
}

void Call::connect() {
  if (phase_ != Phase::joining) return;
  phase_ = Phase::connected;
  // Set for the whole roster, including those whose claim was not vouched for, so that a later
  // showParty() does not announce them a second time.
  for (auto& p : parties_) p.shown = true;
  json userList = json::array(), approved = json::array(), raised = json::array();
  for (const auto& p : parties_) userList.push_back(dict(p));
  userList.push_back(myDict());
  // Sorts each hand into one of two lists by its approved flag: hands p1 (approved) and p2
  // (waiting) give approvedHands p1 and raisedHands p2.
  for (const auto& hand : hands_) (hand.approved ? approved : raised).push_back(handDict(hand.clientId));
  json metadata = {{"room", {{"name", roomName_}, {"settings", {{"mode", mode_}}}}},
                   {"userList", userList},
                   {"approvedHands", approved},
                   {"raisedHands", raised}};
  ui::log::debug("janus: connected to a {} room with {} others", mode_, parties_.size());
  toRoomDelegate([&](KivRoomDelegate& d) { d.roomDidConnect(room_, metadata); });
  for (const auto& p : parties_) {
    if (phase_ != Phase::connected) return;  // the delegate may have left already
    toRoomDelegate([&](KivRoomDelegate& d) { d.roomDidAddedStream(room_, p.stream); });
  }
  if (phase_ != Phase::connected) return;
  // Fills the view before the delegate receives it, so that it is not first shown without tiles.
  refreshTiles();
  toRoomDelegate([&](KivRoomDelegate& d) { d.roomDidActiveTalkerView(room_, talkerView_); });
  if (phase_ != Phase::connected) return;
  startPublishing();
  // Subscribes to those whose audio or video mid is known by now; the others have nothing to
  // receive yet.
  for (const auto& p : parties_)
    if (!p.audioMid.empty() || !p.videoMid.empty()) subscribeTo(p.clientId);
}

// The outcome of a join that did not succeed. Once the phase is ended, further failures return at
// the top, so the delegate hears of one error. It gets null for the room, because it was never
// told of a connected one.
void Call::fail(const std::string& reason) {
  if (phase_ == Phase::ended) return;
  ui::log::warn("janus: the join failed: {}", reason);
  phase_ = Phase::ended;
  stopMedia();
  if (connection_) connection_->close();
  toRoomDelegate([&](KivRoomDelegate& d) { d.roomDidError(nullptr, json::array({{{"desc", reason}}})); });
}

void Call::end(const std::string& cause, const std::string& message) {
  if (phase_ == Phase::ended) return;
  const bool wasJoining = phase_ == Phase::joining;
  // The delegate has not seen roomDidConnect yet, so an end during the join is reported as an
  // error and not as a disconnect.
  if (wasJoining) return fail(message);
  phase_ = Phase::ended;
  ui::log::info("janus: the call ended ({}): {}", cause, message);
  stopMedia();
  // Holds the delegate and copies of the texts, not the call, so the notice can still be given if
  // the call is destroyed before the connection runs it.
  auto tell = [weak = delegate_, cause, message] {
    if (auto d = weak.lock()) d->didRoomDisconnect(json::array({{{"msg", message}, {"cause", cause}}}));
  };
  // With a connection the notice is handed to its close(); without one there is nothing to close
  // and it is given directly.
  if (connection_) connection_->close(tell);
  else tell();
}

// A loss reported after the call has ended goes through to end(), which ignores it.
void Call::onLost(const std::string& reason) {
  if (phase_ == Phase::joining) return fail("the connection to the server was lost: " + reason);
  end("connection", "The connection to the server was lost: " + reason);
}

// --- Events ----------------------------------------------------------------------------------

void Call::onEvent(const json& message) {
  if (phase_ == Phase::ended) return;
  const std::string kind = message.value("janus", "");
  const auto sender = message.value("sender", std::uint64_t{0});
  // The sender is the plugin handle. An event from the video room that carries no plugin data is
  // dropped without a log line.
  if (kind == "event" && sender == videoRoom_) {
    if (const json* data = pluginData(message)) onVideoRoomEvent(*data);
    return;
  }
  // Only a connected call ends here. During the join this event is just logged, and the pending
  // step's own answer decides the outcome.
  if ((kind == "hangup" || kind == "detached") && sender == textRoom_ && phase_ == Phase::connected) {
    return end("connection", "The room's chat connection ended: " + message.value("reason", std::string("hangup")));
  }
  // Unlike the text room, a mere hangup on this handle does not end the call; only a detach does.
  if (kind == "detached" && sender == videoRoom_) return end("connection", "The server ended the call");
  ui::log::debug("janus: event \"{}\" ignored", kind);
}

// One event may carry several of these keys, so the tests follow one another instead of excluding
// each other, and the function returns early only for the call's own end or departure.
void Call::onVideoRoomEvent(const json& data) {
  if (data.value("videoroom", "") == "destroyed") return end("destroyed", "The room was closed");
  if (auto it = data.find("joining"); it != data.end() && it->is_object() && (*it)["id"].is_string()) {
    // Announced only when connected; an arrival during the join is kept in the roster and
    // presented by connect().
    addParty((*it)["id"].get<std::string>(), it->value("display", std::string()), phase_ == Phase::connected);
  }
  if (auto it = data.find("publishers"); it != data.end() && it->is_array()) {
    // A publisher may turn up without a joining event having been seen, so it gets its roster
    // entry before onPublishers() runs.
    for (const auto& p : *it)
      if (p.is_object() && p["id"].is_string() && !find(p["id"].get<std::string>()))
        addParty(p["id"].get<std::string>(), p.value("display", std::string()), phase_ == Phase::connected);
    onPublishers(*it);
  }
  if (auto it = data.find("unpublished"); it != data.end() && it->is_string()) unsubscribe(it->get<std::string>());
  if (auto it = data.find("leaving"); it != data.end() && it->is_string()) {
    const std::string who = it->get<std::string>();
    // Either value means that this client itself is leaving. It is news only when the reason is a
    // kick; a departure of its own is already being handled.
    if (who == "ok" || who == me_.clientId) {
      if (data.value("reason", "") == "kicked") return end("drop", "A moderator removed you from the room");
      return;
    }
    removeParty(who);
  }
  if (auto it = data.find("kicked"); it != data.end() && it->is_string()) {
    const std::string who = it->get<std::string>();
    if (who == me_.clientId) return end("drop", "A moderator removed you from the room");
    removeParty(who);
  }
  // An id with a display but without "joining" is a change in someone's state, sent by that
  // client's publishDisplay().
  if (auto it = data.find("id"); it != data.end() && it->is_string() && data.contains("display") && !data.contains("joining")) {
    if (Party* p = find(it->get<std::string>())) applyDisplay(*p, parseJson(data["display"]));
  }
  if (data.contains("error_code")) ui::log::debug("janus: a room error event: {}", data.value("error", std::string()));
}

void Call::onData(const json& message) {
  if (phase_ == Phase::ended) return;
  const std::string kind = message.value("textroom", "");
  // A message that names another room is dropped; one that names no room goes on.
  if (message.contains("room") && message["room"] != token_->room) return;
  if (kind == "message") {
    if (!message["from"].is_string()) return;
    onWhisperOrMessage(message["from"].get<std::string>(), parseJson(message["text"]), message.value("whisper", false));
  } else if (kind == "announcement") {
    json act = parseJson(message["text"]);
    if (act.is_object()) onAnnouncement(act);
  } else if (kind == "join") {
    // Someone arrives: every moderator vouches for itself to the newcomer, with the room's state.
    if (token_->isModerator() && message["username"].is_string() && message["username"] != me_.clientId)
      announceHello(message["username"].get<std::string>());
  } else if (kind == "kicked") {
    // Removal of others is not acted on here: the roster follows the video room's own kicked and
    // leaving events.
    if (message.value("username", "") == me_.clientId) end("drop", "A moderator removed you from the room");
  } else if (kind == "destroyed") {
    end("destroyed", "The room was closed");
  }
}

void Call::onAnnouncement(const json& act) {
  const std::string kind = act.value("kiv", "");
  const std::string by = act.value("by", "");
  if (kind == "hello") {
    if (by.empty()) return;
    // A hello is what vouches for its sender: announce() sends the room secret along with it.
    // Several may come from one moderator, so the id is stored once and the greeting steps below
    // run only the first time.
    const bool news = std::find(vouched_.begin(), vouched_.end(), by) == vouched_.end();
    if (news) vouched_.push_back(by);
    const std::string forWhom = act.value("for", "");
    // The room's state is taken only while joining and only from a hello addressed to this client;
    // later changes arrive as announcements of their own. If several moderators answer, the last
    // state replaces the earlier ones.
    if (phase_ == Phase::joining && forWhom == me_.clientId && act.contains("state") && act["state"].is_object()) {
      const json& state = act["state"];
      recording_ = state.value("recording", false);
      roomMuted_ = state.value("roomMuted", false);
      hands_.clear();
      // Approved comes first so that it wins over raised: approved [p1] with raised [p1, p2] gives
      // p1 approved and p2 waiting, because handOf() finds p1 the second time.
      for (auto [key, approved] : {std::pair{"approved", true}, std::pair{"raised", false}})
        if (state.contains(key) && state[key].is_array())
          for (const auto& id : state[key])
            if (id.is_string() && handOf(id.get<std::string>()) == hands_.end()) hands_.push_back({id.get<std::string>(), approved});
      // A hand raised before this moderator came reaches it now.
    }
    if (news && by != me_.clientId) {
      auto mine = handOf(me_.clientId);
      // A hello to "*" comes from a moderator who has just joined, while one addressed to a single
      // client comes from a moderator who was there already. Only the former can have missed the
      // request.
      if (mine != hands_.end() && !mine->approved && forWhom == "*") whisper({by}, {{"kiv", "floor"}, {"op", "request"}});
      // Ends the delay that addParty() began for this moderator. Its timer still fires, but
      // showParty() then finds it shown.
      if (Party* p = find(by); p && !p->shown && phase_ == Phase::connected) showParty(by);
    }
    if (phase_ == Phase::joining) {
      bool waiting = std::any_of(parties_.begin(), parties_.end(),
                                 [&](const Party& p) { return p.claimsModerator && !isModerator(p.clientId); });
      // Without the joinedVideoRoom_ test a hello that comes before the roster would find nobody
      // waiting and connect too early.
      if (!waiting && joinedVideoRoom_) connect();
    }
    return;
  }
  if (phase_ != Phase::connected) return;
  const std::string target = act.value("clientId", "");
  if (kind == "mute") {
    // Missing fields have defaults: media other than "video" counts as audio, and an absent mute
    // flag means mute.
    const Media media = act.value("media", "") == "video" ? Media::video : Media::audio;
    if (target == me_.clientId) setOwnMedia(media, act.value("mute", true), true);
  } else if (kind == "roomMute") {
    const bool mute = act.value("mute", true);
    // Stored even for this client's own echo, since announceHello() passes it on to newcomers;
    // only the delegate call is skipped then.
    roomMuted_ = mute;
    if (by == me_.clientId) return;
    toRoomDelegate([&](KivRoomDelegate& d) {
      mute ? d.didHardMuteReceived(json::array({{{"msg", "The moderator muted the room"}}}))
           : d.didHardunMuteReceived(json::array({{{"msg", "The moderator unmuted the room"}}}));
    });
    // Muting the room turns off a participant's open microphone, but unmuting does not turn it
    // back on. Moderators keep theirs.
    if (mute && role_ != "moderator" && !me_.audioMuted) setOwnMedia(Media::audio, true, false);
  } else if (kind == "record") {
    recording_ = act.value("on", false);
    if (by == me_.clientId) return;
    toRoomDelegate([&](KivRoomDelegate& d) {
      recording_ ? d.roomRecordOn(json::array({{{"msg", "Recording started"}}}))
                 : d.roomRecordOff(json::array({{{"msg", "Recording stopped"}}}));
    });
  } else if (kind == "floor") {
    // A moderator's own decision took effect when it was made: its echo, which can come after a
    // later decision on the same hand, must not bring the earlier state back.
    if (by == me_.clientId) return;
    const std::string action = act.value("action", "");
    auto hand = handOf(target);
    if (action == "grant") {
      // A grant may name someone whose request this client never saw, as requests are whispered to
      // moderators only; the hand is then added as approved.
      if (hand == hands_.end()) hands_.push_back({target, true});
      else hand->approved = true;
      talkerView_->setLeader(target);
    } else if (hand != hands_.end()) {
      // Any action other than a grant takes the hand away, whether it was waiting or approved.
      hands_.erase(hand);
    }
    // Everyone has updated the hand by now, but only the person concerned and the moderators are
    // notified.
    if (target != me_.clientId && !isModerator(me_.clientId)) return;
    json payload = json::array({handDict(target)});
    toRoomDelegate([&](KivRoomDelegate& d) {
      if (action == "grant") d.didGrantedFloorRequest(payload);
      else if (action == "deny") d.didDeniedFloorRequest(payload);
      else if (action == "release") d.didReleasedFloorRequest(payload);
    });
  }
}

void Call::onWhisperOrMessage(const std::string& from, const json& body, bool whisper) {
  // Own messages coming back are dropped here, so the sender gets no roomDidMessageReceived for
  // them.
  if (phase_ != Phase::connected || from == me_.clientId || !body.is_object()) return;
  Party* p = find(from);
  if (!p) {
    ui::log::debug("janus: a message from someone not in the room was ignored");
    return;
  }
  const std::string kind = body.value("kiv", "");
  if (kind == "chat" && body["text"].is_string()) {
    json payload = json::array(
        {{{"sender", p->name}, {"message", body["text"].get<std::string>()}, {"senderId", from}, {"broadcast", !whisper}}});
    toRoomDelegate([&](KivRoomDelegate& d) { d.roomDidMessageReceived(room_, payload); });
    return;
  }
  // Floor requests count only as a whisper from a participant to a moderator, and not in "group"
  // mode.
  if (kind == "floor" && whisper && isModerator(me_.clientId) && !isModerator(from) && mode_ != "group") {
    const std::string op = body.value("op", "");
    auto hand = handOf(from);
    json payload = json::array({handDict(from)});
    // The hand's present state decides which request is valid: "request" needs no hand, "cancel" a
    // waiting one and "finish" an approved one. A request repeated after a hello is therefore not
    // reported twice.
    if (op == "request" && hand == hands_.end()) {
      hands_.push_back({from, false});
      toRoomDelegate([&](KivRoomDelegate& d) { d.didFloorRequestReceived(payload); });
    } else if (op == "cancel" && hand != hands_.end() && !hand->approved) {
      hands_.erase(hand);
      toRoomDelegate([&](KivRoomDelegate& d) { d.didCancelledFloorRequest(payload); });
    } else if (op == "finish" && hand != hands_.end() && hand->approved) {
      hands_.erase(hand);
      toRoomDelegate([&](KivRoomDelegate& d) { d.didFinishedFloorRequest(payload); });
    }
    return;
  }
  ui::log::debug("janus: a room message of kind \"{}\" was ignored", kind);
}

// --- Roster ----------------------------------------------------------------------------------

Call::Party* Call::find(const std::string& clientId) {
  // The result points into parties_, so do not keep it across a step that adds or removes a party.
  auto it = std::find_if(parties_.begin(), parties_.end(), [&](const Party& p) { return p.clientId == clientId; });
  return it == parties_.end() ? nullptr : &*it;
}

const Call::Party* Call::party(const std::string& clientId) const { return const_cast<Call*>(this)->find(clientId); }

bool Call::isModerator(const std::string& clientId) const {
  // This client's role comes from its token. For others only a hello counts, never the role they
  // claim in their display.
  if (clientId == me_.clientId) return role_ == "moderator";
  return std::find(vouched_.begin(), vouched_.end(), clientId) != vouched_.end();
}

void Call::addParty(const std::string& clientId, const std::string& display, bool announce) {
  if (clientId == me_.clientId || find(clientId)) return;
  Party p;
  p.clientId = clientId;
  p.stream = std::make_shared<JanusStream>(weak_from_this(), "stream-" + clientId, clientId, false);
  // Clients of this kind send JSON from displayText(). Any other text becomes the name as it
  // stands, so "42", which parses but is not an object, gives the name "42"; empty text gives
  // "Guest".
  json d = json::parse(display, nullptr, false);
  if (d.is_object()) {
    p.name = d.value("name", std::string("Guest"));
    p.claimsModerator = d.value("role", "") == "moderator";
    p.audioMuted = d.value("audioMuted", false);
    p.videoMuted = d.value("videoMuted", false);
  } else {
    p.name = display.empty() ? "Guest" : display;
  }
  p.stream->setOwnerName(p.name);
  parties_.push_back(std::move(p));
  if (!announce) return;
  // One that says it moderates is shown once the room secret vouched for it, or after the wait
  // as a participant.
  if (parties_.back().claimsModerator && !isModerator(clientId)) {
    // Captures the id and not a pointer, because the party may have left by then; showParty()
    // looks it up again and does nothing if it is gone.
    ui::asyncAfter(options_.moderatorWait, [weak = weak_from_this(), clientId] {
      auto self = weak.lock();
      if (self && self->phase_ == Phase::connected) self->showParty(clientId);
    });
    return;
  }
  showParty(clientId);
}

void Call::showParty(const std::string& clientId) {
  Party* p = find(clientId);
  if (!p || p->shown) return;
  p->shown = true;
  json payload = json::array({dict(*p)});
  // The payload and the stream are copied out before the delegate runs, since it may change the
  // roster and leave p dangling.
  auto stream = p->stream;
  toRoomDelegate([&](KivRoomDelegate& d) { d.roomUserDidJoined(room_, payload); });
  if (phase_ != Phase::connected) return;
  toRoomDelegate([&](KivRoomDelegate& d) { d.roomDidAddedStream(room_, stream); });
  refreshTiles();
}

void Call::removeParty(const std::string& clientId) {
  auto it = std::find_if(parties_.begin(), parties_.end(), [&](const Party& p) { return p.clientId == clientId; });
  if (it == parties_.end()) return;
  // Read before anything is erased. The role in dict() depends on vouched_, so building the
  // payload later would report a departing moderator as a participant.
  const bool shown = it->shown;
  json payload = json::array({dict(*it)});
  parties_.erase(it);
  unsubscribe(clientId);
  if (auto hand = handOf(clientId); hand != hands_.end()) hands_.erase(hand);
  // Someone who returns under the same id has to be vouched for again.
  vouched_.erase(std::remove(vouched_.begin(), vouched_.end(), clientId), vouched_.end());
  refreshTiles();
  // The delegate is not told that someone left whom it never saw arrive.
  if (shown && phase_ == Phase::connected)
    toRoomDelegate([&](KivRoomDelegate& d) { d.roomUserDidDisconnected(room_, payload); });
}

void Call::refreshTiles() {
  std::vector<RemoteView::Tile> tiles;
  // The whole list is handed over in roster order on each change, so joins, departures and mute
  // changes need no separate handling.
  for (const auto& q : parties_) tiles.push_back({q.clientId, q.name, q.audioMuted, q.videoMuted});
  talkerView_->setTiles(tiles);
}

void Call::applyDisplay(Party& p, const json& display) {
  if (!display.is_object()) return;
  // A missing key keeps the old value. With both flags false, a display holding only audioMuted
  // true sets audioChanged alone, so only the audio mute callback runs.
  const bool audio = display.value("audioMuted", p.audioMuted);
  const bool video = display.value("videoMuted", p.videoMuted);
  const bool audioChanged = audio != p.audioMuted, videoChanged = video != p.videoMuted;
  p.audioMuted = audio;
  p.videoMuted = video;
  // The tile shows the initials while the camera is off, and the mark while the microphone is.
  if (audioChanged || videoChanged) refreshTiles();
  // The new flags are already stored, so someone not yet shown appears in the right state later.
  if (!p.shown || phase_ != Phase::connected) return;
  json payload = json::array({{{"user", dict(p)}}});
  // Copied because the first callback may remove the party, and the second one still needs the
  // stream.
  auto stream = p.stream;
  if (audioChanged)
    toStreamDelegate([&](KivStreamDelegate& d) {
      audio ? d.streamDidRemoteStreamAudioMute(stream, payload) : d.streamDidRemoteStreamAudioUnMute(stream, payload);
    });
  if (videoChanged)
    toStreamDelegate([&](KivStreamDelegate& d) {
      video ? d.streamDidRemoteStreamVideoMute(stream, payload) : d.streamDidRemoteStreamVideoUnMute(stream, payload);
    });
}

json Call::dict(const Party& p) const {
  return {{"clientId", p.clientId}, {"name", p.name}, {"role", isModerator(p.clientId) ? "moderator" : "participant"},
          {"audioMuted", p.audioMuted}, {"videoMuted", p.videoMuted}};
}

json Call::myDict() const {
  return {{"clientId", me_.clientId}, {"name", me_.name}, {"role", role_}, {"audioMuted", me_.audioMuted},
          {"videoMuted", me_.videoMuted}};
}

json Call::handDict(const std::string& clientId) const { return {{"clientId", clientId}, {"name", nameOf(clientId)}}; }

std::string Call::nameOf(const std::string& clientId) const {
  if (clientId == me_.clientId) return me_.name;
  const Party* p = party(clientId);
  // Gives an empty name for someone who is no longer in the roster, which handDict() then passes
  // on.
  return p ? p->name : std::string();
}

std::vector<std::string> Call::moderatorIds(bool includeMe) const {
  std::vector<std::string> out;
  // Goes by the roster, so a vouched id that has not appeared in the video room is left out. The
  // own id, if wanted, comes last.
  for (const auto& p : parties_)
    if (isModerator(p.clientId)) out.push_back(p.clientId);
  if (includeMe && role_ == "moderator") out.push_back(me_.clientId);
  return out;
}

std::string Call::displayText() const {
  // Holds the keys that addParty() and applyDisplay() read. nlohmann::json sorts object keys, so
  // equal state gives equal text, which the comparison in publishDisplay() depends on.
  return json{{"name", me_.name}, {"role", role_}, {"audioMuted", me_.audioMuted}, {"videoMuted", me_.videoMuted}}.dump();
}

std::vector<Call::Hand>::iterator Call::handOf(const std::string& clientId) {
  // Returns hands_.end() when there is none. Adding or erasing a hand may invalidate the iterator.
  return std::find_if(hands_.begin(), hands_.end(), [&](const Hand& h) { return h.clientId == clientId; });
}

// --- Sending ---------------------------------------------------------------------------------

void Call::announce(const json& actIn, std::function<void(const std::string&)> done) {
  json act = actIn;
  // Receivers compare this id with their own to recognise an echo, and a hello is credited to it.
  act["by"] = me_.clientId;
  json request = {{"textroom", "announcement"}, {"room", token_->room}, {"secret", token_->roomSecret}, {"text", act.dump()}};
  connection_->dataRequest(request, [done](const json& answer, const std::string& transportError) {
    std::string error = errorOf(answer, transportError);
    if (!error.empty()) ui::log::warn("janus: an announcement failed: {}", error);
    if (done) done(error);
  });
}

void Call::whisper(const std::vector<std::string>& to, const json& body, std::function<void(const std::string&)> done) {
  json request = {{"textroom", "message"}, {"room", token_->room}, {"text", body.dump()}, {"ack", true}};
  // With no recipients nothing is sent, and done hears success before whisper() returns.
  if (to.empty()) {
    if (done) done({});
    return;
  }
  request["tos"] = to;
  connection_->dataRequest(request, [done](const json& answer, const std::string& transportError) {
    std::string error = errorOf(answer, transportError);
    if (done) done(error);
  });
}

void Call::announceHello(const std::string& forWhom) {
  json act = {{"kiv", "hello"}, {"for", forWhom}};
  // Only a single newcomer needs the state, and only a connected moderator gives it, since its own
  // picture may be incomplete before that.
  if (forWhom != "*" && phase_ == Phase::connected) {
    json approved = json::array(), raised = json::array();
    for (const auto& h : hands_) (h.approved ? approved : raised).push_back(h.clientId);
    act["state"] = {{"recording", recording_}, {"roomMuted", roomMuted_}, {"approved", approved}, {"raised", raised}};
  }
  announce(act);
}

void Call::eventError(const std::string& desc) {
  // Reports a problem without ending the call, unlike fail().
  toRoomDelegate([&](KivRoomDelegate& d) { d.roomDidEventError(room_, json::array({{{"desc", desc}}})); });
}

// The server may take two requests of one session in either order, so a display change waits
// for the one before it to be answered, and then the latest state goes (quick changes in a row
// end with the others seeing the last one, not an earlier one). A display the room already has
// is not sent again.
void Call::publishDisplay() {
  // Mute, unmute and mute in quick succession send the first state and only set the waiting flag
  // for the other two. When the answer comes, the text equals displaySent_ again and nothing more
  // goes out.
  if (displayBusy_) {
    displayWaiting_ = true;
    return;
  }
  std::string text = displayText();
  if (text == displaySent_) return;
  displaySent_ = text;
  displayBusy_ = true;
  connection_->message(videoRoom_, {{"request", "configure"}, {"display", std::move(text)}},
                       [weak = weak_from_this()](const json& answer, const std::string& transportError) {
                         std::string error = errorOf(answer, transportError);
                         if (!error.empty()) ui::log::warn("janus: the media state did not reach the room: {}", error);
                         auto self = weak.lock();
                         if (!self || self->phase_ == Phase::ended) return;
                         self->displayBusy_ = false;
                         // An empty string matches no displayText(), so the next publishDisplay()
                         // sends even if the state is unchanged. Nothing is retried by itself
                         // unless a change is waiting.
                         if (!error.empty()) self->displaySent_.clear();  // not known to be there: send again
                         // The flag is cleared before the call, so a change made during the new
                         // request can set it again.
                         if (std::exchange(self->displayWaiting_, false)) self->publishDisplay();
                       });
}

// The flag is changed first because publishDisplay() and myDict() read it; in the other order the
// room would be sent the old state.
void Call::setOwnMedia(Media media, bool mute, bool byModerator) {
  (media == Media::audio ? me_.audioMuted : me_.videoMuted) = mute;
  if (media == Media::video) localStream_->setVideoMuted(mute);
  setSending(media, !mute);
  publishDisplay();
  json msg = {{"msg", mediaMessage(media, mute)}};
  toRoomDelegate([&](KivRoomDelegate& d) { media == Media::audio ? d.didAudioEvents(msg) : d.didVideoEvents(msg); });
  // A camera switched by a moderator brings this second notice, on the stream delegate; for audio
  // the room delegate's message is the only one.
  if (byModerator && media == Media::video) {
    json payload = json::array({{{"user", myDict()}}});
    toStreamDelegate([&](KivStreamDelegate& d) {
      mute ? d.streamDidHardVideoMute(localStream_, payload) : d.streamDidHardVideoUnMute(localStream_, payload);
    });
  }
}

}  // namespace kiv::janus
