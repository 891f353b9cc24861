// Fuzz target: every SDK callback the call view handles, with any payload, at any point of a
// call, with any panel open, opening or closed.
//
// Input layout:
//   byte 0  the call: bit 0 moderator, bit 1 lecture room, bit 2 the join returns no stream,
//           bit 3 the user list lacks the own record, bit 4 the room never connects first,
//           bit 5 an active-talker view arrives after connecting, bit 6 the metadata carries
//           hands, bit 7 the room reports no own client id
//   byte 1  the panel: bits 0-2 which (none, participants, group chat, private chat, menu,
//           floor requests, audio devices), bits 3-4 its state (open, opening, closed, closing);
//           bit 5: the host takes the call view down as soon as it is told the call ended;
//           bit 6: a second call view lives on the same window and gets every event too;
//           bit 7: a host observer of the roster notifications calls back into the kit from
//           inside them (drops the newcomer, lets someone join, edits the roster, opens or
//           closes the panel)
//   then up to 64 events separated by 0x00 bytes, each [selector][payload bytes]:
//           selector bits 0-5 the callback (beyond the table: the same callbacks with no room or
//           stream argument), bits 6-7 how the payload is delivered (as parsed, wrapped in an
//           array, absent, or set into the callback's usual payload at the place the payload's
//           first byte picks). The payload bytes are JSON, or taken as one text when they are not.
//           The four highest selectors (bits 6-7 ignored) are the user's and the screen's:
//           0x3c a crowd: [n][kind], n x 40 participants join (kind even) or the first n x 40
//                listed leave one by one (kind odd);
//           0x3d a finger: [kind][x0][y0][x1][y1], a tap at (x0, y0) or a drag to (x1, y1) on
//                the window (a pan of the preview, a scroll of a table);
//           0x3e typing: the rest of the event typed into the open chat panel, then Send;
//           0x3f a frame: the window laid out and drawn.
// Every input ends with a frame drawn, and with the open participant panel checked against the
// roster.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/FuzzCall.h"
#include "kit/chat/KivChatViewListView.h"
#include "kit/chrome/KivLoaderView.h"
#include "kit/core/sdk/KivPayloadReader.h"
#include "kit/roster/KivParticipantListView.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "ui/core/NotificationCenter.h"
#include "ui/render/Renderer.h"
#include "ui/testing/Touch.h"

namespace kiv::fuzzing {
namespace {

using nlohmann::json;

struct Callback {
  const char* name;
  // The payload the SDK usually sends with it.
  json usual;
  std::function<void(FuzzCall&, const KivPayload&, bool noObject)> deliver;
};

// A value of any kind read as a device name, the way a host's log would print it (bounded: the
// value may nest arbitrarily deep).
std::string textOf(const KivPayload& payload) {
  if (!payload) return {};
  if (payload->is_string()) return payload->get<std::string>();
  return payload::describe(*payload);
}

// The stream an event names: a remote stream for a payload that is there and not null.
std::shared_ptr<KivStream> streamFor(FuzzCall& call, const KivPayload& payload, bool noObject) {
  if (noObject || !payload || payload->is_null()) return nullptr;
  return call.sdk.remoteStream();
}

// The view a talker-view event hands over: mostly a fresh view, sometimes one already in the
// tree (the call view itself, its loader, the window) as a confused SDK might.
std::shared_ptr<ui::View> talkerFor(FuzzCall& call, const KivPayload& payload, bool noObject) {
  if (noObject || !payload || payload->is_null()) return nullptr;
  if (payload->is_number_unsigned()) {
    switch (payload->get<uint64_t>() % 4) {
      case 1: return call.view;
      case 2: return call.window;
      case 3: return call.view->loader;
      default: break;
    }
  }
  return ui::View::create();
}

std::vector<Callback> makeCallbacks() {
  auto person = [](const char* id, const char* name, const char* role, bool audio, bool video) {
    return json{{"clientId", id}, {"name", name}, {"role", role}, {"audioMuted", audio}, {"videoMuted", video}};
  };
  auto hand = [](const char* id, const char* name) { return json::array({{{"clientId", id}, {"name", name}}}); };
  const json success = json::array({{{"msg", "Success"}}});
  const json empty = json::array({json::object()});

  using P = const KivPayload&;
  using F = FuzzCall&;
  auto room = [](F c, bool no) { return no ? nullptr : c.sdk.room(); };
  std::vector<Callback> table = {
      {"roomDidConnect", FuzzCall::metadata(true, true, true),
       [=](F c, P p, bool no) { c.view->roomDidConnect(room(c, no), p); }},
      {"roomDidError", json::array({{{"code", 4001}, {"msg", "token expired"}}}),
       [=](F c, P p, bool no) { c.view->roomDidError(room(c, no), p); }},
      {"roomDidEventError", json::array({{{"desc", "The operation failed"}}}),
       [=](F c, P p, bool no) { c.view->roomDidEventError(room(c, no), p); }},
      {"roomDidAddedStream", json(true),
       [=](F c, P p, bool no) { c.view->roomDidAddedStream(room(c, no), streamFor(c, p, no)); }},
      {"roomDidPublishStream", json(true),
       [=](F c, P p, bool no) { c.view->roomDidPublishStream(room(c, no), streamFor(c, p, no)); }},
      {"roomDidSubscribeStream", json(true),
       [=](F c, P p, bool no) { c.view->roomDidSubscribeStream(room(c, no), streamFor(c, p, no)); }},
      {"roomDidActiveTalkerList", json::array({{{"clientId", "a"}}}),
       [=](F c, P p, bool no) { c.view->roomDidActiveTalkerList(room(c, no), p); }},
      {"roomDidActiveTalkerView", json(0u),
       [=](F c, P p, bool no) { c.view->roomDidActiveTalkerView(room(c, no), talkerFor(c, p, no)); }},
      {"roomDidScreenShareStarted", empty, [=](F c, P p, bool no) { c.view->roomDidScreenShareStarted(room(c, no), p); }},
      {"roomDidScreenShareStopped", empty, [=](F c, P p, bool no) { c.view->roomDidScreenShareStopped(room(c, no), p); }},
      {"roomDidSetTalkerCount", empty, [=](F c, P p, bool no) { c.view->roomDidSetTalkerCount(room(c, no), p); }},
      {"roomDidCanvasStarted", empty, [=](F c, P p, bool no) { c.view->roomDidCanvasStarted(room(c, no), p); }},
      {"roomDidCanvasStopped", empty, [=](F c, P p, bool no) { c.view->roomDidCanvasStopped(room(c, no), p); }},
      {"didRoomDisconnect", json::array({{{"msg", "room disconnected"}}}),
       [](F c, P p, bool) { c.view->didRoomDisconnect(p); }},
      {"didAudioEvents", json{{"msg", "Audio Off"}}, [](F c, P p, bool) { c.view->didAudioEvents(p); }},
      {"didVideoEvents", json{{"msg", "Video Off"}}, [](F c, P p, bool) { c.view->didVideoEvents(p); }},
      {"didNotifyDeviceUpdate", json("Speaker"), [](F c, P p, bool) { c.view->didNotifyDeviceUpdate(textOf(p)); }},
      {"roomUserDidJoined", json::array({person("c", "Cara Diaz", "participant", false, true)}),
       [=](F c, P p, bool no) { c.view->roomUserDidJoined(room(c, no), p); }},
      {"roomUserDidDisconnected", json::array({person("a", "Anna Lee", "participant", false, false)}),
       [=](F c, P p, bool no) { c.view->roomUserDidDisconnected(room(c, no), p); }},
      {"didFloorRequested", success, [](F c, P p, bool) { c.view->didFloorRequested(p); }},
      {"didFloorCancelled", success, [](F c, P p, bool) { c.view->didFloorCancelled(p); }},
      {"didFloorFinished", success, [](F c, P p, bool) { c.view->didFloorFinished(p); }},
      {"didFloorRequestReceived", hand("c", "Cara Diaz"), [](F c, P p, bool) { c.view->didFloorRequestReceived(p); }},
      {"didCancelledFloorRequest", hand("b", "Bob"), [](F c, P p, bool) { c.view->didCancelledFloorRequest(p); }},
      {"didFinishedFloorRequest", hand("a", "Anna Lee"), [](F c, P p, bool) { c.view->didFinishedFloorRequest(p); }},
      {"didProcessFloorRequested", json::array({{{"request", {{"params", {{"action", "grantFloor"}, {"clientId", "b"}}}}}}}),
       [](F c, P p, bool) { c.view->didProcessFloorRequested(p); }},
      {"didGrantedFloorRequest", hand("b", "Bob"), [](F c, P p, bool) { c.view->didGrantedFloorRequest(p); }},
      {"didDeniedFloorRequest", hand("b", "Bob"), [](F c, P p, bool) { c.view->didDeniedFloorRequest(p); }},
      {"didReleasedFloorRequest", hand("a", "Anna Lee"), [](F c, P p, bool) { c.view->didReleasedFloorRequest(p); }},
      {"roomRecordOn", empty, [](F c, P p, bool) { c.view->roomRecordOn(p); }},
      {"roomRecordOff", empty, [](F c, P p, bool) { c.view->roomRecordOff(p); }},
      {"didhardMute", json::array({{{"result", 0}}}), [](F c, P p, bool) { c.view->didhardMute(p); }},
      {"didhardUnMute", json::array({{{"result", 0}}}), [](F c, P p, bool) { c.view->didhardUnMute(p); }},
      {"didHardMuteReceived", empty, [](F c, P p, bool) { c.view->didHardMuteReceived(p); }},
      {"didHardunMuteReceived", empty, [](F c, P p, bool) { c.view->didHardunMuteReceived(p); }},
      {"roomDidMessageReceived",
       json::array({{{"sender", "Anna Lee"}, {"message", "Hello there"}, {"senderId", "a"}, {"broadcast", false}}}),
       [=](F c, P p, bool no) { c.view->roomDidMessageReceived(room(c, no), p); }},
      {"streamDidHardVideoMute", empty,
       [](F c, P p, bool no) { c.view->streamDidHardVideoMute(no ? nullptr : c.sdk.localStream(), p); }},
      {"streamDidHardVideoUnMute", empty,
       [](F c, P p, bool no) { c.view->streamDidHardVideoUnMute(no ? nullptr : c.sdk.localStream(), p); }},
      {"streamDidRemoteStreamVideoMute", json::array({{{"user", person("a", "Anna Lee", "participant", false, true)}}}),
       [](F c, P p, bool no) { c.view->streamDidRemoteStreamVideoMute(no ? nullptr : c.sdk.remoteStream(), p); }},
      {"streamDidRemoteStreamVideoUnMute", json::array({{{"user", person("a", "Anna Lee", "participant", false, false)}}}),
       [](F c, P p, bool no) { c.view->streamDidRemoteStreamVideoUnMute(no ? nullptr : c.sdk.remoteStream(), p); }},
      {"streamDidRemoteStreamAudioMute", json::array({{{"user", person("b", "Bob", "moderator", true, false)}}}),
       [](F c, P p, bool no) { c.view->streamDidRemoteStreamAudioMute(no ? nullptr : c.sdk.remoteStream(), p); }},
      {"streamDidRemoteStreamAudioUnMute", json::array({{{"user", person("me", "Me", "participant", false, false)}}}),
       [](F c, P p, bool no) { c.view->streamDidRemoteStreamAudioUnMute(no ? nullptr : c.sdk.remoteStream(), p); }},
  };
  return table;
}

const std::vector<Callback>& callbacks() {
  static const std::vector<Callback> table = makeCallbacks();
  return table;
}

// Every place in `value` where another value can stand: the value itself and each element and
// entry below it, as JSON pointers.
void placesIn(const json& value, const json::json_pointer& at, std::vector<json::json_pointer>& out) {
  out.push_back(at);
  if (value.is_array()) {
    for (size_t i = 0; i < value.size(); ++i) placesIn(value[i], at / i, out);
  } else if (value.is_object()) {
    for (const auto& [key, item] : value.items()) placesIn(item, at / key, out);
  }
}

// The usual payload with `value` put at the place `slot` picks; a dictionary value is merged
// into a dictionary it lands on. `value` is moved, never copied: copying a deeply nested value
// would recurse as deep as it nests.
json shaped(const json& usual, json value, uint8_t slot) {
  std::vector<json::json_pointer> places;
  placesIn(usual, json::json_pointer(), places);
  json out = usual;
  json& target = out[places[slot % places.size()]];
  if (target.is_object() && value.is_object()) {
    for (auto& [key, item] : value.items()) target[key] = std::move(item);
  } else {
    target = std::move(value);
  }
  return out;
}

enum Special : size_t { kCrowd = 0x3c, kFinger = 0x3d, kTyping = 0x3e, kFrame = 0x3f };

// Whether this input delivered a connection: the roster read then is announced to no panel (the
// panel follows joins and departures only), so the panel check does not apply.
bool gConnectDelivered = false;

void frame(FuzzCall& call) {
  call.window->layoutIfNeeded();
  auto surface = ui::render::renderToSurface(*call.window, {.scale = 1});
  (void)surface.pixel(0, 0);
}

void crowd(FuzzCall& call, ByteReader& event) {
  const size_t n = event.byte() * 40u;
  const bool leave = event.byte() & 1;
  for (size_t i = 0; i < n && call.view; ++i) {
    if (leave) {
      if (call.view->participantList.empty()) break;
      const auto& first = call.view->participantList.front();
      call.view->roomUserDidDisconnected(call.sdk.room(),
                                         json::array({{{"clientId", first ? first->clientId.value_or("") : ""}}}));
    } else {
      call.view->roomUserDidJoined(call.sdk.room(), json::array({{{"clientId", "crowd" + std::to_string(i)},
                                                                  {"name", "Crowd " + std::to_string(i)},
                                                                  {"role", i % 7 ? "participant" : "moderator"}}}));
    }
    if (call.view && i % 64 == 0) call.window->layoutIfNeeded();
  }
}

void finger(FuzzCall& call, ByteReader& event) {
  const uint8_t kind = event.byte();
  auto point = [&event] { return ui::Point{event.byte() * 390.0 / 255.0, event.byte() * 844.0 / 255.0}; };
  const ui::Point from = point();
  const ui::Point to = point();
  call.window->layoutIfNeeded();
  if (kind & 1) {
    ui::testing::drag(call.window, from, to, 2 + kind % 12);
  } else {
    ui::testing::tap(call.window, from);
  }
}

void typing(FuzzCall& call, ByteReader& event) {
  if (!call.view || !call.view->kivChatView || !call.view->kivChatView->textView) return;
  auto panel = call.view->kivChatView;
  const std::string text(event.take(event.remaining()));
  panel->textView->insertText(text.empty() ? "hi" : text);
  panel->sendMessage();
}

void deliver(FuzzCall& call, ByteReader& event) {
  if (!call.view) return;
  const uint8_t selector = event.byte();
  const auto& table = callbacks();
  switch (selector & 0x3f) {
    case kCrowd: return crowd(call, event);
    case kFinger: return finger(call, event);
    case kTyping: return typing(call, event);
    case kFrame: return frame(call);
    default: break;
  }
  const size_t index = selector & 0x3f;
  const bool noObject = index >= table.size();
  const Callback& callback = table[index % table.size()];
  const int how = selector >> 6;
  const uint8_t slot = how == 3 ? event.byte() : 0;
  json value = jsonFrom(event.take(event.remaining()));

  KivPayload payload;
  switch (how) {
    case 0: payload = std::move(value); break;
    case 1:
      payload = json::array();
      payload->push_back(std::move(value));
      break;
    case 2: break;  // absent
    default: payload = shaped(callback.usual, std::move(value), slot); break;
  }
  // The SDK holds its delegate weakly and keeps it for the length of a callback, as a host may
  // release the view from inside one.
  const auto delegate = call.view;
  if (std::string_view(callback.name) == "roomDidConnect") gConnectDelivered = true;
  callback.deliver(call, payload, noObject);
  if (call.second) {
    // The same event to another call view on the same phone: the two share the settings store
    // and hear each other's notifications.
    std::swap(call.view, call.second);
    const auto other = call.view;
    callback.deliver(call, payload, noObject);
    std::swap(call.view, call.second);
  }
}

// A host observer of the roster notifications that calls back into the kit from inside them,
// a different way each time (nested up to two deep).
struct MeddlingHost {
  FuzzCall& call;
  std::shared_ptr<int> token = std::make_shared<int>(0);
  std::vector<ui::Subscription> subscriptions;
  int depth = 0;
  unsigned turn = 0;
  explicit MeddlingHost(FuzzCall& c) : call(c) {
    for (const char* name : {"userConnected", "userDisconnected", "UserUpdate"}) {
      subscriptions.push_back(ui::NotificationCenter::defaultCenter().addObserver(token, name, [this](const ui::Notification& n) { meddle(n); }));
    }
  }
  // A host that meddles with every one of a crowd's notifications only repeats itself: a few
  // dozen times per input reach every order.
  static constexpr unsigned kMaxTurns = 48;
  void meddle(const ui::Notification& n) {
    if (!call.view || depth >= 2 || turn >= kMaxTurns) return;
    ++depth;
    const auto* record = std::any_cast<std::shared_ptr<KivParticipantModelObject>>(&n.object);
    const std::string id = record && *record ? (*record)->clientId.value_or("") : "";
    switch (turn++ % 6) {
      case 0: call.view->roomUserDidDisconnected(call.sdk.room(), json::array({{{"clientId", id}}})); break;
      case 1:
        call.view->roomUserDidJoined(call.sdk.room(),
                                     json::array({{{"clientId", "meddler" + std::to_string(turn)}, {"role", "participant"}}}));
        break;
      case 2:
        if (!call.view->participantList.empty()) call.view->participantList.pop_front();
        break;
      case 3: call.view->didTapUserList(); break;
      case 4: call.view->closeParticipantList(); break;
      default:
        call.view->streamDidRemoteStreamAudioMute(nullptr, json::array({{{"user", {{"clientId", id}, {"audioMuted", true}}}}}));
        break;
    }
    --depth;
  }
};

// The open participant panel shows the call view's roster as it stands.
void checkPanel(FuzzCall& call) {
  if (!call.view || !call.view->kivparticipantView || !call.view->kivparticipantView->isObserving()) return;
  const auto& panel = *call.view->kivparticipantView;
  if (panel.participantList != call.view->participantList) {
    std::fprintf(stderr, "room callbacks: the open participant panel holds %zu records, the roster %zu\n",
                 panel.participantList.size(), call.view->participantList.size());
    std::abort();
  }
}

}  // namespace
}  // namespace kiv::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv::fuzzing;
  ByteReader input(data, size);
  const uint8_t setup = input.byte();
  const uint8_t panelByte = input.byte();

  gConnectDelivered = false;
  FuzzCall call;
  std::optional<MeddlingHost> meddler;
  if (panelByte & 0x80) meddler.emplace(call);
  if (panelByte & 0x20) call.host->onCallEnded = [&call] { call.releaseView(); };
  call.sdk.userRole = (setup & 1) ? "moderator" : "participant";
  call.sdk.joinReturnsStream = !(setup & 4);
  if (setup & 0x80) call.sdk.clientId.reset();
  if (panelByte & 0x40) {
    // Made first, so that it sits behind the one the input opens panels on.
    call.createView();
    call.connect(FuzzCall::metadata(setup & 2, true, setup & 0x40));
    call.second = std::move(call.view);
  }
  call.createView(/*keepOthers=*/true);
  if (!(setup & 0x10)) {
    call.connect(FuzzCall::metadata(setup & 2, !(setup & 8), setup & 0x40));
    if ((setup & 0x20) && call.view) call.view->roomDidActiveTalkerView(call.sdk.room(), ui::View::create());
  }

  const auto panel = static_cast<Panel>((panelByte & 7) % static_cast<int>(Panel::count));
  switch ((panelByte >> 3) & 3) {
    case 0: call.open(panel); FuzzCall::run(1.5); break;  // open, table shown
    case 1: call.open(panel); FuzzCall::run(0.3); break;  // still opening
    case 2: call.open(panel); FuzzCall::run(1.5); call.close(panel); FuzzCall::run(2.0); break;  // closed
    default: call.open(panel); FuzzCall::run(1.5); call.close(panel); FuzzCall::run(0.2); break;  // closing
  }

  for (int events = 0; events < 64 && !input.empty(); ++events) {
    const std::string_view chunk = input.until(0);
    ByteReader event(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    deliver(call, event);
    FuzzCall::run(0.15);
  }
  // Let every deferred step, animation completion and toast run out.
  FuzzCall::run(3.0);
  if (call.view) frame(call);
  // With a second view the panel also hears the other's roster, and a meddling host edits the
  // roster behind the kit's back: the panel is checked without either (and without a connection
  // delivered, see gConnectDelivered).
  if (!call.second && !meddler && !gConnectDelivered) checkPanel(call);
  return 0;
}
